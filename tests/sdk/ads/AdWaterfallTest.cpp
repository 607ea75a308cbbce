// Waterfall passes, the extra delayed loads on the real-time clock, the
// failed-pass counter and the JSON form of the waterfall configs.

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/Time.h"
#include "sdk/ads/AdWaterfall.h"
#include "sdk/ads/AdsTypes.h"
#include "sdk/config/Json.h"
#include "sdk/config/Serialization.h"
#include "sdk/core/foundation/Logger.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace Zephyr::Sdk::Ads;
using Zephyr::Sdk::Configuration::ConfigHandle;
using Zephyr::Sdk::Configuration::ConfigSerializer;
using Zephyr::Sdk::Configuration::Json;

// Hang waits for the release flag and then counts as no fill; Throw ends the load with an
// exception.
enum class Outcome { Fill, NoFill, Hang, Throw };

// Per ad unit a queue of outcomes (no fill once it is empty); every call is
// recorded with the real time it was made at.
struct ScriptedLoader {
  std::map<std::string, std::deque<Outcome>> script;
  std::vector<std::pair<std::string, double>> calls;
  bool release = false;

  // The returned function keeps a pointer to this object, so the loader has to outlive the
  // waterfall that calls it.
  AdLoader Loader() {
    return [this](const std::string& unit) { return Load(unit); };
  }
  // The unit is taken by value because the coroutine may be suspended, and a reference could
  // outlive the caller's string.
  engine::Task<bool> Load(std::string unit) {
    // Recording comes before the outcome is known, so loads that hang or throw are listed too.
    calls.emplace_back(unit, engine::Time::RealtimeSinceStartupAsDouble());
    Outcome outcome = Outcome::NoFill;
    // Looking up a unit without a script creates an empty queue, which leaves the outcome at no
    // fill.
    if (auto& q = script[unit]; !q.empty()) {
      outcome = q.front();
      q.pop_front();
    }
    if (outcome == Outcome::Throw) throw std::runtime_error("loader failed");
    if (outcome == Outcome::Hang) {
      auto wait = engine::WaitUntil([this] { return release; });
      co_await wait;
    }
    co_return outcome == Outcome::Fill;
  }
  std::vector<std::string> Units() const {
    std::vector<std::string> units;
    for (const auto& c : calls) units.push_back(c.first);
    return units;
  }
};

// List order is load order, so the high-value unit is asked first. Attempts, extra loads and
// delays keep their defaults.
InterstitialWaterfallConfig TwoUnits() {
  InterstitialWaterfallConfig c;
  c.Ads = {{"hv", true}, {"normal", false}};
  return c;
}

class AdWaterfallTest : public brio::testing::EngineTest {
 protected:
  // The handle stays with the fixture, so a later Publish reaches the waterfall built here.
  void Make(const InterstitialWaterfallConfig& config) {
    handle = std::make_shared<ConfigHandle<InterstitialWaterfallConfig>>(
        std::make_shared<const InterstitialWaterfallConfig>(config));
    waterfall = std::make_unique<AdWaterfall<InterstitialWaterfallConfig>>(
        loader.Loader(), handle, Zephyr::Sdk::Logging::LoggerFactory::Create("Zephyr.Sdk.Ads.Test"));
  }
  void Publish(const InterstitialWaterfallConfig& config) {
    handle->NotifyConfigChange(std::make_shared<const InterstitialWaterfallConfig>(config),
                               typeid(InterstitialWaterfallConfig));
  }
  std::optional<AdPlacementConfig> Run(engine::CancelToken token = {}) {
    auto task = waterfall->LoadAd(token);
    // At most 2000 frames of 10 ms, 20 seconds of game time, so a load that never ends fails the
    // test instead of blocking it. Three full passes with the default delays need about 3.75
    // seconds.
    for (int i = 0; i < 2000 && !task.IsCompleted(); ++i) World().Frame(0.01);
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_FALSE(waterfall->IsInProgress());
    return task.Result();
  }

  ScriptedLoader loader;
  std::shared_ptr<ConfigHandle<InterstitialWaterfallConfig>> handle;
  std::unique_ptr<AdWaterfall<InterstitialWaterfallConfig>> waterfall;
};

