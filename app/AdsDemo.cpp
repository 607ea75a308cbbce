/*
 * Follows the ads facade through a run and, when the dummy providers are forced, plays the person
 * who answers their test screens. ConfigureAdsDemo starts the run by replacing g_demo and must
 * come before the SDK reads its configuration. ObserveAds is then called every frame: it waits for
 * initialisation, lets Follow identify the providers and subscribe once, and answers open screens.
 * The subscriptions add to g_demo, which SummariseAds reads at the end. Some of them hold
 * references into g_demo, so it is reset in place and must not move.
 */
#include "app/AdsDemo.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/Content.h"
#include "app/MediationDemo.h"
#include "engine/Prefs.h"
#include "engine/UiDocument.h"
#include "engine/World.h"
#include "sdk/ads/Adverts.h"
#include "sdk/ads/analytics/AdsAnalytics.h"
#include "sdk/ads/dummy/DummyAds.h"
#include "sdk/ads/mediation/MediationProviders.h"
#include "sdk/config/ConfigIds.h"
#include "sdk/config/Patching.h"
#include "sdk/core/facades/Analytics.h"
#include "sdk/core/facades/AnalyticsEvent.h"
#include "sdk/core/facades/ZephyrKit.h"
#include "sdk/core/foundation/ReflectionUtility.h"
#include "sdk/core/foundation/ThreadInfo.h"

