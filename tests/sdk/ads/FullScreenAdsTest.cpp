// The full-screen controller over a scripted provider: preloading through the
// waterfall, availability, shows, refusals, and provider events that reach the
// game only once the main thread has handled them.

#include <gtest/gtest.h>

#include <thread>

#include "engine/Console.h"
#include "sdk/ads/EventSafeInvoker.h"
#include "sdk/ads/FullScreenAds.h"
#include "sdk/core/foundation/ThreadInfo.h"
#include "tests/sdk/ads/ScriptedProvider.h"
#include "tests/sdk/ads/ShowReports.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace Zephyr::Sdk::Ads;
using brio::testing::ads::Load;
using brio::testing::ads::ScriptedProvider;
using brio::testing::ads::Show;
using Zephyr::Sdk::Configuration::ConfigHandle;

// The fixture keeps a pointer to the same object the controller holds, so changing up takes effect
// at the controller's next check.
struct Network final : IConnectivity {
  bool IsInternetReachable() override { return up; }
  bool up = true;
};

class FullScreenAdsTest : public brio::testing::EngineTest {
 protected:
  // Wires the controller to a waterfall of two units, the high-value one first, with a single pass
  // and no extra attempts. A start with no fill therefore makes exactly two load calls, and each
  // further load points to a reload.
  void SetUp() override {
    EngineTest::SetUp();
    Zephyr::Sdk::Foundation::ThreadInfo::PinMainThread();
    RewardedWaterfallConfig config;
    config.Ads = {{"hv", true}, {"normal", false}};
    config.ExtraLoadAttempts = 0;
    config.MaxWaterfallAttempts = 1;
    waterfall = std::make_shared<ConfigHandle<RewardedWaterfallConfig>>(std::make_shared<const RewardedWaterfallConfig>(config));
    // The default policy config lets loads and shows through, as the policy test relies on when it
    // publishes one to reopen the format. Tests that need a refusal publish a stricter config
    // through this handle.
    policies = std::make_shared<ConfigHandle<AdPolicyConfig>>(std::make_shared<const AdPolicyConfig>());
    blocker = std::make_shared<PolicyAdBlocker>(controller.GameStatePtr());
    blocker->FollowConfig(policies);
    ads = std::make_unique<PolicyBasedFullScreenAds<RewardedWaterfallConfig>>(
        std::make_shared<FullScreenRewardedAdProvider>(provider), waterfall,
        std::make_shared<TypedAdBlocker>(blocker, AdType::RewardedVideo), controller.GameState().GameClockPtr(), network,
        Zephyr::Sdk::Logging::LoggerFactory::Create("Zephyr.Sdk.Ads.RewardedAds"));
    auto& e = ads->Events();
    // The impression is counted through this hook and not through an AdShown subscription, so a
    // game handler that throws cannot keep it from being counted.
    e.OnAdShownHandled = [this] { controller.OnRewardedAdShown(); };
    e.AdAvailabilityChanged().Subscribe([this](const AdInfoPtr& info, bool available) {
      // A loss of availability can come with no ad at all, so info is checked for null before its
      // unit is read.
      Record("availability:" + (info ? info->AdUnitId() : std::string("none")) + "=" + (available ? "true" : "false"));
    });
    e.AdShown().Subscribe([this](const AdInfoPtr& info) { Record("shown:" + info->AdUnitId()); });
    e.AdShowFailed().Subscribe([this](const AdInfoPtr& info) { Record("failed:" + info->AdUnitId() + "/" + info->PlacementName()); });
    e.AdHidden().Subscribe([this](const AdInfoPtr& info) { Record("hidden:" + info->AdUnitId()); });
    e.AdRewardEarned().Subscribe([this](const AdInfoPtr&, const AdRewardPtr& r) {
      Record("reward:" + r->Name() + "@" + r->AdPlacementName());
    });
  }
  void TearDown() override {
    // The controller goes first, while the world and the game state its hook writes to still
    // exist.
    ads.reset();
    EngineTest::TearDown();
  }
  // Each event recorded here is also checked for its thread, so every test in this fixture fails
  // if a provider event gets to the game off the main thread.
  void Record(std::string what) {
    EXPECT_TRUE(engine::IsMainThread()) << what;
    events.push_back(std::move(what));
  }
  // One frame is enough for the initialization and for each load that does not hang, so after
  // Start the first waterfall run has ended unless a test scripted a Hang.
  void Start() {
    auto init = ads->InitializeAsync();
    World().Frame(0.01);
    ASSERT_TRUE(init.IsCompletedSuccessfully());
  }
  AdUnavailableReason Reason() {
    AdUnavailableReason reason;
    ads->IsAdAvailable(reason);
    return reason;
  }

