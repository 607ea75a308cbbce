// The SDK core services the ad layer leans on: the attribution sink, the
// onboarding-session flag, the monetisation profile, the analytics database and
// the analytics start with its ads analytics.

#include <gtest/gtest.h>

#include "engine/Prefs.h"
#include "engine/Task.h"
#include "sdk/core/facades/Analytics.h"
#include "sdk/core/facades/AnalyticsDatabase.h"
#include "sdk/core/facades/AttributionTracking.h"
#include "sdk/core/facades/OnboardingSessionInfo.h"
#include "sdk/core/facades/PlayerMonetizationProfile.h"
#include "sdk/core/facades/ZephyrKit.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace ZephyrGames::ZephyrKit;

class CoreServicesTest : public brio::testing::EngineTest {
 protected:
  // The factory set by a test captures that test's local variables by reference, so it must be
  // removed before a later start could call it.
  void TearDown() override {
    Analytics::SetAdsAnalyticsFactory({});
    EngineTest::TearDown();
  }
};

// The three calls fill different fields of a record: partner parameters go second, plain
// parameters third, and the unused ones stay nullopt instead of becoming empty maps.
TEST_F(CoreServicesTest, AttributionCallsAreRecordedInOrderAndEndWithTheWorld) {
  auto& kit = ZephyrKit::BridgeAnalytics();
  kit.TrackAttributionEvent("rv_watched");
  kit.TrackAttributionEvent("level_completed", AttributionParameters{{"level_id", "4"}});
  kit.TrackAttributionEventWithPartnerParameters("af_ad_view", {{"ad_type", "banner"}, {"revenue", "0.5"}});
  const std::vector<AttributionEventRecord> expected{
      {"rv_watched", std::nullopt, std::nullopt},
      {"level_completed", std::nullopt, AttributionParameters{{"level_id", "4"}}},
      {"af_ad_view", AttributionParameters{{"ad_type", "banner"}, {"revenue", "0.5"}}, std::nullopt}};
  EXPECT_EQ(AttributionSink::Recorded(), expected);
  RestartWorld();
  EXPECT_TRUE(AttributionSink::Recorded().empty());
}

// Asking must not use up the answer, hence the same question twice before the restart.
// RestartWorld() then stands for the second run.
TEST_F(CoreServicesTest, OnlyTheFirstRunAfterInstallIsTheOnboardingSession) {
  EXPECT_TRUE(OnboardingSessionInfo::IsOnboardingSession());
  EXPECT_TRUE(OnboardingSessionInfo::IsOnboardingSession()) << "stays true for the whole run";
  RestartWorld();
  EXPECT_FALSE(OnboardingSessionInfo::IsOnboardingSession());
}

// The task is already complete when the call returns, and the payment is on record without the
// test awaiting it.
TEST_F(CoreServicesTest, MonetizationProfileRecordsEachPaymentWhenAwaited) {
  AdRevenueData paid;
  paid.Revenue = 0.25;
  paid.Currency = "USD";
  paid.AdType = "interstitial";
  auto track = PlayerMonetizationProfile::TrackAdRevenue(paid);
  EXPECT_TRUE(track.IsCompleted()) << "nothing to wait for";
  // ASSERT stops the test here, so the [0] below is not reached with an empty record.
  ASSERT_EQ(PlayerMonetizationProfile::TrackedAdRevenue().size(), 1u);
  EXPECT_EQ(PlayerMonetizationProfile::TrackedAdRevenue()[0].AdType, "interstitial");
  EXPECT_DOUBLE_EQ(PlayerMonetizationProfile::TrackedAdRevenue()[0].Revenue, 0.25);
}

// The inner scope drops the first handle before the restart, so the counts 3 and 7 must come from
// what Save() stored.
TEST_F(CoreServicesTest, AnalyticsDatabaseKeepsTheAdsHistoryAcrossRestarts) {
  {
    auto db = Analytics::Database();
    db->RewardedAdsWatched() = 3;
    db->InterstitialAdsWatched() = 7;
    db->Save();
  }
  RestartWorld();
  auto db = Analytics::Database();
  EXPECT_EQ(db->RewardedAdsWatched(), 3);
  EXPECT_EQ(db->InterstitialAdsWatched(), 7);
}

// Three kinds of bad content: broken JSON, valid JSON of the wrong shape, and a negative count.
// The last must read as 0, not -4.
TEST_F(CoreServicesTest, AnUnreadableDatabaseStartsEmptyWithAnError) {
  for (const char* stored : {"{not json", "[1,2]", R"({"AdsHistory":{"RewardedAdsWatched":-4}})"}) {
    SCOPED_TRACE(stored);
    engine::Prefs::SetString(AnalyticsDatabase::kStorageKey, stored);
    // Made directly after the text is stored, so each round starts from its own content and not
    // from the world's shared database.
    AnalyticsDatabase db;
    EXPECT_EQ(db.RewardedAdsWatched(), 0);
    EXPECT_EQ(db.InterstitialAdsWatched(), 0);
  }
}

// Keeps the database it was given and the placements it was told of, so the test can check both.
struct FakeAdsAnalytics : IAdsAnalytics {
  std::shared_ptr<AnalyticsDatabase> database;
  std::vector<std::string> suggested;
  EventId RewardedAdSuggested(const std::string& placement, const ExtraParameters&) override {
    suggested.push_back(placement);
    return EventId::New();
  }
};

// Initialize() runs twice but must call the factory once. Before the start, and again after a
// restart, there is no ads analytics.
TEST_F(CoreServicesTest, AnalyticsStartMakesOneAdsAnalyticsThatTakesTheSuggestions) {
  EXPECT_EQ(Analytics::Ads(), nullptr);
  int made = 0;
  std::shared_ptr<FakeAdsAnalytics> fake;
  Analytics::SetAdsAnalyticsFactory([&](std::shared_ptr<AnalyticsDatabase> db, std::shared_ptr<IGameplayClock> clock) {
    ++made;
    EXPECT_NE(clock, nullptr);
    fake = std::make_shared<FakeAdsAnalytics>();
    fake->database = std::move(db);
    return fake;
  });
  Analytics::Initialize();
  Analytics::Initialize();
  EXPECT_EQ(made, 1);
  ASSERT_EQ(Analytics::Ads(), fake);
  EXPECT_EQ(fake->database, Analytics::Database()) << "over the world's one database";
  // Goes through the static call, so the fake's list shows that the placement is passed on
  // unchanged.
  Analytics::RewardedAdSuggested("Offer_MoneyBundle");
  EXPECT_EQ(fake->suggested, (std::vector<std::string>{"Offer_MoneyBundle"}));
  RestartWorld();
  EXPECT_EQ(Analytics::Ads(), nullptr) << "a new world starts without one";
}

}  // namespace
