// Ad event reporting: event names and data, the facades' reports, the
// providers' events, the watched-ad counters, first-time events, attribution and
// revenue; provider events raised off the main thread change nothing until the
// main thread has handled them.

#include <gtest/gtest.h>

#include <thread>

#include "engine/Prefs.h"
#include "sdk/ads/EventSafeInvoker.h"
#include "sdk/ads/analytics/AdEvents.h"
#include "sdk/ads/analytics/AdsAnalytics.h"
#include "sdk/ads/attribution/AttributionEventCounter.h"
#include "sdk/core/facades/AttributionTracking.h"
#include "sdk/core/facades/PlayerMonetizationProfile.h"
#include "sdk/core/facades/ZephyrKit.h"
#include "tests/sdk/ads/analytics/FakeAdLayer.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace brio::testing::ads;
using namespace ZephyrGames::ZephyrKit;
namespace E = ZephyrGames::ZephyrKit::Internal::Analytics;
using Names = std::vector<std::string>;
using Json = nlohmann::ordered_json;

// A break goes before a capital that follows a lower-case letter, and before the last capital of a
// run when a lower-case letter comes next. In "HTTPServer" the S starts the new word, while "ABC"
// has no following word and stays whole.
TEST(AdEventNameTest, ClassNamesBecomeSnakeCase) {
  const std::pair<const char*, const char*> cases[] = {
      {"UserTriesToShowAnAd", "user_tries_to_show_an_ad"},
      {"InterstitialAdFirstWatchedEver", "interstitial_ad_first_watched_ever"},
      {"AdProviderShowRequest", "ad_provider_show_request"},
      {"PlacementName", "placement_name"},
      {"ImpressionId", "impression_id"},
      {"HTTPServer", "http_server"},  // an upper-case run ends before the next word
      {"ABC", "abc"},
      {"A", "a"},
      {"", ""},
      {"level2Up", "level2up"},  // a digit is no letter: no break after it
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(E::ToSnakeCase(in), out) << in;
}

// Checks three forms of each event together: the tracked name, the data object, and the
// colon-separated design event with its optional number.
TEST(AdEventNameTest, EveryEventListsItsNameDataAndDesignForm) {
  struct Case {
    std::shared_ptr<E::AdEvent> event;
    const char* name;
    Json data;
    E::GameAnalyticsDesignEvent design;
  };
  // The impression id is expected as a key holding null, not as a missing key.
  const Json none = nullptr;
  // The placement appears twice in the rewarded data, under the common key and under the type's
  // own key. The interstitial helper below follows the same pattern, whereas banner data carries
  // neither a level nor a second name.
  auto rw = [&](const char* p, int l) {
    return Json{{"placement_name", p}, {"ad_type", "rewarded_video"}, {"impression_id", none}, {"level_id", l}, {"rewarded_ad_name", p}};
  };
  auto is = [&](const char* p, int l) {
    return Json{{"placement_name", p}, {"ad_type", "interstitial"}, {"impression_id", none}, {"level_id", l}, {"interstitial_ad_name", p}};
  };
  // Works on its own copy and appends the seconds as the last key. Position matters because
  // ordered_json compares objects in key order.
  auto withSeconds = [](Json j, long long s) { return j["gameplay_seconds"] = s, j; };
  const Json banner{{"placement_name", "b"}, {"ad_type", "banner"}, {"impression_id", none}};
  // The design forms are not uniform, so each is spelled out. The refusal puts its reason before
  // the placement, the rewarded first-time events drop the level while the interstitial one keeps
  // it, and the banner events name neither placement nor level. Only the first-time events carry a
  // number, the gameplay seconds as a double: 70 becomes 70.0.
  const Case cases[] = {
      {std::make_shared<E::UserTriesToShowAnAd>("p", "interstitial", 3), "user_tries_to_show_an_ad",
       {{"placement_name", "p"}, {"ad_type", "interstitial"}, {"impression_id", none}, {"level_id", 3}},
       {"UserTriesToShowAnAd:interstitial:p:3", std::nullopt}},
      {std::make_shared<E::AdProviderShowRequest>("p", "banner", 1), "ad_provider_show_request",
       {{"placement_name", "p"}, {"ad_type", "banner"}, {"impression_id", none}, {"level_id", 1}},
       {"AdProviderShowRequest:banner:p:1", std::nullopt}},
      {std::make_shared<E::AdShowFailed>("p", "rewarded_video", "RejectedByAdPolicy", 2), "ad_show_failed",
       {{"placement_name", "p"}, {"ad_type", "rewarded_video"}, {"impression_id", none}, {"level_id", 2},
        {"reason", "RejectedByAdPolicy"}},
       {"AdShowFailed:rewarded_video:RejectedByAdPolicy:p:2", std::nullopt}},
      {std::make_shared<E::RewardedAdSuggested>("r", 4), "rewarded_ad_suggested", rw("r", 4), {"Rewarded:Suggested:r:4", std::nullopt}},
      {std::make_shared<E::RewardedAdOpened>("r", 4), "rewarded_ad_opened", rw("r", 4), {"Rewarded:Opened:r:4", std::nullopt}},
      {std::make_shared<E::RewardedAdShowFailed>("r", 4), "rewarded_ad_show_failed", rw("r", 4), {"Rewarded:Failed:r:4", std::nullopt}},
      {std::make_shared<E::RewardedAdClosed>("r", 4), "rewarded_ad_closed", rw("r", 4), {"Rewarded:Closed:r:4", std::nullopt}},
      {std::make_shared<E::RewardedAdTaken>("r", 4), "rewarded_ad_taken", rw("r", 4), {"Rewarded:Taken:r:4", std::nullopt}},
      {std::make_shared<E::RewardedAdFirstTakenSession>("r", 4, 70), "rewarded_ad_first_taken_session",
       withSeconds(rw("r", 4), 70), {"Rewarded:FirstWatchedSession:r", 70.0}},
      {std::make_shared<E::RewardedAdFirstTakenEver>("r", 4, 70), "rewarded_ad_first_taken_ever",
       withSeconds(rw("r", 4), 70), {"Rewarded:FirstWatched:r", 70.0}},
      {std::make_shared<E::InterstitialAdReady>("i", 5), "interstitial_ad_ready", is("i", 5), {"Interstitials:Ready:i:5", std::nullopt}},
      {std::make_shared<E::InterstitialAdLoadFailed>("i", 5), "interstitial_ad_load_failed", is("i", 5), {"Interstitials:LoadFailed:i:5", std::nullopt}},
      {std::make_shared<E::InterstitialAdShowSucceeded>("i", 5), "interstitial_ad_show_succeeded", is("i", 5), {"Interstitials:ShowSucceeded:i:5", std::nullopt}},
      {std::make_shared<E::InterstitialAdShowFailed>("i", 5), "interstitial_ad_show_failed", is("i", 5), {"Interstitials:ShowFailed:i:5", std::nullopt}},
      {std::make_shared<E::InterstitialAdClosed>("i", 5), "interstitial_ad_closed", is("i", 5), {"Interstitials:Closed:i:5", std::nullopt}},
      {std::make_shared<E::InterstitialAdClicked>("i", 5), "interstitial_ad_clicked", is("i", 5), {"Interstitials:Clicked:i:5", std::nullopt}},
      {std::make_shared<E::InterstitialAdFirstWatchedEver>("i", 5, 9), "interstitial_ad_first_watched_ever",
       withSeconds(is("i", 5), 9), {"Interstitials:FirstWatched:i:5", 9.0}},
      {std::make_shared<E::BannerAdLoadFailed>("b"), "banner_ad_load_failed", banner, {"Banners:LoadFailed", std::nullopt}},
      {std::make_shared<E::BannerAdClicked>("b"), "banner_ad_clicked", banner, {"Banners:Clicked", std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.event->EventName(), c.name);
    // Ties the sent name to the class name, so the two cannot drift apart when an event type is
    // renamed.
    EXPECT_EQ(c.event->EventName(), E::ToSnakeCase(c.event->ClassName()));
    EXPECT_EQ(c.event->EventCategory, "ad_event");
    EXPECT_EQ(c.event->Data(), c.data);
    EXPECT_EQ(c.event->ToGameAnalyticsFormat(), c.design);
  }
}

// The extra level 99 replaces the member's 1 but stays in fourth position, while the unknown key
// "offer" goes to the end. The comparison would fail if the replaced key moved.
TEST(AdEventNameTest, ExtraParametersFollowTheMembersAndReplaceThoseOfTheSameName) {
  E::RewardedAdSuggested e("r", 1);
  e.ExtraParameters = {{"level_id", 99}, {"offer", "coins"}};
  const Json expected{{"placement_name", "r"}, {"ad_type", "rewarded_video"}, {"impression_id", nullptr},
                      {"level_id", 99}, {"rewarded_ad_name", "r"}, {"offer", "coins"}};
  EXPECT_EQ(e.Data(), expected);
}

// Gives each test an analytics object bound by hand to fake providers, plus a recorder that
// collects what is tracked. Tests raise events on the fakes and read the recorder, the attribution
// sink, the prefs and the counters. The object is built directly, not through Install, so tests of
// the installed path create a second one.
class AdsAnalyticsTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    RegisterAttributionTypes();
    AnalyticsEventTracker::AddBackend(recorder);
    analytics = std::make_shared<AdsAnalytics>(Analytics::Database(), std::make_shared<GameplayClock>());
    // The layer has to be filled before Initialize, which receives it and subscribes to the
    // providers' events.
    layer.BannerAdProvider = banner;
    layer.InterstitialAdProvider = interstitial;
    layer.RewardedAdProvider = rewarded;
    layer.BannerAds = bannerAds;
    analytics->Initialize(layer, std::make_shared<Zephyr::Sdk::Configuration::ConfigHandle<AttributionConfig>>(
                                     std::make_shared<const AttributionConfig>()));
  }
  // Passes a null reward, so these tests also show that counting needs only the ad info.
  void Reward(const std::string& placement) {
    EventSafe<const AdInfoPtr&, const AdRewardPtr&>(rewarded->reward, At(placement), AdRewardPtr());
  }
  // The identity wrapper keeps the arguments out of template deduction. The parameter types then
  // come from the event and the explicit list, which lets a call pass nullptr where an ad info
  // pointer is expected.
  template <class... A>
  static void EventSafe(const Ev<A...>& e, std::type_identity_t<A>... args) {
    EventSafeInvoker::SafeInvoke<A...>(e, nullptr, args...);
  }
  std::vector<std::string> AttributionNames() const {
    std::vector<std::string> out;
    for (const auto& r : AttributionSink::Recorded()) out.push_back(r.EventName);
    return out;
  }

  std::shared_ptr<TrackedRecorder> recorder = std::make_shared<TrackedRecorder>();
  std::shared_ptr<FakeBanner> banner = std::make_shared<FakeBanner>();
  std::shared_ptr<FakeInterstitial> interstitial = std::make_shared<FakeInterstitial>();
  std::shared_ptr<FakeFullScreen> rewarded = std::make_shared<FakeFullScreen>();
  std::shared_ptr<FakeBannerAds> bannerAds = std::make_shared<FakeBannerAds>();
  AdsAnalytics::AdLayer layer;
  std::shared_ptr<AdsAnalytics> analytics;
};