  std::shared_ptr<ScriptedProvider> provider = std::make_shared<ScriptedProvider>();
  std::shared_ptr<Network> network = std::make_shared<Network>();
  AdsGameStateController controller{false};
  std::shared_ptr<ConfigHandle<RewardedWaterfallConfig>> waterfall;
  std::shared_ptr<ConfigHandle<AdPolicyConfig>> policies;
  std::shared_ptr<PolicyAdBlocker> blocker;
  std::unique_ptr<PolicyBasedFullScreenAds<RewardedWaterfallConfig>> ads;
  std::vector<std::string> events;
};

TEST_F(FullScreenAdsTest, APreloadedAdBecomesAvailableAndItsFlipIsAnnouncedAtTheNextTick) {
  // The unit hv has no script and finds nothing, so the waterfall goes on to the second unit.
  provider->loads["normal"] = {Load::Fill};
  EXPECT_EQ(Reason(), AdUnavailableReason::ModuleNotInitialized);
  Start();
  EXPECT_EQ(provider->calls, (std::vector<std::string>{"init", "load:hv", "load:normal"}));
  EXPECT_TRUE(ads->IsAdAvailable());
  EXPECT_FALSE(ads->IsHighValueAdAvailable());  // the normal unit loaded
  // The ad can already be shown, but the change is announced by a periodic check, so a game that
  // polls may know of it up to a second before one that listens.
  EXPECT_TRUE(events.empty());
  World().Frames(100, 0.01);  // one second
  EXPECT_EQ(events, std::vector<std::string>{"availability:normal=true"});

  // The provider is asked again at each query: a loaded ad is still refused when the provider says
  // it cannot show it, and the reason names the provider rather than a missing ad.
  provider->canShow = false;
  EXPECT_EQ(Reason(), AdUnavailableReason::RejectedByAdProvider);
}

TEST_F(FullScreenAdsTest, ProviderEventsFromAnotherThreadChangeNothingUntilTheMainThreadHandlesThem) {
  // The first fill is for the preload, the second for the reload that the hide sets off.
  provider->loads["hv"] = {Load::Fill, Load::Fill};
  provider->delivery = ScriptedProvider::Delivery::Queued;
  Start();
  provider->DeliverFromThread();  // AdLoaded
  World().Frames(100, 0.01);
  ASSERT_TRUE(ads->IsHighValueAdAvailable());
  events.clear();

  ads->ShowAd("shop");
  EXPECT_EQ(provider->calls.back(), "show:hv/shop");
  // The ad counts as spent as soon as the show is requested, before any provider event, so a
  // second call in the same frame cannot show it twice.
  EXPECT_EQ(Reason(), AdUnavailableReason::AdNotLoaded);  // used up at once
  provider->DeliverFromThread();  // shown, reward, hidden: raised on the test's thread
  // The provider has raised its events by now, yet everything the game can see is unchanged: no
  // event, no impression, no reload, and the old ad still in the availability state. The next five
  // checks fix this before the queue is pumped.
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(controller.GameState().GetAdImpressionCount(AdType::RewardedVideo), 0);
  EXPECT_EQ(provider->Count("load:"), 1);
  EXPECT_TRUE(ads->Events().Availability().LoadedAd != nullptr);

  // Handles the queued events on the main thread, all in one go and in the order they were raised.
  World().Pump();
  EXPECT_EQ(events, (std::vector<std::string>{"shown:hv", "reward:coins@shop", "hidden:hv"}));
  EXPECT_EQ(controller.GameState().GetAdImpressionCount(AdType::RewardedVideo), 1);
  EXPECT_EQ(ads->Events().Availability().LoadedAd, nullptr);
  EXPECT_EQ(provider->Count("load:"), 2);  // the hide started the next preload, on the main thread
  EXPECT_TRUE(ads->LoadedAdConfig.has_value());
}

TEST_F(FullScreenAdsTest, ShowScriptsInAnyOrderReachTheGameInTheProvidersOrderAndAFailedShowReloads) {
  struct Case {
    std::vector<Show> script;
    std::vector<std::string> expected;
  };
  // A provider may reward after hiding, or report a failure after the ad was displayed. The
  // controller passes events on in the order it gets them and does not sort or filter them.
  const Case cases[] = {
      {{Show::Display, Show::Hidden, Show::Reward}, {"shown:hv", "hidden:hv", "reward:coins@p"}},
      {{Show::DisplayFailed}, {"failed:hv/p"}},
      {{Show::Display, Show::DisplayFailed, Show::Hidden}, {"shown:hv", "failed:hv/p", "hidden:hv"}},
  };
  // One fill for the start and at least one for each of the three scripts. The third script both
  // fails and hides, so a spare is needed if each event starts a load.
  provider->loads["hv"] = {Load::Fill, Load::Fill, Load::Fill, Load::Fill, Load::Fill, Load::Fill};
  Start();
  for (const Case& c : cases) {
    events.clear();
    const int loadsBefore = provider->Count("load:");
    provider->showScript = c.script;
    ads->ShowAd("p");
    World().Pump();
    EXPECT_EQ(events, c.expected);
    // At least one reload is required, not exactly one, because the last script contains two
    // events that can each set one off.
    EXPECT_GE(provider->Count("load:"), loadsBefore + 1);
    EXPECT_TRUE(ads->IsAdAvailable());
  }
}

