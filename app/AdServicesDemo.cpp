/*
 * Sets up the ad services as one global template and then watches them from outside, once per
 * frame. CreateAdServicesContent must run first: it clears g_ads, the state shared by the
 * functions and the event handlers here, and adds the analytics counter. ObserveAdServices then
 * subscribes once, times the rewarded offer and request, and compares each service's present
 * values with those kept from the frame before. An interstitial show is thus worked out from a
 * jump in the countdown, not reported by the service. SummariseAdServices joins the totals in
 * g_ads with the services' state at the end.
 */
#include "app/AdServicesDemo.h"

#include <memory>
#include <ostream>
#include <string>

#include "app/Content.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "monetisation/ads/AdsSdk.h"
#include "monetisation/ads/EventRewardedSuggested.h"
#include "monetisation/ads/HvaInitializer.h"
#include "monetisation/ads/ServiceBanner.h"
#include "monetisation/ads/ServiceInterstitial.h"
#include "monetisation/ads/ServiceRewarded.h"
#include "monetisation/analytics/LevelTracker.h"
#include "monetisation/analytics/ZephyrAnalyticsProvider.h"
#include "sdk/ads/IAdverts.h"
#include "sdk/core/facades/AnalyticsEvent.h"
#include "sdk/core/facades/Events.h"
#include "sdk/core/facades/ZephyrKit.h"