TEST_F(AdWaterfallTest, ARunWithNoFillMakesThreePassesWithGrowingDelaysAndThenTheWaterfallStaysClosed) {
  Make(TwoUnits());
  EXPECT_EQ(Run(), std::nullopt);
  // One pass asks both units once and then repeats the normal one for the two extra loads. Three
  // passes make twelve calls.
  const std::vector<std::string> pass = {"hv", "normal", "normal", "normal"};
  std::vector<std::string> expected;
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), pass.begin(), pass.end());
  EXPECT_EQ(loader.Units(), expected);
  // The extra loads wait 500 ms, then 750 ms more (frames of 10 ms).
  EXPECT_NEAR(loader.calls[2].second - loader.calls[1].second, 0.5, 0.011);
  // The tolerance is one frame of 10 ms and a little for rounding, since a delay can only end on a
  // frame.
  EXPECT_NEAR(loader.calls[3].second - loader.calls[2].second, 0.75, 0.011);
  EXPECT_EQ(waterfall->FailedWaterfallAttempts(), 3);

  // Kept as it is: the limit is a remote setting, and nothing loads until it is raised.
  loader.calls.clear();
  // A fill is ready, so an empty call list proves that the limit stopped the run before any load.
  loader.script["hv"] = {Outcome::Fill};
  EXPECT_EQ(Run(), std::nullopt);
  EXPECT_TRUE(loader.calls.empty());
  EXPECT_EQ(waterfall->FailedWaterfallAttempts(), 3);

  auto raised = TwoUnits();
  // With three failures counted, a limit of 4 leaves room for one pass. Its fill sets the counter
  // back to 0, which opens the waterfall again.
  raised.MaxWaterfallAttempts = 4;
  Publish(raised);
  EXPECT_EQ(Run(), (AdPlacementConfig{"hv", true}));
  EXPECT_EQ(loader.Units(), std::vector<std::string>{"hv"});
  EXPECT_EQ(waterfall->FailedWaterfallAttempts(), 0);
}