TEST_F(FullScreenAdsTest, AThrowingGameHandlerNeitherStopsTheReloadNorReachesTheProvider) {
  provider->loads["hv"] = {Load::Fill, Load::Fill};
  Start();
  // These are added after the fixture's own subscribers, which therefore still record the events
  // before the exception is thrown.
  ads->Events().AdHidden().Subscribe([](const AdInfoPtr&) { throw std::runtime_error("game handler failed"); });
  ads->Events().AdShown().Subscribe([](const AdInfoPtr&) { throw std::runtime_error("game handler failed"); });
  EXPECT_NO_THROW(ads->ShowAd("p"));
  EXPECT_NO_THROW(World().Pump());
  // The second load shows that the reload does not depend on the AdHidden handlers finishing, and
  // the impression below shows the same for AdShown.
  EXPECT_EQ(provider->Count("load:"), 2);
  EXPECT_EQ(controller.GameState().GetAdImpressionCount(AdType::RewardedVideo), 1);
  EXPECT_TRUE(ads->IsAdAvailable());
}

TEST_F(FullScreenAdsTest, RefusedShowsFailAtOnceWithTheirReasonAndReloadNothing) {
  ads->ShowAd("early");  // before the start
  // The failure is raised inside ShowAd, with no frame or pump in between. No ad is loaded, so the
  // unit before the slash is empty, while the requested placement is still passed on.
  EXPECT_EQ(events, std::vector<std::string>{"failed:/early"});
  EXPECT_TRUE(provider->calls.empty());
  // The AdInfo of a failed show has no field for the reason in what this test reads, so the reason
  // is looked for in the error log.
  const auto logged = Logged(engine::LogType::Error);
  EXPECT_NE(std::find_if(logged.begin(), logged.end(),
                         [](const std::string& t) { return t.find("Ad show failed: ModuleNotInitialized") != std::string::npos; }),
            logged.end());

  // The first unit hangs, which keeps the waterfall running long enough to ask for a show in the
  // middle of it.
  provider->loads["hv"] = {Load::Hang};
  Start();
  EXPECT_EQ(Reason(), AdUnavailableReason::AdLoading);
  events.clear();
  ads->ShowAd("twice");
  EXPECT_EQ(events, std::vector<std::string>{"failed:/twice"});
  // Ends the hanging load without an ad. The waterfall then tries the second unit, which has no
  // script, so the run ends empty after two loads: hv and normal.
  provider->release = true;
  World().Frames(5, 0.01);
  EXPECT_EQ(Reason(), AdUnavailableReason::AdNotLoaded);
  EXPECT_EQ(provider->Count("load:"), 2);  // nothing more after a run with no ad
}

TEST_F(FullScreenAdsTest, PoliciesHoldThePreloadAndRefuseShows) {
  AdPolicyConfig closed;
  closed.UseAdPolicies = true;
  closed.RewardedAdPolicies.AllowAds = false;
  // Published before Start so that the very first preload already meets the closed policy.
  policies->NotifyConfigChange(std::make_shared<const AdPolicyConfig>(closed), typeid(AdPolicyConfig));
  provider->loads["hv"] = {Load::Fill};
  Start();
  // Three seconds cover several of the periodic checks, so the missing load is a decision and not
  // just a check that has not come round yet.
  World().Frames(300, 0.01);
  EXPECT_EQ(provider->Count("load:"), 0);
  EXPECT_EQ(Reason(), AdUnavailableReason::RejectedByAdPolicy);

  // A fresh default config lifts the refusal. Nobody asks for a load here: the waiting preload
  // must notice the change by itself within a second.
  policies->NotifyConfigChange(std::make_shared<const AdPolicyConfig>(), typeid(AdPolicyConfig));
  World().Frames(100, 0.01);
  EXPECT_EQ(provider->Count("load:"), 1);
  EXPECT_TRUE(ads->IsAdAvailable());
}