TEST_F(AdsAnalyticsTest, ShowReportsCarryPlacementTypeLevelAndTheRefusalReason) {
  Analytics::LevelStarted(7);
  // Clearing after the level start leaves just the four reports below, so the indexes into the
  // events are exact.
  recorder->events.clear();
  analytics->UserTriesToShowAnAd("shop", AdsAnalytics::InterstitialAdTypeName);
  analytics->AdShowFailed("shop", AdUnavailableReason::RejectedByAdPolicy, AdsAnalytics::InterstitialAdTypeName);
  analytics->AdProviderShowRequest("shop", AdsAnalytics::RewardedVideoAdTypeName);
  analytics->RewardedAdSuggested("Offer_MoneyBundle", {{"extra", 1}});
  ASSERT_EQ(recorder->Names(), (Names{"user_tries_to_show_an_ad", "ad_show_failed", "ad_provider_show_request",
                                      "rewarded_ad_suggested"}));
  EXPECT_EQ(recorder->events[1].data["reason"], "RejectedByAdPolicy");
  // None of the calls passes a level. The 7 comes from the level start above.
  EXPECT_EQ(recorder->events[1].data["level_id"], 7);
  EXPECT_EQ(recorder->events[2].data["ad_type"], "rewarded_video");
  EXPECT_EQ(recorder->events[3].data["extra"], 1);
  EXPECT_FALSE(AdsAnalytics::GetCurrentImpressionIdFor("shop").has_value());
}

