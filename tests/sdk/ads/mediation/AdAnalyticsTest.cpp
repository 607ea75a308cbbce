/*
 * Checks which events ad analytics sends to a recording sink and what it keeps in preferences
 * while an ad is on screen. The event tests build an AdAnalytics over the shared `external`
 * recorder, call its Register methods in the order an ad would cause them, and read the recorded
 * events back by index or by type. Frames and pauses of the fixture's world move the clock, so
 * measured times are compared within a tolerance. The app-killed record lives under one
 * preferences key, which is how it passes from one AdAnalytics object to the next.
 */
#include <gtest/gtest.h>

#include "engine/Prefs.h"
#include "engine/Time.h"
#include "sdk/ads/mediation/AdAnalytics.h"
#include "sdk/ads/mediation/MediationCommon.h"
#include "sdk/core/foundation/DateTimeText.h"
#include "tests/sdk/ads/mediation/MediationFixture.h"

namespace {

using namespace brio::testing::mediation;
namespace Kit = ZephyrGames::ZephyrKit;
using Zephyr::Sdk::Foundation::ParseJsonDateTime;
using Zephyr::Sdk::Foundation::ToJsonDateTime;

class AdAnalyticsTest : public MediationTest {
 protected:
  // Shared by the AdAnalytics objects of a test, so an event count covers all of them together;
  // gtest builds a new fixture for each test, so it starts empty.
  std::shared_ptr<RecordingAnalytics> external = std::make_shared<RecordingAnalytics>();
};

// The seconds stay UTC and the offset only moves the printed wall time and its suffix: 17:05:09
// with 7200 becomes 19:05:09+02:00, and with -16200 (4 h 30 min) it becomes 12:35:09-04:30.
// Parsing either text must give back the same seconds. The last two rows cover a leap day in a
// century year and a moment before 1970, which must borrow from the previous day.
TEST(DateTimeTextTest, WritesAndReadsTheSerializersForm) {
  struct Case {
    double seconds;
    std::optional<std::int64_t> offset;
    const char* text;
  } cases[] = {
      {0, std::nullopt, "1970-01-01T00:00:00.0000000Z"},
      {1798304709.25, std::nullopt, "2026-12-26T17:05:09.2500000Z"},
      {1798304709.25, 7200, "2026-12-26T19:05:09.2500000+02:00"},
      {1798304709, -16200, "2026-12-26T12:35:09.0000000-04:30"},
      {951782400, std::nullopt, "2000-02-29T00:00:00.0000000Z"},
      {-1, std::nullopt, "1969-12-31T23:59:59.0000000Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToJsonDateTime(c.seconds, c.offset), c.text);
    auto back = ParseJsonDateTime(c.text);
    // Stops here on an empty result, since the next line dereferences the optional.
    ASSERT_TRUE(back.has_value()) << c.text;
    EXPECT_NEAR(*back, c.seconds, 1e-6) << c.text;
  }
  // The reader takes fewer fraction digits than the seven the writer produces.
  EXPECT_NEAR(*ParseJsonDateTime("2026-12-26T17:05:09.5Z"), 1798304709.5, 1e-6);
  // The reader must match the whole text: a time and a zone are required, a dot needs at least one
  // digit after it, and trailing text, a space in place of the T or surrounding JSON quotes make
  // it fail with an empty optional.
  for (const char* bad : {"", "2026-12-26", "2026-13-01T00:00:00Z", "2026-12-26T17:05:09", "2026-12-26T17:05:09.Z",
                          "2026-12-26T17:05:09Zjunk", "2026-12-26 17:05:09Z", "\"2026-12-26T17:05:09Z\""})
    EXPECT_FALSE(ParseJsonDateTime(bad).has_value()) << bad;
}

// The fixed members come first and unset ones are written as null. User properties follow in byte
// order, so "B" (66) precedes "a" (97) whatever the insertion order. "level" and "placement" are
// dropped because members already use those names: level stays 3, not "99", and the JSON has no
// duplicate keys.
TEST_F(AdAnalyticsTest, CustomDataKeepsItsMemberOrderAndNullsAndLeavesOutCollidingUserProperties) {
  AdCustomData d;
  d.placement = "common";
  d.segment_bit_array = "0101";
  d.total_playtime = 12.5;
  d.level = 3;
  d.app_version = "1.2";
  d.userProperties = {{"b", "2"}, {"a", "1"}, {"B", "upper"}, {"level", "99"}, {"placement", "evil"}};
  EXPECT_EQ(d.ToJson(),
            R"({"placement":"common","impression_id":null,"forklineid":null,"segment_bit_array":"0101",)"
            R"("total_playtime":12.5,"level":3,"app_version":"1.2","B":"upper","a":"1","b":"2"})");
  BannerCustomData b;
  b.forklineid = "exp-1";
  EXPECT_EQ(b.ToJson(), R"({"placement":null,"impression_id":null,"forklineid":"exp-1","segment_bit_array":null})");
}

TEST_F(AdAnalyticsTest, TypeNamesOfTheMeasurementEvents) {
  const std::pair<Kit::AdType, const char*> cases[] = {{Kit::AdType::RewardedVideo, "rv"},
                                                       {Kit::AdType::Interstitial, "is"},
                                                       {Kit::AdType::Banner, "bn"},
                                                       {Kit::AdType::Playable, "unknown"},
                                                       {Kit::AdType::Undefined, "unknown"}};
  // A type without a short name gives "unknown" instead of failing.
  for (auto [type, name] : cases) EXPECT_EQ(Kit::MediationAdTypeName(type), name);
}

TEST_F(AdAnalyticsTest, LoadEventsCarryTheTimeAndTheWaterfall) {
  AdAnalytics a(external, Kit::AdType::Interstitial);
  a.RegisterAdLoadStarted("is-1");
  World().Frames(25, 0.01);  // 250 ms
  Sdk::AdInfo info;
  // The second network has neither a name nor an error, which tests how missing values are
  // written: the name becomes the text "null" and the error an empty string.
  info.waterfall = Sdk::WaterfallInfo{"wf", "test-a", 42,
                                      {{"NetA", Sdk::NetworkLoadState::FailedToLoad, 10, "timeout"},
                                       {std::nullopt, Sdk::NetworkLoadState::AdLoaded, 20, std::nullopt}}};
  a.RegisterAdLoaded("is-1", &info);
  a.RegisterAdLoaded("is-2", nullptr);  // without a start: 0, no waterfall
  Sdk::ErrorInfo error{204, "No fill", std::nullopt};
  a.RegisterAdLoadFailed("is-3", &error);
  // The indexes used below rely on this exact order and count, so a mismatch ends the test here.
  ASSERT_EQ(external->Names(), (std::vector<std::string>{"load_started", "load_succeeded", "load_succeeded", "load_failed"}));
  auto& p = external->events[1]->ExtraParameters;
  EXPECT_EQ(external->events[1]->EventCategory, "ad_load");
  EXPECT_EQ(p.at("ad_type"), "is");
  EXPECT_EQ(p.at("ad_unit"), "is-1");
  // 25 frames of 10 ms make 250 ms; the tolerance of 11 leaves room for one frame more or less.
  EXPECT_NEAR(p.at("load_time_ms").get<long long>(), 250, 11);
  EXPECT_EQ(p.at("wf_name"), "wf");
  EXPECT_EQ(p.at("wf_test"), "test-a");
  EXPECT_EQ(p.at("wf_latency_ms"), 42);
  EXPECT_EQ(p.at("networks").dump(),
            R"([{"name":"NetA","ad_load_state":"FailedToLoad","latency_ms":10,"error":"timeout"},)"
            R"({"name":"null","ad_load_state":"AdLoaded","latency_ms":20,"error":""}])");
  // is-2 was never started, and the start of is-1 must not be used for it, so its time is 0.
  // Without ad info the waterfall keys are still present, with "null" and an empty list.
  auto& none = external->events[2]->ExtraParameters;
  EXPECT_EQ(none.at("load_time_ms"), 0);
  EXPECT_EQ(none.at("wf_name"), "null");
  EXPECT_EQ(none.at("networks").dump(), "[]");
  auto& failed = external->events[3]->ExtraParameters;
  EXPECT_EQ(failed.at("wf_error_code"), 204);
  EXPECT_EQ(failed.at("wf_error_message"), "No fill");
}

TEST_F(AdAnalyticsTest, DurationLeavesOutBackgroundTimeAndClicksCountOncePerShow) {
  // Two shows of one unit are measured. The first has 1 s + 1 s of frames around a 10 s pause and
  // must report about 2 s, not 12. The second has no click and must not inherit the first one's.
  AdAnalytics a(external, Kit::AdType::RewardedVideo);
  const double before = Kit::GameClock::UnpausedUnscaledTime();
  a.RegisterAdDisplayed("rv-1");
  World().Frames(100, 0.01);  // 1 s on screen
  World().PauseFor(10);       // 10 s in the background
  World().Frames(100, 0.01);  // 1 s more
  a.RegisterAdClicked("rv-1");
  Sdk::AdInfo info;
  info.networkName = "NetA";
  a.RegisterAdHidden("rv-1", info);
  EXPECT_NEAR(Kit::GameClock::UnpausedUnscaledTime() - before, 2.0, 0.05);
  a.RegisterAdDisplayed("rv-1");
  a.RegisterAdHidden("rv-1", info);
  auto durations = external->Of<Kit::AdDurationEvent>();
  // Both shows must have produced an event before either is indexed.
  ASSERT_EQ(durations.size(), 2u);
  EXPECT_NEAR(durations[0]->Duration, 2.0, 0.05);
  EXPECT_TRUE(durations[0]->WasClicked);
  EXPECT_EQ(durations[0]->NetworkName, "NetA");
  EXPECT_FALSE(durations[1]->WasClicked);
  // A resume without a pause adds nothing.
  const double now = Kit::GameClock::UnpausedUnscaledTime();
  Kit::GameClock::OnPause(false);
  EXPECT_DOUBLE_EQ(Kit::GameClock::UnpausedUnscaledTime(), now);
}

// Hiding or failing to display is-B must leave the record of is-A in place, or a kill during is-A
// would go unreported. Both ways an ad can end are tried with the matching unit too, so the record
// is written a second time before the failure path.
TEST_F(AdAnalyticsTest, TheAppKilledRecordIsClearedOnlyByItsOwnUnit) {
  AdAnalytics a(external, Kit::AdType::Interstitial);
  const char* key = "com.zephyrgames.analytics.app_killed_key";
  a.StartTrackingAppKilledDuringAd("is-A");
  ASSERT_TRUE(engine::Prefs::HasKey(key));
  a.RegisterAdDisplayFailed("is-B");
  EXPECT_TRUE(engine::Prefs::HasKey(key));
  Sdk::AdInfo info;
  a.RegisterAdHidden("is-B", info);
  EXPECT_TRUE(engine::Prefs::HasKey(key));
  a.RegisterAdHidden("is-A", info);
  EXPECT_FALSE(engine::Prefs::HasKey(key));
  a.StartTrackingAppKilledDuringAd("is-A");
  a.RegisterAdDisplayFailed("is-A");
  EXPECT_FALSE(engine::Prefs::HasKey(key));
}

TEST_F(AdAnalyticsTest, AStoredRecordIsReportedOnceAtTheNextStartAndADamagedOneIsDropped) {
  // A fixed wall clock makes the timestamp in the stored JSON exact, down to the quarter second.
  engine::WallClock::SetUtcNow(1798304709.25);
  {
    // The object goes out of scope without a hidden or failed call, so the record stays behind as
    // it would after a killed process.
    AdAnalytics a(external, Kit::AdType::Interstitial);
    a.StartTrackingAppKilledDuringAd("is-1");
  }
  const std::string stored = engine::Prefs::GetString("com.zephyrgames.analytics.app_killed_key");
  EXPECT_EQ(stored, R"({"AdType":4,"PlacementId":"is-1","WasClicked":false,"Timestamp":"2026-12-26T17:05:09.2500000Z"})");
  AdAnalytics interstitial(external, Kit::AdType::Interstitial);
  AdAnalytics rewarded(external, Kit::AdType::RewardedVideo);
  // Two formats start over the same key, yet the record may produce one event only, and that event
  // names the stored ad's type and unit.
  auto first = interstitial.Initialize();
  auto second = rewarded.Initialize();
  RunUntilDone(second);
  auto killed = external->Of<Kit::AppKilledDuringAdEvent>();
  ASSERT_EQ(killed.size(), 1u);
  EXPECT_EQ(killed[0]->AdType, "is");
  EXPECT_EQ(killed[0]->AdUnit, "is-1");
  EXPECT_EQ(killed[0]->AdOpenTimestamp, "2026-12-26T17:05:09.2500000Z");
  EXPECT_FALSE(engine::Prefs::HasKey("com.zephyrgames.analytics.app_killed_key"));

  // Text that does not parse must neither fail the start nor add an event, so the count stays at
  // 1. The key is removed as well, otherwise the same damaged text would be read at each later
  // start.
  engine::Prefs::SetString("com.zephyrgames.analytics.app_killed_key", "{not json");
  auto third = interstitial.Initialize();
  RunUntilDone(third);
  EXPECT_EQ(external->Of<Kit::AppKilledDuringAdEvent>().size(), 1u);
  EXPECT_FALSE(engine::Prefs::HasKey("com.zephyrgames.analytics.app_killed_key"));
}

}  // namespace
