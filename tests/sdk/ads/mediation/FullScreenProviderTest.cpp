#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/Console.h"
#include "engine/Prefs.h"
#include "sdk/ads/AdWaterfall.h"
#include "sdk/ads/mediation/MediationProviders.h"
#include "tests/sdk/ads/mediation/MediationFixture.h"

namespace {

using namespace brio::testing::mediation;
using Sdk::LoadOutcome;
using Sdk::ShowStep;

// Hands the mediation SDK a local parameter before each load (as a pre-bid
// does), records what the bundle tells it, and may reject loads or shows.
class RecordingMonitor final : public IRewardedAdMonitor {
 public:
  engine::Task<> BeforeAdLoadAsync(const std::string& unit) override {
    // The token's number 9 is what the journal later prints as "bid=#9", which proves that this
    // very token was in place at the load.
    Sdk::MediationSdk::SetLocalExtraParameter(Sdk::AdFormat::Rewarded, unit, "bid",
                                              std::make_shared<const platform::NativeToken>(platform::NativeToken{"response", 9}));
    co_return;
  }
  // A false answer turns a filled load into a failed one.
  engine::Task<bool> ValidateAdLoadAsync(const std::string&) override { co_return acceptLoads; }
  bool ValidateAdCanShow(const std::string&) override { return allowShows; }
  void AdLoadConsumed(const std::string& unit) override { consumed.push_back(unit); }
  // Both answers are read at call time, so a test can switch one off after the provider has been
  // built with this monitor.
  bool acceptLoads = true, allowShows = true;
  // Unit ids in the order of the reports. Repeats are kept, so the size counts reports and not
  // distinct units.
  std::vector<std::string> consumed;
};

class FullScreenProviderTest : public MediationTest {
 protected:
  // The base set-up has to come first: it registers the ads types, and Service() then starts a
  // config service on the world's frames.
  void SetUp() override {
    MediationTest::SetUp();
    // Two rewarded units give the waterfall a second step to fall back to; with one, the no-fill
    // cases would end without an ad.
    service = Service({"is-1"}, {"rv-1", "rv-2"}, {});
    auto init = std::make_shared<MediationInitializer>(external, service, nullptr);
    provider = std::make_shared<MediationRewardedAdProvider>(
        Zephyr::Sdk::Logging::LoggerFactory::Create("Test.Rewarded"), init,
        std::make_shared<AdAnalytics>(external, ZephyrGames::ZephyrKit::AdType::RewardedVideo),
        std::vector<std::shared_ptr<IRewardedAdMonitor>>{monitor});
    auto start = provider->InitializeAsync();
    RunUntilDone(start);
    // A fatal failure here leaves SetUp before Record(), and googletest then skips the test body,
    // so no test runs on a half-started provider.
    ASSERT_TRUE(start.IsCompletedSuccessfully());
    Record();
  }
  // Writes each event as name:unit/placement, so that a whole sequence compares as one list. A
  // load has no placement: a fill of rv-1 reads "Loaded:rv-1/", a show at shop reads
  // "Shown:rv-1/shop".
  void Record() {
    auto add = [this](const char* name) {
      // The lambda keeps the bare pointer, which works because the callers pass string literals; a
      // pointer into a temporary string would dangle by the time an event comes.
      return [this, name](const AdInfoPtr& i) { events.push_back(std::string(name) + ":" + i->AdUnitId() + "/" + i->PlacementName()); };
    };
    provider->AdLoaded().Subscribe(add("Loaded"));
    provider->AdLoadFailed().Subscribe(add("LoadFailed"));
    provider->AdShown().Subscribe(add("Shown"));
    provider->AdShowFailed().Subscribe(add("ShowFailed"));
    provider->AdHidden().Subscribe(add("Hidden"));
    provider->AdClicked().Subscribe(add("Clicked"));
    // Five gems for a show at shop become "Reward:rv-1/gemsx5@shop". The placement is taken from
    // the reward object here, not from the ad info.
    provider->AdRewardEarned().Subscribe([this](const AdInfoPtr& i, const AdRewardPtr& r) {
      events.push_back("Reward:" + i->AdUnitId() + "/" + r->Name() + "x" + std::to_string(r->Amount()) + "@" +
                       r->AdPlacementName());
    });
    provider->AdRevenuePaid().Subscribe([this](const ZephyrGames::ZephyrKit::AdRevenueData& d) { revenue.push_back(d); });
  }
  engine::Task<bool> Load(const std::string& unit) { return provider->LoadAdAsync(unit); }