TEST_F(FullScreenAdsTest, WithoutNetworkNothingLoadsUntilItComesBack) {
  network->up = false;
  provider->loads["hv"] = {Load::Fill};
  Start();
  World().Frames(300, 0.01);
  EXPECT_EQ(provider->Count("load:"), 0);
  network->up = true;
  World().Frames(100, 0.01);
  // One load, not one for each check missed while offline: the waiting preload resumes once, and
  // its fill ends the run.
  EXPECT_EQ(provider->Count("load:"), 1);
}

TEST_F(FullScreenAdsTest, EveryShowReportsTheAttemptThenTheRefusalWithItsReasonOrTheRequest) {
  const auto reports = brio::testing::ads::ShowReports::Install();
  provider->loads["hv"] = {Load::Fill, Load::Hang};
  struct Case {
    const char* when;
    std::function<void()> before;
    std::vector<std::string> reported;
  };
  // The cases build on each other and must stay in this order. The show in the second case uses up
  // the first fill; the pump in the third handles its events and starts the reload, which hangs;
  // the fourth releases it without an ad.
  const Case cases[] = {
      {"before the start", [] {}, {"tries:rewarded_video/p", "refused:rewarded_video/p:ModuleNotInitialized"}},
      {"loaded", [this] { Start(); }, {"tries:rewarded_video/p", "request:rewarded_video/p"}},
      {"the reload still running", [this] { World().Pump(); }, {"tries:rewarded_video/p", "refused:rewarded_video/p:AdLoading"}},
      {"after a reload that found nothing",
       [this] {
         provider->release = true;
         World().Frames(5, 0.01);
       },
       {"tries:rewarded_video/p", "refused:rewarded_video/p:AdNotLoaded"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    c.before();
    // Cleared after the preparation step and not before, so that just the reports of this one
    // ShowAd are compared.
    reports->calls.clear();
    ads->ShowAd("p");
    EXPECT_EQ(reports->calls, c.reported);
  }
  // The interstitial adapter reports under its own type name.
  FullScreenInterstitialAdProvider adapter(std::make_shared<NoOpInterstitialAdProvider>());
  EXPECT_EQ(adapter.AnalyticsAdTypeName(), "interstitial");
}

TEST(EventSafeInvokerTest, AThrowingSubscriberIsLoggedAndStopsTheRestOfThatRaise) {
  AdEvent<int> event;
  // Neither a missing logger nor an empty subscriber list may make the call fail.
  EventSafeInvoker::SafeInvoke<int>(event, nullptr, 1);  // no subscribers: nothing
  std::vector<int> seen;
  // The same value is stored with a different sign by the first and third subscribers, so the list
  // shows which of them ran. A raise of 7 leaves 7 alone: the second subscriber throws, and -7 is
  // never added.
  event.Subscribe([&](int v) { seen.push_back(v); });
  event.Subscribe([](int) { throw std::runtime_error("subscriber failed"); });
  event.Subscribe([&](int v) { seen.push_back(-v); });
  engine::Console::Clear();
  EXPECT_NO_THROW(EventSafeInvoker::SafeInvoke<int>(event, Zephyr::Sdk::Logging::LoggerFactory::Create("Zephyr.Sdk.Ads.Test"), 7));
  EXPECT_EQ(seen, std::vector<int>{7});
  EXPECT_FALSE(engine::Console::Texts(engine::LogType::Exception).empty() &&
               engine::Console::Texts(engine::LogType::Error).empty());
}

TEST(NoOpProviderTest, LoadsFailWithTheRequestedUnitAndNothingCanBeShown) {
  NoOpRewardedAdProvider rewarded;
  NoOpBannerAdProvider banner;
  std::vector<std::string> failed;
  // Subscribed before the loads are asked for, because the no-op providers raise the failure
  // during the call itself.
  rewarded.AdLoadFailed().Subscribe([&](const AdInfoPtr& i) { failed.push_back(i->AdUnitId()); });
  banner.AdLoadFailed().Subscribe([&](const AdInfoPtr& i) { failed.push_back(i->AdUnitId() + "/" + i->PlacementName()); });
  auto r = rewarded.LoadAdAsync("u1");
  auto b = banner.LoadAdAsync("u2", "home", BannerStyle());
  // No world is running in this test, so the tasks must already be complete when they are
  // returned. The ASSERT keeps Result from being read on an unfinished task.
  ASSERT_TRUE(r.IsCompleted() && b.IsCompleted());
  EXPECT_FALSE(r.Result());
  EXPECT_FALSE(b.Result());
  // Each failure names the unit that was asked for, and the banner's also its placement, so a
  // listener can match it to its request.
  EXPECT_EQ(failed, (std::vector<std::string>{"u1", "u2/home"}));
  EXPECT_FALSE(rewarded.CanShowAd("u1"));
  EXPECT_EQ(banner.GetAdRect("u2"), RectInt{});
  EXPECT_EQ(banner.GetAdStyle("u2"), nullptr);
}

}  // namespace