namespace brio::app {
namespace {

using Core::Progression::ProgressionNode;
using Monetisation::Ads::ServiceBanner;
using Monetisation::Ads::ServiceInterstitial;
using Monetisation::Ads::ServiceRewarded;
namespace Z = ZephyrGames::ZephyrKit;

constexpr const char* kRewardedPlacement = "DemoReward";
constexpr double kRewardedAfter = 3.0;  // real seconds after the first level is ready
constexpr int kFirstBannerSeconds = 10;
constexpr int kBannerSeconds = 5;

// Counts the SDK's analytics events by kind; every one of these comes from the provider.
class SdkCallCounter final : public Z::AnalyticsBase {
 public:
  int design = 0, resourceFlow = 0, level = 0, checkpoint = 0, suggested = 0;
  // The first matching test wins, so an event adds to one counter at most: a "design" event whose
  // name contains "suggested" counts as design alone. A progression event with another name falls
  // through to the name test, and an event that matches nothing is ignored.
  void TrackEvent(const Z::AnalyticsEvent& event) override {
    const std::string name = event.EventName();
    if (event.EventCategory == "design") ++design;
    else if (event.EventCategory == "resource_flow") ++resourceFlow;
    else if (event.EventCategory == "progression" && (name == "level_started" || name == "level_completed")) ++level;
    else if (event.EventCategory == "checkpoint") ++checkpoint;
    else if (name.find("suggested") != std::string::npos || name.find("Suggested") != std::string::npos) ++suggested;
  }
};

struct AdsRun {
  std::ostream* out = nullptr;
  std::shared_ptr<SdkCallCounter> counter;
  // Starts at the marker value so that the first real reading is recognised as the start of the
  // countdown.
  float lastTimer = ServiceInterstitial::kNotStarted;
  // A latch, cleared when a show is detected. A due countdown that waits for 100 frames prints one
  // line and adds at most one refusal.
  bool dueReported = false;
  // Tells ObserveInterstitial that a rewarded video may have raised the countdown since its last
  // look. It is set by the request and by the close.
  bool pushedByRewarded = false;
  int shows = 0, closes = 0, refusals = 0;
  int closesSeen = 0;  // closes as of the last frame observed
  bool rewardedOffered = false, rewardedRequested = false;
  // -1 until the banner has been observed once.
  int bannerDelay = -1;
  int rewardedCallbacks = 0, rewardedFailures = 0;
  std::string lastImpression;
  bool bannerVisible = false, bannerLoaded = false;
  double readyAt = -1;
  bool listening = false;
};
// Global because the event handlers capture no state and reach the run through it. Assigning a
// fresh AdsRun starts a new run.
AdsRun g_ads;

std::string Seconds(float v) {
  std::string s = Fixed(v);
  if (s == "-0.00") s = "0.00";  // a countdown a hair past due
  return s.append(" s");
}

// The exact float comparison is intended: kNotStarted is a marker, not a measured time, and must
// be tested before the value is formatted as seconds.
std::string CountdownText(float timer) {
  if (timer == ServiceInterstitial::kNotStarted) return "not started";
  return Seconds(timer);
}

void Listen(ServiceInterstitial& interstitial, ServiceRewarded& rewarded) {
  // Called every frame, so without this flag each frame would add another set of handlers and one
  // close would be counted many times. The flag is part of g_ads, so a new run subscribes again.
  if (g_ads.listening) return;
  g_ads.listening = true;
  interstitial.Closed.AddListener(Core::MVVM::Listener<>(&interstitial, [] {
    ++g_ads.closes;
    // The service is looked up when the event arrives and the line is skipped if none resolves.
    // The close is already counted by then, which ObserveInterstitial relies on.
    if (auto* s = ServiceInterstitial::Container().Resolve(true))
      *g_ads.out << Stamp() << "ads: interstitial closed; countdown " << CountdownText(s->TimerActive()) << "\n";
  }));
  rewarded.Closed.AddListener(Core::MVVM::Listener<>(&rewarded, [] {
    g_ads.pushedByRewarded = true;
    *g_ads.out << Stamp() << "ads: rewarded video closed\n";
  }));
  // Comes from the SDK's own event and only prints. The shows counter is left to
  // ObserveInterstitial, so the two lines can be checked against each other.
  Z::Events::onInterstitialAdShowSucceededEvent().Add(Z::Handler<const Z::AdInfo&>(&interstitial, [](const Z::AdInfo& info) {
    // This older record carries the ad unit, not the placement.
    *g_ads.out << Stamp() << "ads: the SDK shows the interstitial of ad unit \"" << info.PlacementId << "\"\n";
  }));
  // Failures have their own counter and do not touch rewardedCallbacks, so a failed show does not
  // make AdServicesRewardedDone true.
  Z::Events::onRewardedVideoAdShowFailedEvent().Add(Z::Handler<const Z::AdInfo&>(&rewarded, [](const Z::AdInfo&) {
    ++g_ads.rewardedFailures;
    *g_ads.out << Stamp() << "ads: the SDK could not show the rewarded video\n";
  }));
}

void ObserveInterstitial(ServiceInterstitial& s) {
  const float timer = s.TimerActive();
  const float before = g_ads.lastTimer;
  // Saved before any return, so the next frame compares against this one whichever path is taken.
  g_ads.lastTimer = timer;
  // The previous value is the marker here, not a time, so subtracting the frame time from it would
  // mean nothing. The frame ends after the start is reported.
  if (before == ServiceInterstitial::kNotStarted && timer != before) {
    *g_ads.out << Stamp() << "ads: interstitial countdown started at " << Seconds(timer) << "\n";
    return;
  }
  // The service counts down and shows within one update, so the countdown is
  // seen due only when it waits: it came due this frame if the last value
  // less this frame's time reached 0. A close or a rewarded push also raises
  // it, and is no show.
  const float due = before - Monetisation::Ads::AdsFrameTime();
  // Closes arrive through a handler between observations, so a changed count is the sign that one
  // happened since the last look.
  const bool closed = g_ads.closes != g_ads.closesSeen;
  g_ads.closesSeen = g_ads.closes;
  // With 0.01 s left and a frame of 0.02 s, due is -0.01; if the timer now reads 60, it was shown
  // and restarted. A jump from 5 to 60 gives due 4.98 and is not counted.
  if (due <= 0.f && timer > before && !g_ads.pushedByRewarded && !closed) {
    ++g_ads.shows;
    g_ads.dueReported = false;
    *g_ads.out << Stamp() << "ads: interstitial shown under \"" << ServiceInterstitial::kPlacement << "\"; countdown "
               << Seconds(due) << " -> " << Seconds(timer) << "\n";
  }
  // Cleared after the test above, so one push excuses one observation and a real show later is
  // still counted.
  g_ads.pushedByRewarded = false;
  if (timer <= 0.f && !g_ads.dueReported) {
    g_ads.dueReported = true;
    const bool started = Monetisation::Ads::SdkInitialized();
    const auto ads = Z::ZephyrKit::Ads();
    // Evaluated left to right: availability is asked for only when the SDK has started and the
    // facade exists.
    const bool available = started && ads && ads->Interstitial().IsAdAvailable();
    *g_ads.out << Stamp() << "ads: interstitial due (countdown " << Seconds(timer) << "); SDK started: "
               << (started ? "yes" : "no") << ", interstitial available: " << (available ? "yes" : "no") << "\n";
    // The refusal is deduced from the same two conditions rather than from an answer by the
    // service. It is counted once for each reported wait, not once for each attempt.
    if (!available) {
      ++g_ads.refusals;
      *g_ads.out << Stamp() << "ads: interstitial request refused: "
                 << (started ? "no interstitial available" : "the SDK has not started")
                 << "; the countdown stays due and tries again every frame\n";
    }
  }
}

// As an offering view model does: the suggestion when the offer appears, the
// video once one is ready (a show without one is the SDK's failed show).
void OfferRewarded() {
  g_ads.rewardedOffered = true;
  // Analytics is optional: without the service no suggestion is sent, but the offer still counts
  // and is printed.
  if (auto* analytics = Core::Analytics::ServiceBrioAnalytics::Container().Resolve(true))
    analytics->Send(Monetisation::Ads::EventRewardedSuggested(kRewardedPlacement));
  *g_ads.out << Stamp() << "ads: rewarded video offered under \"" << kRewardedPlacement << "\"";
  if (auto* rewarded = ServiceRewarded::Container().Resolve(true); rewarded != nullptr && !rewarded->Ready.Value())
    *g_ads.out << "; no video ready yet (the request waits for one)";
  *g_ads.out << "\n";
}

void RequestRewarded(ServiceRewarded& rewarded) {
  // Set before Show, so the request is made once even if the callback takes many frames to arrive.
  g_ads.rewardedRequested = true;
  auto* interstitial = ServiceInterstitial::Container().Resolve(true);
  // Read before Show because the request itself can move the countdown, and the line below prints
  // both values. The 0 is a filler that is not printed when there is no interstitial service.
  const float before = interstitial != nullptr ? interstitial->TimerActive() : 0.f;
  *g_ads.out << Stamp() << "ads: rewarded video requested under \"" << kRewardedPlacement << "\"\n";
  rewarded.Show(
      [](const std::string& impression) {
        ++g_ads.rewardedCallbacks;
        g_ads.lastImpression = impression;
        *g_ads.out << Stamp() << "ads: rewarded callback with impression id \"" << impression << "\"\n";
      },
      kRewardedPlacement);
  // ObserveInterstitial runs later in the same frame and would otherwise be able to take this push
  // for a show.
  g_ads.pushedByRewarded = true;
  if (interstitial != nullptr)
    *g_ads.out << Stamp() << "ads: the rewarded request pushed the interstitial countdown " << CountdownText(before)
               << " -> " << CountdownText(interstitial->TimerActive()) << "\n";
}

void ObserveBanner(ServiceBanner& b) {
  // Reported once for the run; bannerLoaded is not cleared again if the banner stops being loaded.
  if (b.Loaded() && !g_ads.bannerLoaded) {
    g_ads.bannerLoaded = true;
    *g_ads.out << Stamp() << "ads: banner loaded under \"" << ServiceBanner::kPlacement
               << "\" (the service asks the SDK for it)\n";
  }
  // The delay in force until this frame: the first one turns into the later one as it passes.
  const int delay = g_ads.bannerDelay;
  // Updated every frame, before the early return. If the delay was 10 last frame and reads 5 on
  // the frame the banner appears, the line prints 10, the delay that was actually waited for.
  g_ads.bannerDelay = b.Delay();
  if (b.BannerVisible() == g_ads.bannerVisible) return;
  // Follows changes both ways, so showing and hiding each print a line. On a first observation the
  // saved delay is -1 and the current one is printed instead.
  g_ads.bannerVisible = b.BannerVisible();
  *g_ads.out << Stamp() << "ads: banner " << (g_ads.bannerVisible ? "shown" : "hidden") << " after "
             << Seconds(b.AdsTimer()) << " (delay " << (delay >= 0 ? delay : b.Delay()) << " s)\n";
}

}  // namespace

std::vector<engine::Object*> CreateAdServicesContent(engine::World& world, std::ostream& out) {
  // The reset comes first because it also clears the output pointer and the counter that the next
  // lines fill in.
  g_ads = {};
  g_ads.out = &out;
  g_ads.counter = std::make_shared<SdkCallCounter>();
  // Added before the template is built, so events sent by its components from their start onwards
  // are counted.
  Z::AnalyticsEventTracker::AddBackend(g_ads.counter);

  // A root node unlocks to its initial step: the activator stands at 1 from the start.
  auto* activator = world.CreateAsset<ProgressionNode>("AdsActivator", [](ProgressionNode& n) {
    n.guid = "2b4d6f8a0c2e4b6d8f0a2c4e6b8d0f2a";
    n.initialStep = 1;
  });
  // The interstitial and the banner are given this same node, so they share one progress. The
  // nodes are created before the template because its components store pointers to them.
  auto* noAds = world.CreateAsset<ProgressionNode>(
      "NoAds", [](ProgressionNode& n) { n.guid = "3c5e7a9b1d3f5a7c9e1b3d5f7a9c1e3b"; });
  auto* firstBanner = world.CreateAsset<ProgressionNode>(
      "FirstBanner", [](ProgressionNode& n) { n.guid = "4d6f8a0b2c4e6a8c0e2b4d6f8a0c2e4d"; });

  auto* ads = world.CreateTemplate("Ads");
  ads->AddComponent<ServiceInterstitial>([&](ServiceInterstitial& s) {
    s.activator = activator;
    s.nodeNoAds = noAds;
  });
  ads->AddComponent<ServiceRewarded>();
  // Local delays in seconds: "BANNER_DELAY" is not bound until its unit is settled.
  ads->AddComponent<ServiceBanner>([&](ServiceBanner& b) {
    b.nodeNoAds = noAds;
    b.nodeFirstBanner = firstBanner;
    b.firstBannerDelay = {"", kFirstBannerSeconds};
    b.bannerDelay = {"", kBannerSeconds};
    b.bannerEnabled = {"", true};
  });
  ads->AddComponent<Monetisation::Ads::HvaInitializer>([](auto& h) { h.hvaEnabled = {"HVA_ENABLE", false}; });
  ads->AddComponent<Monetisation::Analytics::ZephyrAnalyticsProvider>();
  return {ads};
}

void BuildAdServicesLevel() {
  // Level scenes stand for levels 1, 2, ...: the index loaded plus one.
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  // With index 0 loaded the tracker gets level 1, with index 2 it gets level 3. Without a scene
  // service it falls back to level 1.
  const int level = sm != nullptr ? sm->Current.Value() + 1 : 1;
  engine::CreateObject("LevelTracker")->AddComponent<Monetisation::Analytics::LevelTracker>(
      [&](Monetisation::Analytics::LevelTracker& t) { t.curLevel = level; });
}

void ObserveAdServices(std::ostream& out) {
  g_ads.out = &out;
  auto* interstitial = ServiceInterstitial::Container().Resolve(true);
  auto* rewarded = ServiceRewarded::Container().Resolve(true);
  // Both services must exist before anything is observed. A frame without them also skips the
  // banner and the offer timing, and the next frame tries again.
  if (interstitial == nullptr || rewarded == nullptr) return;
  Listen(*interstitial, *rewarded);
  auto* sm = Core::Services::ServiceSceneManager::Container().Resolve(true);
  const double now = engine::Time::RealtimeSinceStartupAsDouble();
  // Latched on the first ready frame, so later scene loads do not restart the wait. Ready at 12.0
  // s means the offer is made on the first frame at or after 15.0 s.
  if (sm != nullptr && sm->Ready.Value() && g_ads.readyAt < 0) g_ads.readyAt = now;
  if (!g_ads.rewardedOffered && g_ads.readyAt >= 0 && now - g_ads.readyAt >= kRewardedAfter) OfferRewarded();
  // Can follow the offer within the same frame if a video is ready, and otherwise waits without a
  // time limit. It must come before ObserveInterstitial, which needs the mark the request leaves.
  if (g_ads.rewardedOffered && !g_ads.rewardedRequested && rewarded->Ready.Value()) RequestRewarded(*rewarded);
  ObserveInterstitial(*interstitial);
  if (auto* banner = ServiceBanner::Container().Resolve(true)) ObserveBanner(*banner);
}

// Stays true until CreateAdServicesContent resets the run.
bool AdServicesRewardedDone() { return g_ads.rewardedCallbacks > 0; }

void SummariseAdServices(std::ostream& out) {
  // Each service's line is left out when the service no longer resolves; the totals kept in g_ads
  // are printed regardless.
  if (auto* s = ServiceInterstitial::Container().Resolve(true)) {
    const float timer = s->TimerActive();
    out << "ads: interstitial countdown " << CountdownText(timer)
        << (timer == ServiceInterstitial::kNotStarted ? "" : timer <= 0.f ? " (due)" : " (counting)") << ", shown "
        << g_ads.shows << ", closed " << g_ads.closes << ", refused " << g_ads.refusals << "\n";
  }
  out << "ads: rewarded offers " << (g_ads.rewardedOffered ? 1 : 0) << ", requests " << (g_ads.rewardedRequested ? 1 : 0)
      << ", callbacks " << g_ads.rewardedCallbacks;
  if (!g_ads.lastImpression.empty()) out << " (impression id \"" << g_ads.lastImpression << "\")";
  out << ", failed shows " << g_ads.rewardedFailures << "\n";
  // Visible is tested before loaded, so a banner on screen is called shown and "loaded, not shown"
  // is left for one that is waiting or hidden.
  if (auto* b = ServiceBanner::Container().Resolve(true))
    out << "ads: banner " << (b->BannerVisible() ? "shown" : b->Loaded() ? "loaded, not shown" : "not loaded")
        << " (timer " << Seconds(b->AdsTimer()) << ", delay " << b->Delay() << " s)\n";
  if (g_ads.counter)
    out << "analytics: SDK calls by kind: design " << g_ads.counter->design << ", resource flow "
        << g_ads.counter->resourceFlow << ", level " << g_ads.counter->level << ", checkpoint "
        << g_ads.counter->checkpoint << ", rewarded suggested " << g_ads.counter->suggested << "\n";
}

}  // namespace brio::app