  std::shared_ptr<Zephyr::Sdk::Configuration::ConfigService> service;
  std::shared_ptr<RecordingAnalytics> external = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<RecordingMonitor> monitor = std::make_shared<RecordingMonitor>();
  std::shared_ptr<MediationRewardedAdProvider> provider;
  std::vector<std::string> events;
  std::vector<ZephyrGames::ZephyrKit::AdRevenueData> revenue;
};

TEST_F(FullScreenProviderTest, TheBidsParameterAndNoAutoRetriesAreInPlaceBeforeEachLoad) {
  // The second round shows that the bid and the retries switch are set anew for a later load of
  // the same unit.
  for (int i = 0; i < 2; ++i) {
    auto load = Load("rv-1");
    RunUntilDone(load);
    ASSERT_TRUE(load.Result());
  }
  std::vector<std::string> tail;
  // The start also calls SetExtraParameter, with just a key and a value. The per-unit form has
  // four arguments (format, unit, key, value), so the size test keeps only those calls.
  for (const auto& e : Sdk::MediationStandIn::Journal())
    if (e.call != "SetExtraParameter" || e.args.size() == 4) tail.push_back(e.call);
  const std::vector<std::string> once = {"SetLocalExtraParameter", "SetExtraParameter", "LoadAd"};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  // The start's calls come first; then, per load, the bid, the retries switch, the load.
  ASSERT_GE(tail.size(), twice.size());
  // Compares the last six names. The size check above keeps the iterator from moving before the
  // beginning, and the cast makes the offset signed before it is subtracted.
  EXPECT_EQ(std::vector<std::string>(tail.end() - static_cast<long>(twice.size()), tail.end()), twice);
  const auto journal = Sdk::MediationStandIn::Journal();
  // The last entry is the second LoadAd, and inPlace lists the parameters that were set at that
  // moment.
  EXPECT_EQ(journal.back().inPlace, (std::vector<std::string>{"disable_auto_retries=true", "bid=#9"}));
  EXPECT_EQ(external->Names(), (std::vector<std::string>{"load_started", "load_succeeded", "load_started", "load_succeeded"}));
}

TEST_F(FullScreenProviderTest, LoadOutcomesThroughAWaterfall) {
  struct Case {
    const char* name;
    std::vector<LoadOutcome> rv1, rv2;
    std::optional<std::string> loaded;  // the unit the waterfall ends with; none: no ad
    bool ends;                          // within the frames run
    std::vector<std::string> events;
  } cases[] = {
      {"fill", {LoadOutcome::Fill()}, {}, "rv-1", true, {"Loaded:rv-1/"}},
      {"no fill, then fill", {LoadOutcome::NoFill()}, {LoadOutcome::Fill()}, "rv-2", true, {"LoadFailed:rv-1/", "Loaded:rv-2/"}},
      {"throw on call", {LoadOutcome::ThrowOnCall()}, {LoadOutcome::Fill()}, "rv-2", true,
       {"LoadFailed:rv-1/", "Loaded:rv-2/"}},
      {"late fill", {LoadOutcome::Fill().After(1.5)}, {}, "rv-1", true, {"Loaded:rv-1/"}},
      {"hang", {LoadOutcome::Hang()}, {}, std::nullopt, false, {}},
  };
  // The hanging case has to stay last: its load of rv-1 is still open when the loop moves on, so a
  // case after it would begin with that load pending.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    monitor->consumed.clear();
    engine::Console::Clear();
    Sdk::MediationStandIn::ScriptLoads(Sdk::AdFormat::Rewarded, "rv-1", c.rv1);
    Sdk::MediationStandIn::ScriptLoads(Sdk::AdFormat::Rewarded, "rv-2", c.rv2);
    Zephyr::Sdk::Ads::AdWaterfall<Zephyr::Sdk::Ads::RewardedWaterfallConfig> waterfall(
        [this](const std::string& unit) { return Load(unit); },
        service->GetHandle<Zephyr::Sdk::Ads::RewardedWaterfallConfig>(),
        Zephyr::Sdk::Logging::LoggerFactory::Create("Test.Waterfall"));
    auto run = waterfall.LoadAd({});
    // 300 frames of 0.01 s are about 3 s of world time: enough for the delayed fill, and a bound
    // for the load that never ends.
    RunUntilDone(run, 300);
    ASSERT_EQ(run.IsCompleted(), c.ends);
    // The events also give the count checked below. Each entry except Loaded is one failure, so
    // "no fill, then fill" has two events and expects one consumed unit.
    EXPECT_EQ(events, c.events);
    if (!c.ends) continue;
    const auto result = run.Result();
    EXPECT_EQ(result ? std::optional<std::string>(result->AdUnitId) : std::nullopt, c.loaded);
    // Every failed unit was reported consumed.
    EXPECT_EQ(monitor->consumed.size(), c.events.size() - (c.loaded ? 1 : 0));
    // A throw gives the same events as a plain no fill, so the log line is what tells the two
    // apart. The console was cleared for this case, so an older entry cannot match.
    if (std::string(c.name) == "throw on call") {
      EXPECT_TRUE(LoggedAnywhere("Exception while loading a rewarded ad."));
    }
  }
}