TEST_F(AdWaterfallTest, WhereTheFillComesDecidesTheEntryAndTheNumberOfLoads) {
  struct Case {
    const char* name;
    std::map<std::string, std::deque<Outcome>> script;
    int extraLoads;
    std::optional<AdPlacementConfig> result;
    std::vector<std::string> units;
  };
  // In the late high-value case the first pass makes four calls without a fill, and the fifth,
  // which opens the second pass, gets it. Without extra loads the three passes ask the two units
  // once each, six calls in all.
  const Case cases[] = {
      {"first unit", {{"hv", {Outcome::Fill}}}, 2, AdPlacementConfig{"hv", true}, {"hv"}},
      {"second unit", {{"normal", {Outcome::Fill}}}, 2, AdPlacementConfig{"normal", false}, {"hv", "normal"}},
      {"second extra load",
       {{"normal", {Outcome::NoFill, Outcome::NoFill, Outcome::Fill}}},
       2,
       AdPlacementConfig{"normal", false},
       {"hv", "normal", "normal", "normal"}},
      // The high-value unit is never retried by the extra loads.
      {"high value fills late",
       {{"hv", {Outcome::NoFill, Outcome::Fill}}},
       2,
       AdPlacementConfig{"hv", true},
       {"hv", "normal", "normal", "normal", "hv"}},
      {"no extra loads", {}, 0, std::nullopt, {"hv", "normal", "hv", "normal", "hv", "normal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigning resets the script and the calls but keeps the object at its address, which the
    // loader function has captured.
    loader = {};
    loader.script = c.script;
    auto config = TwoUnits();
    config.ExtraLoadAttempts = c.extraLoads;
    Make(config);
    EXPECT_EQ(Run(), c.result);
    EXPECT_EQ(loader.Units(), c.units);
  }
}

TEST_F(AdWaterfallTest, AFillAfterFailedPassesResetsTheCounter) {
  auto config = TwoUnits();
  config.ExtraLoadAttempts = 0;
  // Without extra loads the normal unit is asked once in a pass, so the third outcome belongs to
  // the third pass. The two failures before it must not remain in the counter.
  loader.script["normal"] = {Outcome::NoFill, Outcome::NoFill, Outcome::Fill};
  Make(config);
  EXPECT_EQ(Run(), (AdPlacementConfig{"normal", false}));  // third pass
  EXPECT_EQ(waterfall->FailedWaterfallAttempts(), 0);
}

TEST_F(AdWaterfallTest, AnEmptyListCountsEveryPassAsFailed) {
  // Without units nothing is loaded, yet the passes still fail and use up the default limit of 3,
  // just as real refusals would.
  Make(InterstitialWaterfallConfig{});
  EXPECT_EQ(Run(), std::nullopt);
  EXPECT_TRUE(loader.calls.empty());
  EXPECT_EQ(waterfall->FailedWaterfallAttempts(), 3);
}

TEST_F(AdWaterfallTest, ALoaderExceptionOrACancelledDelayEndsTheRunAndTheRunIsNoLongerInProgress) {
  loader.script["hv"] = {Outcome::Throw};
  Make(TwoUnits());
  auto failed = waterfall->LoadAd({});
  // The exception comes before the first suspension, so the task is finished without a single
  // frame.
  ASSERT_TRUE(failed.IsCompleted());
  EXPECT_TRUE(failed.IsFaulted());
  EXPECT_FALSE(waterfall->IsInProgress());

  engine::CancelSource cancel;
  // The script for the first unit is used up, so both units give no fill and the run enters its
  // 500 ms delay. It is cancelled after 100 ms, before the extra load, which is why the normal
  // unit is listed once.
  auto cancelled = waterfall->LoadAd(cancel.Token());
  World().Frames(10, 0.01);  // inside the first extra-load delay
  EXPECT_TRUE(waterfall->IsInProgress());
  cancel.Cancel();
  World().Frame(0.01);
  ASSERT_TRUE(cancelled.IsCompleted());
  EXPECT_TRUE(cancelled.IsCancelled());
  EXPECT_FALSE(waterfall->IsInProgress());
  EXPECT_EQ(loader.Units(), (std::vector<std::string>{"hv", "hv", "normal"}));
}

TEST_F(AdWaterfallTest, AHangingLoadKeepsTheRunInProgressAndOverlappingRunsAreCounted) {
  loader.script["hv"] = {Outcome::Hang, Outcome::Fill};
  Make(TwoUnits());
  // The first run takes the hang and the second takes the fill, so the later run ends first. A
  // plain flag would be cleared by it while the first is still waiting; a count keeps the
  // waterfall in progress.
  auto first = waterfall->LoadAd({});
  auto second = waterfall->LoadAd({});
  World().Frame(0.01);
  EXPECT_FALSE(first.IsCompleted());
  EXPECT_TRUE(second.IsCompleted());
  EXPECT_TRUE(waterfall->IsInProgress());
  loader.release = true;  // the hang ends as no fill and the first run goes on
  // Five seconds are enough for the delays of three passes, 1.25 seconds each.
  World().Frames(500, 0.01);
  ASSERT_TRUE(first.IsCompleted());
  EXPECT_EQ(first.Result(), std::nullopt);
  EXPECT_FALSE(waterfall->IsInProgress());
}

TEST_F(AdWaterfallTest, ALoaderIsRequired) {
  auto h = std::make_shared<ConfigHandle<InterstitialWaterfallConfig>>(std::make_shared<const InterstitialWaterfallConfig>());
  try {
    AdWaterfall<InterstitialWaterfallConfig> w(nullptr, h, nullptr);
    FAIL() << "no exception";
  } catch (const Zephyr::Sdk::Foundation::ArgumentNullException& e) {
    // The message has to name the missing argument.
    EXPECT_NE(std::string(e.what()).find("adLoader"), std::string::npos);
  }
}

TEST(GrowthCurveTest, DelaysAreSinglePrecisionCutToWholeMilliseconds) {
  const GrowthCurve curve(500, 0.5f);
  // The value is 500 times 1.5 to the power of the attempt: 500, 750, 1125.
  EXPECT_EQ(WholeMilliseconds(curve.GetExponentialGrowth(0)), 500);
  EXPECT_EQ(WholeMilliseconds(curve.GetExponentialGrowth(1)), 750);
  EXPECT_EQ(WholeMilliseconds(curve.GetExponentialGrowth(2)), 1125);
  EXPECT_EQ(WholeMilliseconds(GrowthCurve(100, 0.1f).GetExponentialGrowth(3)), 133);  // 133.1 cut
  // Converting a float outside the range of int is undefined in C++. Negative values and NaN
  // therefore become 0, and too large ones the highest int.
  EXPECT_EQ(WholeMilliseconds(-5.f), 0);
  EXPECT_EQ(WholeMilliseconds(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(WholeMilliseconds(1e20f), std::numeric_limits<int>::max());
}

TEST(WaterfallConfigTest, TheRemoteFormFillsEveryFieldAndTheBannerStyle) {
  RegisterAdsTypes();
  BannerWaterfallConfig banner;
  ConfigSerializer::Populate(Json::parse(R"({"MaxWaterfallAttempts":5,"ExtraLoadAttempts":1,
      "ExtraLoadDelay":{"InitialValue":250,"GrowthRate":1.5},"Ads":[{"AdUnitId":"00112233aabbccdd"}],
      "DefaultBannerStyle":{"Position":"Top","BackgroundColor":"#000000FF"}})"),
                             banner);
  EXPECT_EQ(banner.MaxWaterfallAttempts, 5);
  EXPECT_EQ(banner.ExtraLoadAttempts, 1);
  EXPECT_FLOAT_EQ(banner.ExtraLoadDelay.InitialValue, 250);
  EXPECT_FLOAT_EQ(banner.ExtraLoadDelay.GrowthRate, 1.5f);
  // The entry leaves out the high-value mark, which then stays false.
  EXPECT_EQ(banner.Ads, (std::vector<AdPlacementConfig>{{"00112233aabbccdd", false}}));
  EXPECT_EQ(banner.DefaultBannerStyle.Position(), BannerPosition::Top);
  EXPECT_EQ(banner.DefaultBannerStyle.BackgroundColor(), engine::Color(0, 0, 0, 1));

  BannerWaterfallConfig defaults;
  // A null style must leave the default one in place instead of failing or clearing it.
  ConfigSerializer::Populate(Json::parse(R"({"DefaultBannerStyle":null})"), defaults);
  EXPECT_EQ(defaults.DefaultBannerStyle.Position(), BannerPosition::Bottom);
  EXPECT_EQ(defaults.DefaultBannerStyle.BackgroundColor(), engine::Color(0, 0, 0, 0));
  EXPECT_EQ(defaults.MaxWaterfallAttempts, 3);
}

TEST(WaterfallConfigTest, TheShippedCatalogHoldsTheThreeWaterfalls) {
  std::ifstream in(std::string(BRIO_SOURCE_DIR) + "/app/content/readonly/Zephyr/Configuration/Catalog.json");
  std::stringstream text;
  text << in.rdbuf();
  const Json catalog = Json::parse(text.str());
  for (const char* id : {"sdk-ads-interstitial-waterfall", "sdk-ads-rewarded-waterfall"}) {
    // The rewarded entry is read into the interstitial type as well, as the check needs nothing
    // beyond the list of ads.
    InterstitialWaterfallConfig c;
    ConfigSerializer::Populate(catalog.at(id), c);
    ASSERT_EQ(c.Ads.size(), 2u) << id;
    // The order matters here: the high-value unit must come first to be asked before the normal
    // one.
    EXPECT_TRUE(c.Ads[0].IsHighValue) << id;
    EXPECT_FALSE(c.Ads[1].IsHighValue) << id;
    for (const auto& a : c.Ads) EXPECT_EQ(a.AdUnitId.size(), 16u) << id;
  }
  BannerWaterfallConfig banner;
  ConfigSerializer::Populate(catalog.at("sdk-ads-banner-waterfall"), banner);
  EXPECT_EQ(banner.Ads.size(), 1u);
}

}  // namespace
