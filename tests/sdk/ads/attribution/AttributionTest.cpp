// Attribution milestones, the simple events and the ad-view accumulation.

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "engine/Console.h"
#include "engine/Prefs.h"
#include "sdk/ads/attribution/AttributionAdViewEventManager.h"
#include "sdk/ads/attribution/AttributionConfig.h"
#include "sdk/ads/attribution/AttributionEventCounter.h"
#include "sdk/config/Serialization.h"
#include "sdk/core/facades/AttributionTracking.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace ZephyrGames::ZephyrKit;
using namespace std::chrono;
using C = AttributionEventCounter;
using Configuration = Zephyr::Sdk::Configuration::ConfigHandle<AttributionConfig>;

// Keeps the order of sending and drops the parameters; tests that care about those compare whole
// records instead.
std::vector<std::string> Names() {
  std::vector<std::string> out;
  for (const auto& r : AttributionSink::Recorded()) out.push_back(r.EventName);
  return out;
}
using Names_t = std::vector<std::string>;

// Adds nothing to the engine fixture itself; it names the suite and is the base that AdViewTest
// extends.
class AttributionTest : public brio::testing::EngineTest {};

// The store is one text with a count per kind, split at bars. Blanks and a plus sign are accepted,
// so " +4 " reads as 4, while "x" reads as 0. An empty item keeps its place, so "1||2" gives 1, 0,
// 2. The number 99999999999 does not fit an int and reads as 0 without harming the 5 after it, and
// a sixth item is ignored.
TEST_F(AttributionTest, StoredCountsLoadInTableOrderAndUnreadableItemsCountZero) {
  struct Case {
    const char* stored;
    std::array<int, 5> counts;
  } cases[] = {
      {"3|12|0", {3, 12, 0, 0, 0}},
      {" +4 |x| -2|7|9|99", {4, 0, -2, 7, 9}},
      {"", {0, 0, 0, 0, 0}},
      {"1||2", {1, 0, 2, 0, 0}},
      {"99999999999|5", {0, 5, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    // Written before the restart, so that the counts of the new world come from this text.
    engine::Prefs::SetString(C::DATA_STORAGE_KEY, c.stored);
    RestartWorld();
    // Index is the position of the kind in the stored text, so changing it would assign saved
    // counts to the wrong kind.
    for (const auto* kind : C::AllEventTypes()) EXPECT_EQ(C::GetValue(*kind), c.counts[kind->Index]) << kind->AnalyticsEventName;
  }
}

// Going from 3 to 12 passes 5 and 10, and both are sent, lowest first, though neither was the
// value set. The level count is the last of the five stored items.
TEST_F(AttributionTest, SetValueSendsEveryMilestonePassedOnlyWhenRaising) {
  engine::Prefs::SetString(C::DATA_STORAGE_KEY, "0|0|0|0|3");
  RestartWorld();
  C::SetValue(C::LevelAchieved, 12);
  EXPECT_EQ(Names(), (Names_t{"Level_achieved_5", "Level_achieved_10"}));
  EXPECT_EQ(engine::Prefs::GetString(C::DATA_STORAGE_KEY), "0|0|0|0|12");
  // 11 is below the stored 12 and the next 12 equals it; neither sends, and the stored value does
  // not drop.
  C::SetValue(C::LevelAchieved, 11);
  C::SetValue(C::LevelAchieved, 12);
  EXPECT_EQ(Names().size(), 2u) << "a smaller or equal value sends nothing";
  EXPECT_EQ(C::GetValue(C::LevelAchieved), 12);
}

// One rewarded view is no milestone but two are, while the first interstitial already is one. In
// the stored text these are the second and third items, hence "0|2|1|0|0".
TEST_F(AttributionTest, IncrementSendsTheMilestoneOfTheNewCountAndRefusesFixedKinds) {
  C::IncrementValue(C::RvWatched);
  EXPECT_TRUE(Names().empty());
  C::IncrementValue(C::RvWatched);
  C::IncrementValue(C::IsWatched);
  EXPECT_EQ(Names(), (Names_t{"RV_watched_2", "IS_watched_1"}));
  EXPECT_EQ(engine::Prefs::GetString(C::DATA_STORAGE_KEY), "0|2|1|0|0");
  // Retention and session time are measured from dates and the clock, so counting them up by one
  // is refused. The exception is caught by hand because its message is compared as well.
  for (const auto* kind : {&C::Retention, &C::SessionTime}) {
    try {
      C::IncrementValue(*kind);
      ADD_FAILURE() << "no throw";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Event type cannot be incremented.");
    }
  }
}

// From 19 to 26 December is 7 days, which passes the marks at 1, 3 and 7 in one start, so all
// three are sent together. A stored text that is not a valid date in year-month-day form is
// overwritten with today, whereas a valid date in the future is kept.
TEST_F(AttributionTest, RetentionCountsWholeDaysFromTheStoredInstallDate) {
  const sys_days today = sys_days{2026y / December / 26};
  struct Case {
    const char* stored;  // none: missing
    Names_t sent;
    std::string storedAfter;
  } cases[] = {
      {nullptr, {}, "2026-12-26"},
      {"2026-12-19", {"Retention_D1", "Retention_D3", "Retention_D7"}, "2026-12-19"},
      {"2026-02-30", {}, "2026-12-26"},  // not a date: taken as installed today
      {"26-12-2026", {}, "2026-12-26"},
      {"2027-01-01", {}, "2027-01-01"},  // a clock set back sends nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "missing");
    // Clears the retention count along with the date; a count left by the previous case would hold
    // back milestones already passed.
    engine::Prefs::DeleteAll();
    if (c.stored) engine::Prefs::SetString(C::INSTALL_DATE_STORAGE_KEY, c.stored);
    RestartWorld();
    // The fixed date has to be in place before Initialize, which works out the days since the
    // install.
    C::SetDateSource([&] { return today; });
    C::Initialize();
    EXPECT_EQ(Names(), c.sent);
    EXPECT_EQ(engine::Prefs::GetString(C::INSTALL_DATE_STORAGE_KEY), c.storedAfter);
  }
}

// 301 frames of one second cover five whole minutes with a frame to spare. The stored value is a
// maximum over runs: with 25 saved, a run of 12 minutes neither changes it nor sends the
// milestones it passes on the way.
TEST_F(AttributionTest, TheSessionTimerKeepsTheLongestRunInMinutes) {
  C::Initialize();
  World().Frames(5 * 60 + 1, 1.0);
  EXPECT_EQ(C::GetValue(C::SessionTime), 5);
  EXPECT_EQ(Names(), (Names_t{"Session_time_5"}));
  engine::Prefs::SetString(C::DATA_STORAGE_KEY, "0|0|0|25|0");
  RestartWorld();
  C::Initialize();
  World().Frames(12 * 60 + 1, 1.0);
  EXPECT_EQ(C::GetValue(C::SessionTime), 25);
  EXPECT_TRUE(Names().empty()) << "a shorter second run sends nothing";
}

// The level id travels as text in the third field of the record, while an ad view fills the second
// one, PartnerParameters.
TEST_F(AttributionTest, SimpleEventsCarryTheirNamesAndTheLevelId) {
  AttributionEvents::TrackRewardedWatched();
  AttributionEvents::TrackInterstitialWatched();
  AttributionEvents::TrackLevelCompleted(12);
  const std::vector<AttributionEventRecord> expected{
      {"rv_watched", std::nullopt, std::nullopt},
      {"is_watched", std::nullopt, std::nullopt},
      {"level_completed", std::nullopt, AttributionParameters{{"level_id", "12"}}}};
  EXPECT_EQ(AttributionSink::Recorded(), expected);
}

// --- ad views ---

AdRevenueData Paid(std::string type, double revenue, std::string currency = "USD") {
  AdRevenueData d;
  d.AdType = std::move(type);
  d.Revenue = revenue;
  d.Currency = std::move(currency);
  return d;
}

// Builds the expected record for an ad view. Revenue is given as text because that is how it is
// sent, so a difference in number formatting fails the comparison.
AttributionEventRecord AdView(std::string type, std::string revenue, std::string currency) {
  return {"af_ad_view", AttributionParameters{{"ad_type", type}, {"revenue", revenue}, {"currency", currency}},
          std::nullopt};
}

class AdViewTest : public AttributionTest {
 protected:
  void SetUp() override {
    AttributionTest::SetUp();
    RegisterAttributionTypes();
  }
  // The config is moved into a shared constant object. A test that later edits its own copy
  // changes nothing for the manager until it passes a new object to NotifyConfigChange.
  std::shared_ptr<Configuration> Handle(AttributionConfig config) {
    return std::make_shared<Configuration>(std::make_shared<const AttributionConfig>(std::move(config)));
  }
  static AdViewEventSettings Settings(bool enabled, int cadence, double threshold) {
    AdViewEventSettings s;
    s.Enabled = enabled;
    s.SetCadence(cadence);
    s.SetRevenueThreshold(threshold);
    return s;
  }
};

// Without any settings, each payment is sent by itself and at full precision. The type "other" is
// none of the three formats with settings of their own and is still sent.
TEST_F(AdViewTest, TheDefaultConfigSendsOneAdViewPerPaymentOfEveryFormat) {
  AttributionAdViewEventManager manager(Handle({}));
  for (const char* type : {"banner", "interstitial", "rewarded_video", "other"}) manager.OnAdRevenue(Paid(type, 0.0125));
  const std::vector<AttributionEventRecord> expected{
      AdView("banner", "0.0125", "USD"), AdView("interstitial", "0.0125", "USD"),
      AdView("rewarded_video", "0.0125", "USD"), AdView("other", "0.0125", "USD")};
  EXPECT_EQ(AttributionSink::Recorded(), expected);
}

// A cadence of 0 judges every payment alone. The threshold is inclusive: 0.4 is dropped and 0.5 is
// sent. The dropped amount is not carried over, or the record would say 0.9.
TEST_F(AdViewTest, SettingsPerFormatDisableOrThresholdSinglePayments) {
  AttributionConfig config;
  config.BannerSettings = Settings(false, 1, 0);
  config.InterstitialSettings = Settings(true, 0, 0.5);
  AttributionAdViewEventManager manager(Handle(config));
  manager.OnAdRevenue(Paid("banner", 3));
  manager.OnAdRevenue(Paid("interstitial", 0.4));
  manager.OnAdRevenue(Paid("interstitial", 0.5, "EUR"));
  EXPECT_EQ(AttributionSink::Recorded(), (std::vector<AttributionEventRecord>{AdView("interstitial", "0.5", "EUR")}));
}

// Three payments of 0.002 fill the cadence but add up to 0.006, so the sum is thrown away and the
// count starts again. The next three reach 0.015 and are sent; had the first sum been kept, the
// record would say 0.021.
TEST_F(AdViewTest, ACadenceAccumulatesAndBelowTheThresholdStillResets) {
  AttributionConfig config;
  config.InterstitialSettings = Settings(true, 3, 0.01);
  AttributionAdViewEventManager manager(Handle(config));
  const std::string type = "interstitial";
  for (int i = 0; i < 3; ++i) manager.OnAdRevenue(Paid(type, 0.002));
  EXPECT_TRUE(AttributionSink::Recorded().empty()) << "0.006 < 0.01";
  EXPECT_EQ(engine::Prefs::GetInt(AttributionAdViewEventManager::DisplayKey(type)), 0);
  EXPECT_EQ(engine::Prefs::GetString(AttributionAdViewEventManager::RevenueKey(type)), "0");
  EXPECT_EQ(engine::Prefs::GetString(AttributionAdViewEventManager::CurrencyKey(type)), "USD") << "the currency stays";
  for (int i = 0; i < 3; ++i) manager.OnAdRevenue(Paid(type, 0.005));
  ASSERT_EQ(AttributionSink::Recorded().size(), 1u);
  // The expected sum is added up in doubles just as the payments are, so both sides carry the same
  // rounding.
  EXPECT_EQ(AttributionSink::Recorded()[0], AdView(type, AttributionAdViewEventManager::FormatRevenue(0.005 + 0.005 + 0.005), "USD"));
}

// The refused 5 EUR adds neither revenue nor a view. With a cadence of 2, counting it would have
// sent a record at once; instead the next USD payment is the second view and sends 1 + 2 = 3.
TEST_F(AdViewTest, ACurrencyChangeIsLoggedAndNotAccumulated) {
  AttributionConfig config;
  config.RewardedVideoSettings = Settings(true, 2, 0);
  AttributionAdViewEventManager manager(Handle(config));
  manager.OnAdRevenue(Paid("rewarded_video", 1, "USD"));
  manager.OnAdRevenue(Paid("rewarded_video", 5, "EUR"));
  EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Error,
      "Currency mismatch for ad type rewarded_video. Expected USD but received EUR."));
  EXPECT_TRUE(AttributionSink::Recorded().empty());
  manager.OnAdRevenue(Paid("rewarded_video", 2, "USD"));
  EXPECT_EQ(AttributionSink::Recorded(), (std::vector<AttributionEventRecord>{AdView("rewarded_video", "3", "USD")}));
}