TEST_F(FullScreenProviderTest, AFillTheMonitorRejectsIsAFailedLoad) {
  // The SDK does fill this load. The monitor's refusal makes the result false, raises LoadFailed
  // in place of Loaded and reports the unit consumed once.
  monitor->acceptLoads = false;
  auto load = Load("rv-1");
  RunUntilDone(load);
  EXPECT_FALSE(load.Result());
  EXPECT_EQ(events, (std::vector<std::string>{"LoadFailed:rv-1/"}));
  EXPECT_EQ(monitor->consumed, (std::vector<std::string>{"rv-1"}));
}

TEST_F(FullScreenProviderTest, ShowSequencesBecomeProviderEventsInTheOrderTheyCome) {
  struct Case {
    const char* name;
    std::vector<ShowStep> steps;
    std::vector<std::string> events;
    // Whether the prefs key is still there after the frames. Only the show that got neither Failed
    // nor Hidden leaves it behind.
    bool recordLeft;
  } cases[] = {
      {"in order", {ShowStep::Display(), ShowStep::Click(), ShowStep::Rewarded("gems", 5), ShowStep::Hidden()},
       {"Shown:rv-1/shop", "Clicked:rv-1/shop", "Reward:rv-1/gemsx5@shop", "Hidden:rv-1/shop"}, false},
      {"reward after hidden", {ShowStep::Display(), ShowStep::Hidden(), ShowStep::Rewarded("gems", 5)},
       {"Shown:rv-1/shop", "Hidden:rv-1/shop", "Reward:rv-1/gemsx5@shop"}, false},
      {"failed", {ShowStep::Failed()}, {"ShowFailed:rv-1/shop"}, false},
      {"double end", {ShowStep::Display(), ShowStep::Failed(), ShowStep::Hidden()},
       {"Shown:rv-1/shop", "ShowFailed:rv-1/shop", "Hidden:rv-1/shop"}, false},
      {"no end yet", {ShowStep::Display()}, {"Shown:rv-1/shop"}, true},
  };
  // Steps after the end still count: a reward after Hidden carries the placement shop, and a
  // Hidden after Failed is still raised. The provider therefore has to keep a show's placement
  // beyond its first end event.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each show uses up the fill, so each case loads again.
    auto load = Load("rv-1");
    RunUntilDone(load);
    ASSERT_TRUE(load.Result());
    ASSERT_TRUE(provider->CanShowAd("rv-1"));
    events.clear();
    Sdk::MediationStandIn::ScriptShow(Sdk::AdFormat::Rewarded, "rv-1", c.steps);
    provider->ShowAd("rv-1", "shop");
    // Checked before a frame has run, so it is ShowAd itself, not a later callback, that ends the
    // ready state.
    EXPECT_FALSE(provider->CanShowAd("rv-1"));  // ready from a fill until the show
    World().Frames(2, 0.01);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(engine::Prefs::HasKey("com.zephyrgames.analytics.app_killed_key"), c.recordLeft);
    // Prefs outlive a pass of the loop; without the delete, a record left by one case would decide
    // the next.
    engine::Prefs::DeleteKey("com.zephyrgames.analytics.app_killed_key");
  }
  const auto calls = Sdk::MediationStandIn::Calls();
  // The fourth argument is the custom data from RecordingAnalytics, which builds "fs:rv-1/shop"
  // from the unit and the placement.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ShowAd(rewarded,rv-1,shop,fs:rv-1/shop)"), calls.end());
}