namespace brio::app {
namespace {

namespace Ads = Zephyr::Sdk::Ads;
namespace Dummy = Zephyr::Sdk::Ads::Dummy;
namespace Cfg = Zephyr::Sdk::Configuration;
namespace Kit = ZephyrGames::ZephyrKit;

constexpr const char* kRewardName = "coins";
constexpr int kRewardAmount = 5;

// Declared ahead because the patch source needs it while g_demo is defined further down.
bool ForcesDummies();

// The run's own patch: forces the dummy providers on the device, above the
// experiments' patches (priority 10). Found by the configuration's start like
// any patch source, so it must be registered before the SDK starts.
class DummyAdsPatchSource final : public Cfg::IPatchSource {
 public:
  static constexpr std::string_view kFullTypeName = "Brio.App.DummyAdsPatchSource";
  int DefaultPatchPriority() const override { return 100; }
  Zephyr::Sdk::Foundation::Guid PatchGuid() const override {
    // Parsed once, on the first call, and dereferenced without a check, so the text must remain a
    // well-formed GUID.
    static const auto guid = *Zephyr::Sdk::Foundation::Guid::Parse("4b1f0c7e-2d9a-4e63-8a51-d0c3b7e95f12");
    return guid;
  }
  void Initialize() override {}
  // Registered for the process, found by every later game too: it forces the
  // dummies only for a game that asked for them.
  engine::Task<Cfg::Patch> ReadPatchAsync() override {
    // The choice is read when the SDK asks for the patch, not when the class is registered. With
    // no operations the patch is still returned and changes nothing.
    std::vector<std::shared_ptr<const Cfg::IPatchOperation>> operations;
    if (ForcesDummies())
      operations.push_back(std::make_shared<const Cfg::MergePatchOperation>(
          std::string(Cfg::ConfigIds::AdProviderSelection), Cfg::PropertyPath::Parse("ForceDummyAdsOnDevice"),
          Cfg::Json(true)));
    co_return Cfg::Patch(PatchGuid(), std::move(operations));
  }
  void Deinitialize() override {}
};

// What the facade said of one full-screen format.
struct Format {
  int shown = 0;
};

// One format's test screen, as the player sees it: noticed on the frame it
// opens, answered once on the next (after the show's events have arrived).
struct Seen {
  // Kept for its address alone and not dereferenced, so it may outlive the screen it points to.
  const void* screen = nullptr;
  bool answered = false;
};

constexpr std::size_t kTrackedNames = 40;

struct Demo {
  bool dummyAds = false;
  // Also the answer AdProvidersInUse gives before the SDK has started, and it is left as it is
  // when the no-op providers are found.
  const char* providers = "no ad provider installed";
  bool following = false;
  std::ostream* out = nullptr;
  // Doubles as the sign that the subscription was made: ObserveAds adds the handler only while
  // this is empty.
  Kit::Handler<const Kit::AnalyticsEvent&> tracked;
  std::vector<std::string> trackedNames;  // the first kTrackedNames; a day-long run only counts the rest
  int moreTracked = 0;
  Format interstitial, rewarded;
  Seen interstitialScreen, rewardedScreen;
  // The shown total is the sum of the two formats' own counts. The load counters are changed on
  // the main thread only.
  int loaded = 0, loadsFailed = 0, shown = 0, rewards = 0;
};
Demo g_demo;

bool ForcesDummies() { return g_demo.dummyAds; }

std::string Unit(const Ads::AdInfoPtr& info) { return info ? info->AdUnitId() : std::string("none"); }

// A missing info gives "unit none", and an empty placement is dropped: unit "u1" without a
// placement gives "unit u1", not a trailing empty field.
std::string Where(const Ads::AdInfoPtr& info) {
  std::string text = "unit " + Unit(info);
  if (info && !info->PlacementName().empty()) text += ", placement " + info->PlacementName();
  return text;
}

void Print(const std::string& line) {
  // Silent until ObserveAds has supplied a stream. Later events go to the stream passed most
  // recently, which must still exist when they arrive.
  if (g_demo.out) *g_demo.out << Stamp() << "ads: " << line << "\n";
}

// The facade's events of one full-screen format, as they reach the game.
template <class Events>
void FollowEvents(Events& events, const char* label, Format& format) {
  // Copied into a string so that each handler owns its label for as long as it stays subscribed.
  const std::string name = label;
  events.AdAvailabilityChanged().Subscribe([name](const Ads::AdInfoPtr& info, bool available) {
    Print(name + " AdAvailabilityChanged(" + (available ? "true" : "false") + ", unit " + Unit(info) + ")");
  });
  // The format is captured by reference and must outlive the subscription; both callers pass
  // members of the global g_demo.
  events.AdShown().Subscribe([name, &format](const Ads::AdInfoPtr& info) {
    ++g_demo.shown;
    ++format.shown;
    Print(name + " AdShown(" + Where(info) + ")");
  });
  events.AdShowFailed().Subscribe([name](const Ads::AdInfoPtr& info) { Print(name + " AdShowFailed(" + Where(info) + ")"); });
  events.AdHidden().Subscribe([name](const Ads::AdInfoPtr& info) { Print(name + " AdHidden(" + Where(info) + ")"); });
}

// Loads are counted at the providers (the full-screen facade has no load
// events), on the main thread: a provider may raise on any thread.
template <class Provider>
void CountLoads(Provider& provider) {
  const auto& main = Zephyr::Sdk::Foundation::ThreadInfo::MainThreadSynchronizationContext();
  // The counters are plain integers, so the increment is posted rather than done in the provider's
  // thread. A count can therefore lag behind its event until the main thread runs the posted work.
  provider.AdLoaded().Subscribe([&main](const Ads::AdInfoPtr&) { main.Post([] { ++g_demo.loaded; }); });
  provider.AdLoadFailed().Subscribe([&main](const Ads::AdInfoPtr&) { main.Post([] { ++g_demo.loadsFailed; }); });
}

void Follow(const std::shared_ptr<Ads::Adverts>& ads) {
  g_demo.following = true;
  Ads::Adverts& a = *ads;
  // The kind is judged by the rewarded provider alone and reported for both formats. The tests run
  // from the dummies to the no-op type, and whatever matches none of them is called a plug-in's.
  if (dynamic_cast<Dummy::DummyRewardedAdProvider*>(a.RewardedAdProvider().get()) != nullptr) {
    g_demo.providers = "dummy providers";
    Print("the dummy providers are forced on the device (ForceDummyAdsOnDevice patched on); preloading an "
          "interstitial and a rewarded video through their waterfalls");
  } else if (dynamic_cast<Zephyr::Sdk::Mediation::MediationRewardedAdProvider*>(a.RewardedAdProvider().get()) !=
             nullptr) {
    g_demo.providers = "mediation providers";
    Print("the mediation providers are in use over the mediation SDK's stand-in; preloading an interstitial and a "
          "rewarded video through their waterfalls");
  } else if (dynamic_cast<Ads::NoOpRewardedAdProvider*>(a.RewardedAdProvider().get()) != nullptr) {
    Print("no ad provider is installed: the facade runs over the no-op providers and every load fails");
  } else {
    g_demo.providers = "the providers of a plug-in";
    Print("the ad providers of a plug-in are in use");
  }
  // Subscribing starts here, after initialisation, so the figures cover the events raised from
  // this point on.
  FollowEvents(a.Interstitial().Events(), "interstitial", g_demo.interstitial);
  FollowEvents(a.Rewarded().Events(), "rewarded", g_demo.rewarded);
  a.Rewarded().Events().AdRewardEarned().Subscribe([](const Ads::AdInfoPtr& info, const Ads::AdRewardPtr& reward) {
    ++g_demo.rewards;
    const std::string what =
        reward ? reward->Name() + " x" + std::to_string(reward->Amount()) + " at " + reward->AdPlacementName() : "none";
    Print("rewarded AdRewardEarned(" + Where(info) + "; reward " + what + ")");
  });
  // Both providers are dereferenced, so the facade must have one for each format, if only a no-op
  // one.
  CountLoads(*a.InterstitialAdProvider());
  CountLoads(*a.RewardedAdProvider());
}

bool Press(engine::UiElement& root, const char* button) {
  auto b = root.Q<engine::UiButton>(button);
  // False when the button is not in the document or the click was not taken. The callers here
  // ignore the result.
  return b && b->Click();
}

void PrintReport(std::ostream& out) {
  std::string names;
  for (const std::string& n : g_demo.trackedNames) names += (names.empty() ? "" : ", ") + n;
  // With 47 events tracked, the first 40 are named and the line ends in "and 7 more".
  if (g_demo.moreTracked > 0) names += " and " + std::to_string(g_demo.moreTracked) + " more";
  out << "ads: ad events tracked: " << (names.empty() ? std::string("none") : names) << "\n";
  std::string counters = "watched ads: ";
  // The session counts exist only if the ads analytics are of this type; otherwise the text says
  // there is no ad reporting.
  if (auto analytics = std::dynamic_pointer_cast<Kit::AdsAnalytics>(Kit::Analytics::Ads())) {
    counters += "interstitial " + std::to_string(analytics->InterstitialAdsWatched()) + ", rewarded " +
                std::to_string(analytics->RewardedAdsWatched());
  } else {
    counters += "(no ad reporting)";
  }
  // Read from the stored preferences rather than the analytics object, so the lifetime figures are
  // printed even when the session counts are not.
  counters += "; lifetime: interstitial " +
              std::to_string(engine::Prefs::GetInt(Kit::AdsAnalytics::kLifetimeInterstitialWatchedKey)) +
              ", rewarded " + std::to_string(engine::Prefs::GetInt(Kit::AdsAnalytics::kLifetimeRewardedWatchedKey));
  out << "ads: " << counters << "\n";
}

void CloseInterstitial(engine::UiElement& root) {
  // Printed before the press so that this line stands ahead of any event the press raises.
  Print("presses \"close-button\" on the interstitial's test screen");
  Press(root, "close-button");
}

void GrantReward(engine::UiElement& root) {
  // The fields are filled before the button is pressed. A field that is missing from the document
  // is skipped and the press still goes ahead.
  if (auto name = root.Q<engine::UiTextField>("reward-name-field")) name->SetValue(kRewardName);
  if (auto amount = root.Q<engine::UiIntegerField>("amount-field")) amount->SetValue(kRewardAmount);
  Print(std::string("types the reward ") + kRewardName + " x" + std::to_string(kRewardAmount) +
        " and presses \"grant-reward-button\" on the rewarded video's test screen");
  Press(root, "grant-reward-button");
}

template <class Screen>
void Answer(Seen& seen, void (*work)(engine::UiElement& root)) {
  auto* screen = engine::FindObjectOfType<Screen>(false);
  // Forgotten once closed: a later screen may take the same address.
  if (screen != seen.screen) {
    // Starting afresh clears the answered flag as well. Frame 1 finds a new screen and stores it,
    // frame 2 answers it, later frames do nothing, and once it closes null is stored, ready for
    // the next one.
    seen = Seen{screen};
    return;
  }
  if (screen == nullptr || seen.answered) return;
  auto* document = screen->Owner().template GetComponent<engine::UiDocument>();
  // A screen whose document is not built yet stays unanswered, so the next frame tries again.
  if (document == nullptr || !document->Root()) return;
  // Set before the work, because the press may close the screen and must not be repeated.
  seen.answered = true;
  work(*document->Root());
}

// The player in front of the dummy test screens: the ad services show the ads,
// the player closes every interstitial and takes every rewarded video's reward.
void AnswerScreens() {
  // Each format has its own record, so answering one does not disturb the state of the other.
  Answer<Dummy::DummyInterstitialAd>(g_demo.interstitialScreen, CloseInterstitial);
  Answer<Dummy::DummyRewardedAd>(g_demo.rewardedScreen, GrantReward);
}

}  // namespace

void ConfigureAdsDemo(bool dummyAds) {
  // Done for every run, with or without dummies, so no counts or flags carry over from an earlier
  // one.
  g_demo = Demo{};
  g_demo.dummyAds = dummyAds;
  if (!dummyAds) return;
  Dummy::RegisterDummyAdsTypes();
  Zephyr::Sdk::Foundation::ReflectionUtility::Register<DummyAdsPatchSource, Cfg::IPatchSource>(
      std::string(DummyAdsPatchSource::kFullTypeName));
}

void ObserveAds(std::ostream& out) {
  g_demo.out = &out;
  // Made before the initialisation check below, so ad events tracked while the SDK is still
  // starting are listed too.
  if (!g_demo.tracked) {
    g_demo.tracked = Kit::Handler<const Kit::AnalyticsEvent&>([](const Kit::AnalyticsEvent& e) {
      if (e.EventCategory != "ad_event") return;
      if (g_demo.trackedNames.size() < kTrackedNames) g_demo.trackedNames.push_back(e.EventName());
      else ++g_demo.moreTracked;
    });
    Kit::AnalyticsEventTracker::EventTracked().Add(g_demo.tracked);
  }
  if (!g_demo.following) {
    auto* init = Kit::ZephyrKit::Initialization();
    // Not an error: the function simply tries again on the next frame. The same holds when the
    // facade is not an Adverts.
    if (init == nullptr || !init->IsInitialized()) return;
    auto ads = std::dynamic_pointer_cast<Ads::Adverts>(Kit::ZephyrKit::Ads());
    if (!ads) return;
    Follow(ads);
  }
  // Reached only once the facade is being followed, so the events caused by an answer have their
  // subscribers in place.
  if (g_demo.dummyAds) AnswerScreens();
}

std::string AdProvidersInUse() { return g_demo.providers; }

void SummariseAds(std::ostream& out) {
  PrintReport(out);
  out << "ads: " << g_demo.providers << "; " << g_demo.loaded
      << " loaded, " << g_demo.shown << " shown (interstitial " << g_demo.interstitial.shown << ", rewarded "
      << g_demo.rewarded.shown << "), " << g_demo.rewards << " rewarded, " << g_demo.loadsFailed << " loads failed\n";
  SummariseMediation(out);  // the plug-in's own figures, beside the facade's
}

}  // namespace brio::app