TEST_F(AdViewTest, ACadenceLoweredBelowTheStoredCountStillSends) {
  const std::string type = "banner";
  engine::Prefs::SetInt(AttributionAdViewEventManager::DisplayKey(type), 4);
  engine::Prefs::SetString(AttributionAdViewEventManager::RevenueKey(type), "0.4");
  engine::Prefs::SetString(AttributionAdViewEventManager::CurrencyKey(type), "USD");
  AttributionConfig config;
  config.BannerSettings = Settings(true, 5, 0);
  auto handle = Handle(config);
  AttributionAdViewEventManager manager(handle);
  config.BannerSettings = Settings(true, 3, 0);  // lowered remotely
  handle->NotifyConfigChange(std::make_shared<const AttributionConfig>(config), typeid(AttributionConfig));
  manager.OnAdRevenue(Paid(type, 0.1));
  EXPECT_EQ(AttributionSink::Recorded(), (std::vector<AttributionEventRecord>{AdView(type, "0.5", "USD")}));
  EXPECT_EQ(engine::Prefs::GetInt(AttributionAdViewEventManager::DisplayKey(type)), 0);
}

// Negative values are accepted while reading and come out as 0 from the accessors, so a bad
// catalog entry cannot produce a negative cadence or threshold.
TEST_F(AdViewTest, NegativeSettingsReadAsZeroAndTheShippedCatalogHoldsTheConfig) {
  AdViewEventSettings s;
  Zephyr::Sdk::Configuration::PopulateObject(nlohmann::ordered_json{{"Cadence", -3}, {"RevenueThreshold", -1.5}}, s);
  EXPECT_EQ(s.Cadence(), 0);
  EXPECT_EQ(s.RevenueThreshold(), 0);
  std::ifstream in(std::string(BRIO_SOURCE_DIR) + "/app/content/readonly/Zephyr/Configuration/Catalog.json");
  const auto catalog = nlohmann::ordered_json::parse(in);
  ASSERT_TRUE(catalog.contains("sdk-attribution-ad-view"));
  AttributionConfig shipped;
  Zephyr::Sdk::Configuration::PopulateObject(catalog["sdk-attribution-ad-view"], shipped);
  for (const auto* settings : {&shipped.DefaultSettings, &shipped.BannerSettings, &shipped.InterstitialSettings,
                               &shipped.RewardedVideoSettings}) {
    EXPECT_TRUE(settings->Enabled);
    EXPECT_EQ(settings->Cadence(), 1);
    EXPECT_EQ(settings->RevenueThreshold(), 0);
  }
}

// Stored revenue is read back and added to, so formatting must lose no digits; the comparison is
// exact on purpose. Text that is not a finite number counts as 0, including a decimal comma and
// 1e999, which is too large for a double.
TEST(AdViewFormatTest, RevenueTextRoundTripsWithoutLocale) {
  for (double v : {0.0, 0.1, 0.006, 1e-9, 123456.789}) {
    EXPECT_EQ(AttributionAdViewEventManager::ParseRevenue(AttributionAdViewEventManager::FormatRevenue(v)), v);
  }
  for (const char* bad : {"", "abc", "1,5", "nan", "1e999"}) EXPECT_EQ(AttributionAdViewEventManager::ParseRevenue(bad), 0) << bad;
}

}  // namespace