TEST_F(FullScreenProviderTest, AShowTheMonitorRefusesFailsAtOnceWithoutReachingTheSdk) {
  monitor->allowShows = false;
  auto load = Load("rv-1");
  RunUntilDone(load);
  events.clear();
  provider->ShowAd("rv-1", "shop");
  // No frame runs between the call and this check, so the failure has to be raised inside ShowAd.
  EXPECT_EQ(events, (std::vector<std::string>{"ShowFailed:rv-1/shop"}));
  EXPECT_EQ(monitor->consumed, (std::vector<std::string>{"rv-1"}));
  for (const auto& c : CallNames()) EXPECT_NE(c, "ShowAd");
}

TEST_F(FullScreenProviderTest, RevenueOfMinusOneIsUnknown) {
  // Values very close to -1 count as unknown and become 0 with "error". -0.99995 is 0.00005 away
  // and is caught; -0.9998 is 0.0002 away and passes unchanged as "exact", negative as it is.
  const std::pair<double, std::pair<double, const char*>> cases[] = {
      {-1.0, {0.0, "error"}}, {-0.99995, {0.0, "error"}}, {-0.9998, {-0.9998, "exact"}}, {0.25, {0.25, "exact"}}};
  auto load = Load("rv-1");
  RunUntilDone(load);
  for (const auto& [paid, expected] : cases) {
    revenue.clear();
    Sdk::MediationStandIn::EmitRevenue(Sdk::AdFormat::Rewarded, "rv-1", paid);
    World().Frames(1, 0.01);
    // A fatal check, because the lines below index the first element.
    ASSERT_EQ(revenue.size(), 1u);
    EXPECT_DOUBLE_EQ(revenue[0].Revenue, expected.first);
    EXPECT_EQ(revenue[0].RevenuePrecision, expected.second);
    EXPECT_EQ(revenue[0].Currency, "USD");
    EXPECT_EQ(revenue[0].AdUnitIdentifier, "rv-1");
    EXPECT_EQ(revenue[0].NetworkName, "TestNetwork");
  }
}

TEST_F(FullScreenProviderTest, AThrowingSubscriberIsLoggedAndTheOthersAreUnharmed) {
  auto load = Load("rv-1");
  RunUntilDone(load);
  provider->AdRewardEarned().Subscribe([](const AdInfoPtr&, const AdRewardPtr&) { throw std::runtime_error("game bug"); });
  engine::Console::Clear();
  events.clear();
  provider->ShowAd("rv-1", "shop");
  World().Frames(2, 0.01);
  EXPECT_TRUE(LoggedAnywhere("game bug"));
  // Hidden follows the reward, so its arrival shows that the exception did not stop the rest of
  // the show.
  EXPECT_EQ(events.back(), "Hidden:rv-1/shop");
}

}  // namespace