// The fixture's own analytics is already built and initialized here, yet there is no current
// reporting. Constructing an instance does not publish it; the installed factory and the analytics
// start do.
TEST_F(AdsAnalyticsTest, TheControllersReachTheOneInstanceThatTheAnalyticsStartMade) {
  EXPECT_EQ(IAdShowReporting::Current(), nullptr);  // before the start: nobody to tell
  AdsAnalytics::Install();
  Analytics::Initialize();
  const auto reporting = IAdShowReporting::Current();
  ASSERT_NE(reporting, nullptr);
  // The two pointers have different interface types, so both are cast to the concrete class before
  // comparing identity.
  EXPECT_EQ(std::dynamic_pointer_cast<AdsAnalytics>(reporting), std::dynamic_pointer_cast<AdsAnalytics>(Analytics::Ads()));
  recorder->events.clear();
  reporting->AdShowFailed("shop", AdUnavailableReason::AdLoading, AdsAnalytics::RewardedVideoAdTypeName);
  ASSERT_EQ(recorder->Names(), Names{"ad_show_failed"});
  EXPECT_EQ(recorder->events[0].data["reason"], "AdLoading");
}

// Covers the events that map to one tracked event or to none. A shown interstitial and an earned
// reward each produce several, and have their own tests.
TEST_F(AdsAnalyticsTest, ProviderEventsBecomeTheirTrackedEvents) {
  struct Case {
    std::function<void()> raise;
    const char* tracked;  // none: not reported
  };
  // Banner events come from two sources: clicks from the provider and load failures from the
  // facade. Counting the provider's failure as well would report one failed load twice.
  const Case cases[] = {
      {[&] { EventSafe<const AdInfoPtr&>(banner->clicked, At("b")); }, "banner_ad_clicked"},
      {[&] { EventSafe<const AdInfoPtr&>(bannerAds->loadFailed, At("b")); }, "banner_ad_load_failed"},
      {[&] { EventSafe<const AdInfoPtr&>(banner->loadFailed, At("b")); }, nullptr},  // the facade's failure counts
      {[&] { EventSafe<const AdInfoPtr&>(banner->loaded, At("b")); }, nullptr},
      {[&] { EventSafe<const AdInfoPtr&>(interstitial->e.loaded, At("i")); }, "interstitial_ad_ready"},
      {[&] { EventSafe<const AdInfoPtr&>(interstitial->e.loadFailed, At("i")); }, "interstitial_ad_load_failed"},
      {[&] { EventSafe<const AdInfoPtr&>(interstitial->e.hidden, At("i")); }, "interstitial_ad_closed"},
      {[&] { EventSafe<const AdInfoPtr&>(interstitial->e.clicked, At("i")); }, "interstitial_ad_clicked"},
      {[&] { EventSafe<const AdInfoPtr&>(interstitial->e.showFailed, At("i")); }, "interstitial_ad_show_failed"},
      {[&] { EventSafe<const AdInfoPtr&>(rewarded->showFailed, At("r")); }, "rewarded_ad_show_failed"},
      {[&] { EventSafe<const AdInfoPtr&>(rewarded->shown, At("r")); }, "rewarded_ad_opened"},
      {[&] { EventSafe<const AdInfoPtr&>(rewarded->hidden, At("r")); }, "rewarded_ad_closed"},
      {[&] { EventSafe<const AdInfoPtr&>(rewarded->loaded, At("r")); }, nullptr},
      {[&] { EventSafe<const AdInfoPtr&>(rewarded->loadFailed, At("r")); }, nullptr},
      {[&] { EventSafe<const AdInfoPtr&>(rewarded->clicked, At("r")); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tracked ? c.tracked : "not reported");
    // Cleared before each raise so that a case expecting nothing is not confused by the previous
    // case's event.
    recorder->events.clear();
    c.raise();
    EXPECT_EQ(recorder->Names(), c.tracked ? Names{c.tracked} : Names{});
  }
}

// Four rewards are traced. The first sends both first-time events. The second makes the total even
// and adds the every-second event. The third, without a placement, brings the total to 3, so no
// pair event follows. The fourth makes it 4, and the pair event returns. First-time events are
// tracked before the taken event, and the counter events after it.
TEST_F(AdsAnalyticsTest, RewardsCountFirstTimesAndEverySecondOne) {
  Reward("shop");
  EXPECT_EQ(recorder->Names(), (Names{"rewarded_ad_first_taken_session", "rewarded_ad_first_taken_ever",
                                      "rewarded_ad_taken", "count_rv-is_watched"}));
  EXPECT_EQ(AttributionNames(), (Names{"rv_watched", "count_rv-is_watched"}));
  recorder->events.clear();
  AttributionSink::ClearRecorded();
  Reward("shop");
  EXPECT_EQ(recorder->Names(), (Names{"rewarded_ad_taken", "count_rv-is_watched", "count_2rv_watched"}));
  // The numbered attribution name appears on the second reward but not on the first, unlike
  // interstitials, which send one for both 1 and 2.
  EXPECT_EQ(AttributionNames(), (Names{"RV_watched_2", "rv_watched", "count_rv-is_watched", "count_2rv_watched"}));
  recorder->events.clear();
  Reward("");  // no placement: no first-time events, every counter still moves
  EXPECT_EQ(recorder->Names(), (Names{"rewarded_ad_taken", "count_rv-is_watched"}));
  recorder->events.clear();
  Reward("shop");
  EXPECT_EQ(recorder->Names(), (Names{"rewarded_ad_taken", "count_rv-is_watched", "count_2rv_watched"}));
  // The total of 4 includes the reward without a placement. The object's count, the stored
  // lifetime value and the attribution counter must all agree.
  EXPECT_EQ(analytics->RewardedAdsWatched(), 4);
  EXPECT_EQ(engine::Prefs::GetInt(AdsAnalytics::kLifetimeRewardedWatchedKey), 4);
  // The first-time mark is stored per placement, with the placement name ending the key.
  EXPECT_EQ(engine::Prefs::GetInt("com.zephyrgames.zephyrkit.rewarded_ad_first_time_taken_ever_shop"), 1);
  EXPECT_EQ(AttributionEventCounter::GetValue(AttributionEventCounter::RvWatched), 4);
}

// Showing twice on one placement sends the first-watched event only the first time. The second
// show makes the count 2 and adds the every-second event. The combined rewarded and interstitial
// counter event follows both shows. Here the success event precedes the first-watched one, the
// reverse of the rewarded order.
TEST_F(AdsAnalyticsTest, AShownInterstitialCountsAndFirstOnAPlacementIsSentOnce) {
  Analytics::LevelStarted(2);
  recorder->events.clear();
  for (int i = 0; i < 2; ++i) EventSafe<const AdInfoPtr&>(interstitial->e.shown, At("level_end"));
  EXPECT_EQ(recorder->Names(),
            (Names{"interstitial_ad_show_succeeded", "interstitial_ad_first_watched_ever", "count_rv-is_watched",
                   "interstitial_ad_show_succeeded", "count_rv-is_watched", "count_2is_watched"}));
  EXPECT_EQ(recorder->events[1].data["level_id"], 2);
  EXPECT_EQ(AttributionNames(), (Names{"IS_watched_1", "is_watched", "count_rv-is_watched", "IS_watched_2",
                                       "is_watched", "count_rv-is_watched", "count_2is_watched"}));
  EXPECT_EQ(analytics->InterstitialAdsWatched(), 2);
  EXPECT_EQ(engine::Prefs::GetInt(AdsAnalytics::kLifetimeInterstitialWatchedKey), 2);
  EXPECT_EQ(engine::Prefs::GetInt("com.zephyrgames.zephyrkit.interstitial_ad_first_time_level_end"), 1);
}

// A null ad info must be accepted: the placement is reported as an empty string, and the reward
// still adds one to the watched count.
TEST_F(AdsAnalyticsTest, AnEventWithoutAdInfoReportsAnEmptyPlacement) {
  EventSafe<const AdInfoPtr&>(rewarded->showFailed, nullptr);
  EventSafe<const AdInfoPtr&, const AdRewardPtr&>(rewarded->reward, AdInfoPtr(), AdRewardPtr());
  ASSERT_FALSE(recorder->events.empty());
  EXPECT_EQ(recorder->events[0].data["placement_name"], "");
  EXPECT_EQ(analytics->RewardedAdsWatched(), 1);
}

// The revenue data is raised without an ad type, so the type in the results comes from which
// provider raised it. One payment of 0.02 must arrive at all three receivers, and the ad view
// event carries the amount as the text "0.02".
TEST_F(AdsAnalyticsTest, RevenueGoesToTheProfileTheTrackerAndTheAdViewEvents) {
  AdRevenueData paid;
  paid.Revenue = 0.02;
  paid.Currency = "USD";
  EventSafe<const AdRevenueData&>(interstitial->e.revenue, paid);
  EventSafe<const AdRevenueData&>(banner->revenue, paid);
  // Unlike the tracked events in the tests above, which are checked straight after the raise,
  // revenue is checked after two frames have run.
  World().Frames(2);
  ASSERT_EQ(PlayerMonetizationProfile::TrackedAdRevenue().size(), 2u);
  EXPECT_EQ(PlayerMonetizationProfile::TrackedAdRevenue()[0].AdType, "interstitial");
  ASSERT_EQ(recorder->revenue.size(), 2u);
  EXPECT_EQ(recorder->revenue[1].AdType, "banner");
  const std::vector<AttributionEventRecord> expected{
      {"af_ad_view", AttributionParameters{{"ad_type", "interstitial"}, {"revenue", "0.02"}, {"currency", "USD"}}, std::nullopt},
      {"af_ad_view", AttributionParameters{{"ad_type", "banner"}, {"revenue", "0.02"}, {"currency", "USD"}}, std::nullopt}};
  EXPECT_EQ(AttributionSink::Recorded(), expected);
}

// Raises four events off the main thread and checks the state twice, before and after the main
// thread runs frames. Any count, stored value or tracked event in the first check would mean that
// work was done on the raising thread.
TEST_F(AdsAnalyticsTest, EventsFromAnotherThreadChangeNothingUntilTheMainThreadHandlesThem) {
  AdRevenueData paid;
  paid.Revenue = 0.5;
  paid.Currency = "USD";
  std::thread callbacks([&] {
    Reward("shop");
    EventSafe<const AdInfoPtr&>(interstitial->e.shown, At("end"));
    EventSafe<const AdInfoPtr&>(rewarded->hidden, At("shop"));
    EventSafe<const AdRevenueData&>(rewarded->revenue, paid);
  });
  // Joining first makes the checks below meaningful: all four events have been raised by then, and
  // still nothing has changed.
  callbacks.join();
  EXPECT_TRUE(recorder->events.empty());
  EXPECT_EQ(analytics->RewardedAdsWatched(), 0);
  EXPECT_EQ(analytics->InterstitialAdsWatched(), 0);
  // Tests for the key itself, since reading a missing integer as 0 would not tell an absent value
  // from a stored zero.
  EXPECT_FALSE(engine::Prefs::HasKey(AdsAnalytics::kLifetimeRewardedWatchedKey));
  EXPECT_TRUE(AttributionSink::Recorded().empty());
  EXPECT_EQ(AttributionEventCounter::GetValue(AttributionEventCounter::RvWatched), 0);
  World().Frames(2);
  EXPECT_EQ(analytics->RewardedAdsWatched(), 1);
  EXPECT_EQ(analytics->InterstitialAdsWatched(), 1);
  EXPECT_EQ(engine::Prefs::GetInt(AdsAnalytics::kLifetimeRewardedWatchedKey), 1);
  EXPECT_EQ(AttributionEventCounter::GetValue(AttributionEventCounter::IsWatched), 1);
  const Names names = recorder->Names();
  // The hidden event was raised after the reward and the shown interstitial, so its report must
  // come last. The later revenue does not disturb this because the recorder keeps revenue in a
  // separate list.
  EXPECT_EQ(names.back(), "rewarded_ad_closed") << "in the order raised";
  EXPECT_EQ(PlayerMonetizationProfile::TrackedAdRevenue().size(), 1u);
  EXPECT_EQ(AttributionSink::Recorded().back().EventName, "af_ad_view");
}

// Goes through the static facade instead of the fixture's object, to show that the installed
// instance receives the suggestion and that level completion reaches attribution.
TEST_F(AdsAnalyticsTest, TheInstalledAnalyticsTakesTheFacadesSuggestions) {
  AdsAnalytics::Install();
  Analytics::Initialize();
  ASSERT_NE(std::dynamic_pointer_cast<AdsAnalytics>(Analytics::Ads()), nullptr);
  recorder->events.clear();
  Analytics::RewardedAdSuggested("Offer_MoneyBundle");
  EXPECT_EQ(recorder->Names(), (Names{"rewarded_ad_suggested"}));
  // A completed level raises the level count and sends the level event.
  AttributionSink::ClearRecorded();
  Analytics::LevelStarted(5);
  Analytics::LevelCompleted();
  EXPECT_EQ(AttributionNames(), (Names{"Level_achieved_5", "level_completed"}));
  // One completion takes the counter to 5, the number of the level started, and that number also
  // ends the first attribution name.
  EXPECT_EQ(AttributionEventCounter::GetValue(AttributionEventCounter::LevelAchieved), 5);
  // Both hooks belong to the static facade and not to the fixture, so they are emptied here.
  Analytics::SetAdsAnalyticsFactory({});
  Analytics::SetLevelCompletedAttribution({});
}

// An initialization state driven by hand. Raising the event does not change the flag, so a test
// sets the flag first and then raises, as subscribers may look at either.
struct FakeInitialization final : IZephyrKitInitialization {
  MulticastEvent<>& Initialized() override { return initialized; }
  bool IsInitialized() const override { return done; }
  bool IsPreInitializationCompleted() const override { return true; }
  MulticastEvent<>& PreInitializationCompleted() override { return pre; }
  engine::Task<> InitializeAsync() override { co_return; }
  MulticastEvent<> initialized, pre;
  bool done = false;
};

// Runs both start orders. When the SDK is already initialized, binding happens during the
// analytics start; otherwise it waits for the initialized event. The event is raised in both
// passes, so the first-order pass also shows that a late event after binding does not subscribe
// again: one shown ad still gives one report.
TEST_F(AdsAnalyticsTest, TheInstalledAnalyticsBindsToTheAdLayerOnceTheSdkIsInitialized) {
  for (bool already : {false, true}) {
    SCOPED_TRACE(already ? "already initialised" : "initialised later");
    FakeInitialization init;
    init.done = already;
    ZephyrKit::SetBridge(nullptr, &init);
    auto provider = std::make_shared<FakeFullScreen>();
    AdsAnalytics::AdLayer own;
    own.RewardedAdProvider = provider;
    AdsAnalytics::Install();
    // The source captures the local layer by reference, so it has to be cleared before this pass
    // ends.
    AdsAnalytics::SetAdLayerSource([&] { return std::optional<AdsAnalytics::AdLayer>(own); });
    Analytics::Initialize();
    auto ads = std::dynamic_pointer_cast<AdsAnalytics>(Analytics::Ads());
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->IsBound(), already);
    init.done = true;
    init.initialized.Raise();
    EXPECT_TRUE(ads->IsBound());
    recorder->events.clear();
    EventSafe<const AdInfoPtr&>(provider->shown, At("r"));
    EXPECT_EQ(recorder->Names(), (Names{"rewarded_ad_opened"}));
    AdsAnalytics::SetAdLayerSource({});
    Analytics::SetAdsAnalyticsFactory({});
    Analytics::SetLevelCompletedAttribution({});
    // The bridge holds the address of a local object and must let go of it before the loop body
    // ends.
    ZephyrKit::SetBridge(nullptr, nullptr);
    RestartWorld();
    // The recorder is added again after the world restart, so that the next pass can read its
    // events through it.
    AnalyticsEventTracker::AddBackend(recorder);
  }
}

// A second subscription would show up as two opened reports for one shown ad. The second call also
// passes no attribution config, and the existing binding keeps working.
TEST_F(AdsAnalyticsTest, BindingTwiceSubscribesOnce) {
  analytics->Initialize(layer, nullptr);
  EventSafe<const AdInfoPtr&>(rewarded->shown, At("r"));
  EXPECT_EQ(recorder->Names(), (Names{"rewarded_ad_opened"}));
}

}  // namespace
