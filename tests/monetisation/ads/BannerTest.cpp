/*
 * Checks when the banner service loads, shows and hides its banner, and when the high-value
 * preloader asks for its loads. Each test creates the service at a chosen moment relative to the
 * SDK's start, runs frames of half a second by default and compares the logged calls. The
 * service's timer is read against its two delays, and the first-banner node decides which one
 * applies. That node's progress survives a world restart, so a test that needs a fresh install has
 * to clear the preferences.
 */
#include "engine/Prefs.h"
#include "monetisation/ads/HvaInitializer.h"
#include "monetisation/ads/ServiceBanner.h"
#include "tests/monetisation/ads/AdsFixture.h"

namespace ads_test {
namespace {

using Monetisation::Ads::HvaInitializer;
using Monetisation::Ads::ServiceBanner;

class BannerTest : public AdsTest {
 protected:
  // First delay 5 s, later delays 3 s, local references (blank keys).
  ServiceBanner& Service(bool enabled = true) {
    noAds = Node("noads", 0);
    // As stored: 0 on a fresh install.
    firstBanner = World().CreateAsset<Core::Progression::ProgressionNode>(
        "firstbanner", [](Core::Progression::ProgressionNode& n) { n.guid = "firstbanner"; });
    return World().CreateObject("Banner")->AddComponent<ServiceBanner>([&](ServiceBanner& b) {
      b.nodeNoAds = noAds;
      b.nodeFirstBanner = firstBanner;
      b.firstBannerDelay = {"", 5};
      b.bannerDelay = {"", 3};
      b.bannerEnabled = {"", enabled};
    });
  }
  Core::Progression::ProgressionNode* noAds = nullptr;
  Core::Progression::ProgressionNode* firstBanner = nullptr;
};

// The timer counts from the service's creation and not from the SDK's start: 2 + 1 + 2 frames of
// 0.5 s give 2.5 s at the load, although the SDK was not running for the first second.
TEST_F(BannerTest, TheBannerLoadsASecondAfterTheStartAndShowsOnceItsFirstDelayHasPassed) {
  auto& b = Service();
  Run(2);  // 1 s, the SDK not started
  EXPECT_TRUE(Take().empty());
  init.Start();
  Run(1);
  EXPECT_TRUE(Take().empty()) << "the load waits 1 s of real time";
  Run(2);
  EXPECT_EQ(Take(), (CallLog{"banner load default"}));
  EXPECT_EQ(b.AdsTimer(), 2.5f);
  EXPECT_EQ(b.Delay(), 5);

  Run(4);  // 4.5 s: still below the first delay
  EXPECT_TRUE(Take().empty());
  // This frame brings the timer to exactly 5 s, so reaching the delay is enough. The show also
  // moves the first-banner node to 1, which selects the 3 s delay.
  Run(1);
  EXPECT_EQ(Take(), (CallLog{"banner show"}));
  EXPECT_EQ(firstBanner->Progress.Value(), 1);
  EXPECT_EQ(b.Delay(), 3) << "from now on the later delay";
  Run(10);
  EXPECT_TRUE(Take().empty()) << "shown once while the no-ads state stays";

  noAds->Progress.SetValue(1);
  Run(1);
  EXPECT_EQ(Take(), (CallLog{"banner hide"}));
  EXPECT_FALSE(b.AdsAllowed());
  Run(5, 10.0);
  // The timer stood at 5 s at the show, the ten quiet frames and the hiding frame bring it to
  // 10.5, and five frames of 10 s add only 1 s each. It runs on even though ads are no longer
  // allowed.
  EXPECT_EQ(b.AdsTimer(), 15.5f) << "1 s a frame at most, never reset";
}

TEST_F(BannerTest, ALaterRunWaitsTheLaterDelayFromTheServicesCreation) {
  Service();
  init.Start();
  Run(12);
  EXPECT_EQ(Take(), (CallLog{"banner load default", "banner show"}));

  RestartWorld();
  WireSdk();
  // The fake SDK belongs to the fixture and outlives the restart, so its flag would still say
  // started and the new service would miss the start.
  init.started = false;
  auto& b = Service();
  EXPECT_EQ(firstBanner->Progress.Value(), 1) << "stored";
  init.Start();
  Run(5);  // 2.5 s
  EXPECT_EQ(Take(), (CallLog{"banner load default"}));
  // The sixth frame reaches 3 s, the later delay; a first run would have waited until 5 s.
  Run(1);
  EXPECT_EQ(Take(), (CallLog{"banner show"}));
  EXPECT_EQ(b.AdsTimer(), 3.f);
}

// The switch does not affect the load. It does stop the timer, which stays at 0 over 10 s, so
// neither the show nor the first-banner mark can follow.
TEST_F(BannerTest, WithTheBannerSwitchedOffItIsLoadedButNeverShownOrHidden) {
  auto& b = Service(/*enabled=*/false);
  init.Start();
  Run(20);
  EXPECT_EQ(Take(), (CallLog{"banner load default"}));
  EXPECT_EQ(b.AdsTimer(), 0.f);
  EXPECT_EQ(firstBanner->Progress.Value(), 0);
}

TEST_F(BannerTest, OnlyAServiceThatExistsBeforeTheStartLoadsItsBanner) {
  struct Case {
    const char* name;
    bool bridgeAtCreation, startedBefore;
    CallLog calls;
    bool loaded;
  };
  const Case cases[] = {
      {"the bridge's event", true, false, {"banner load default", "banner show"}, true},
      // The global services come up before the SDK makes its bridge: they hear the SDK's own event.
      {"before the bridge exists", false, false, {"banner load default", "banner show"}, true},
      // Kept as designed: no load, while the delay still asks the facade to show.
      {"created after the start", true, true, {"banner show"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestartWorld();
    WireSdk();
    // The previous case stored the first banner as shown; left in place, it would shorten this
    // case's delay from 5 s to 3 s.
    engine::Prefs::DeleteAll();
    init.started = c.startedBefore;
    // The bridge is missing only while the service is created. It is put back right after, so the
    // later frames are the same for every case.
    if (!c.bridgeAtCreation) Z::ZephyrKit::SetBridge(nullptr, nullptr);
    auto& b = Service();
    Z::ZephyrKit::SetBridge(nullptr, &init);
    Take();
    if (!c.startedBefore) {
      init.Start();
      // A service created without a bridge had no bridge event to subscribe to, so this event is
      // the one that has to reach it.
      if (!c.bridgeAtCreation) Z::Events::onInitialized().Raise();
    }
    // Six seconds, past both the 1 s load wait and the 5 s first delay.
    Run(12);
    EXPECT_EQ(Take(), c.calls);
    EXPECT_EQ(b.Loaded(), c.loaded);
  }
}

// The service goes away within the load's 1 s wait. The two seconds that follow would bring the
// load if the wait outlived its service, and the count shows that its start handler is gone as
// well.
TEST_F(BannerTest, ABannerServiceDestroyedBeforeItsLoadLoadsNothing) {
  auto& b = Service();
  init.Start();
  World().Destroy(&b.Owner());
  Run(4);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(init.Initialized().Count(), 0u);
}

TEST_F(BannerTest, ThePreloaderLoadsTheHighValueAdsOnceTheSdkHasStarted) {
  struct Case {
    const char* name;
    bool enabled, startedBefore;
    CallLog calls;
  };
  const CallLog loads{"hv load rewarded", "hv load interstitial"};
  const Case cases[] = {
      {"started: at once", true, true, loads},
      {"not started: on the start, once for both preloaders", true, false, loads},
      {"switched off", false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestartWorld();
    WireSdk();
    init.started = c.startedBefore;
    // Before the start two preloaders are created, yet the expected log holds a single pair of
    // loads, so a second preloader must not repeat them. No frames are run: the loads have to be
    // asked for during creation or the event itself.
    for (int i = 0; i < 2 && !c.startedBefore; ++i)
      World().CreateObject("Hva")->AddComponent<HvaInitializer>([&](HvaInitializer& h) { h.hvaEnabled = {"", c.enabled}; });
    if (c.startedBefore)
      World().CreateObject("Hva")->AddComponent<HvaInitializer>([&](HvaInitializer& h) { h.hvaEnabled = {"", c.enabled}; });
    else
      Z::Events::onInitialized().Raise();
    EXPECT_EQ(Take(), c.calls);
  }
}

}  // namespace
}  // namespace ads_test
