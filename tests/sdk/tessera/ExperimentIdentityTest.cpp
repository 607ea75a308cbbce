// The store filled from experiment configurations, the experiment identity and
// the parameter bindings to configs.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/Application.h"
#include "engine/Console.h"
#include "sdk/config/ConfigInfo.h"
#include "sdk/config/ConfigurationTypes.h"
#include "sdk/core/foundation/ApplicationInfo.h"
#include "sdk/tessera/Config.h"
#include "sdk/tessera/DynamicVariable.h"
#include "sdk/tessera/ForklinePatchSource.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace ZephyrGames::Tessera;
using Zephyr::Sdk::Forkline::ForklineService;
using Json = nlohmann::ordered_json;

// Each test gets the fresh world and temporary folders of EngineTest. Start puts a response into
// the cache file and runs Config::Initialize over it, so no test needs a network.
class ExperimentIdentityTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    // The base SetUp comes first because it resets the application's facts and folders; Refresh
    // must run after that reset, not on what the previous test left.
    EngineTest::SetUp();
    Zephyr::Sdk::Foundation::ApplicationInfo::Refresh();
  }
  // A response as the service would apply it after a fetch (no host: offline).
  void Start(const std::string& hash, const std::string& config, const std::string& variants = "[]") {
    // The path is built from PersistentDataPath at the time of the call, so it follows the folders
    // the base SetUp has chosen for this test.
    const auto dir = engine::Application::PersistentDataPath() / "Zephyr" / "forkline";
    std::filesystem::create_directories(dir);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before Initialize runs. The config and variants go in as raw JSON and must be valid as
    // written, while hash is put between quotes without escaping.
    std::ofstream(dir / "remote-config-cache.json")
        << R"({"VariantIds":)" << variants << R"(,"SegmentNames":["s"],"SegmentBitArray":"1","SegmentationEventPredicates":[],)"
        << R"("ConfigHash":")" << hash << R"(","Config":)" << config << "}";
    // Initialize finishes over world frames, so the loop below has to drive them; waiting without
    // calling Frame would make no progress.
    auto init = Config::Initialize();
    while (!init.IsCompleted()) World().Frame(0.02);
  }
};

// The handlers note the state they see while being called, so the log checks both the order of the
// events and what is already visible at each one.
TEST_F(ExperimentIdentityTest, AConfigurationFillsTheStoreThenRaisesConfigUpdated) {
  std::vector<std::string> seen;
  Config::ConfigUpdated().Subscribe([&] { seen.push_back("updated:" + std::to_string(Config::DvrDatabase().Ints.Count())); });
  Config::SegmentationIdentifiers().IdentifiersChanged.Subscribe([&] {
    // An unset optional is logged as "-", which tells a missing id from one that has arrived.
    seen.push_back(std::string("ids:") + Config::SegmentationIdentifiers().ConfigHash.value_or("-") + ":" +
                   Config::SegmentationIdentifiers().PlayerSegmentsId.value_or("-"));
  });
  // Before a start there is no identity at all; this differs from the "[]" expected further down,
  // which is a present but empty variant list.
  EXPECT_FALSE(Config::FORKLINE_ID().Value().has_value());
  // The entries cover one kind of JSON value each: integer, fraction, text, boolean, array and
  // null. I_LEVEL is looked up below as "level", so the test expects the I_ prefix to be dropped
  // and case to be ignored.
  Start("h1", R"({"I_LEVEL":3,"ratio":0.5,"name":"x","on":true,"list":[1,2],"gone":null})");

  EXPECT_TRUE(Config::Initialized());
  // The hash h1 is announced first, with no segments id yet. ConfigUpdated follows when the one
  // integer is already in the store, and the ids are raised again once the segments id is "1", the
  // SegmentBitArray of the response.
  EXPECT_EQ(seen, (std::vector<std::string>{"ids:h1:-", "updated:1", "ids:h1:1"}));
  auto& db = Config::DvrDatabase();
  DvrCollection<int>::Cell level;
  // This is an ASSERT because the next line dereferences the cell, which is only filled when the
  // lookup succeeds.
  ASSERT_TRUE(db.Ints.TryGet("level", level));
  EXPECT_EQ(level->Value(), 3);
  EXPECT_EQ(db.Strings.Count(), 2);  // "name" and the list as indented text
  // The null entry is expected to leave a warning, and the entries around it still reach the
  // store.
  EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Warning, "Cannot recognize standard type Null"));
  EXPECT_EQ(Config::FORKLINE_ID().Value(), std::optional<std::string>("[]"));  // an empty variant list
  EXPECT_EQ(Config::LastConfigHash(), "h1");
  EXPECT_EQ(DynamicVariable<int>::Get("level", 0), 3);  // kept under the upper-cased name
}

TEST_F(ExperimentIdentityTest, WithoutAutomaticApplyOnlyTheEventIsRaised) {
  int updated = 0;
  Config::ConfigUpdated().Subscribe([&] { ++updated; });
  // The switch has to be off before Start, since the configuration would otherwise be applied
  // during initialization.
  Config::SetAutomaticallyApplyConfigUpdates(false);
  Start("h1", R"({"COUNT":7})", R"(["a","b"])");
  EXPECT_EQ(updated, 1);
  DvrCollection<int>::Cell cell;
  // The event has been raised once, yet neither the store nor the config hash has changed: the
  // configuration is held back until ApplyPendingConfigUpdates.
  EXPECT_FALSE(Config::DvrDatabase().Ints.TryGet("COUNT", cell));
  EXPECT_FALSE(Config::SegmentationIdentifiers().ConfigHash.has_value());
  EXPECT_EQ(Config::FORKLINE_ID().Value(), std::optional<std::string>(R"(["a","b"])"));  // identity still follows
  EXPECT_EQ(*Config::VariantIds().Value(), (std::vector<std::string>{"a", "b"}));

  // Applying by hand moves the held configuration into the store, so the lookup that failed above
  // now finds COUNT with 7.
  Config::ApplyPendingConfigUpdates();
  ASSERT_TRUE(Config::DvrDatabase().Ints.TryGet("COUNT", cell));
  EXPECT_EQ(cell->Value(), 7);
}

// Start is not called here, so the reads happen in play mode without an initialized Config. Get
// must return the caller's default 1 and not the 5 set before, and TryGet must report false.
TEST_F(ExperimentIdentityTest, DynamicVariablesWarnWhenReadBeforeTheStart) {
  DynamicVariable<int>::Set("x", 5);
  engine::Application::SetPlaying(true);
  EXPECT_EQ(DynamicVariable<int>::Get("x", 1), 1);
  int v = 0;
  EXPECT_FALSE(DynamicVariable<int>::TryGet("x", v));
  EXPECT_TRUE(engine::Console::ContainsSubstring(
      engine::LogType::Warning, "You're trying to access x Forkline value before Forkline is initialised."));
}

using Zephyr::Sdk::TesseraConfiguration::BindingsRegistry;
using Zephyr::Sdk::TesseraConfiguration::ConfigBinding;

TEST_F(ExperimentIdentityTest, BindingsRegistryOrdersAndChecksBindings) {
  // Three of the seven bindings are malformed: an empty parameter name, an empty config id and a
  // path with an empty segment. SAME repeats the config and path of WHOLE, which leaves three to
  // keep.
  const std::vector<ConfigBinding> bindings = {
      {"DEEP", "sdk-ad-policies", "Interstitial.Cooldown.Seconds"},
      {"WHOLE", "sdk-ad-policies", "Interstitial"},
      {"SAME", "sdk-ad-policies", "Interstitial"},
      {"", "sdk-ad-policies", "Banner"},
      {"NO_ID", "", "Banner"},
      {"BAD_PATH", "sdk-ad-policies", "a..b"},
      {"OTHER", "sdk-logger", "Interstitial.Cooldown"},
  };
  BindingsRegistry registry(bindings);
  std::vector<std::string> names;
  for (const auto& b : registry.SortedBindings()) names.push_back(b.ForklineVariableName);
  // The expected order goes from the shortest path to the longest, with one, two and three
  // segments, although DEEP was listed first. A binding to a whole property thus precedes one to a
  // part of it.
  EXPECT_EQ(names, (std::vector<std::string>{"WHOLE", "OTHER", "DEEP"}));
  // Of two bindings to the same property the one listed first stays, so WHOLE survives and SAME is
  // dropped.
  EXPECT_TRUE(engine::Console::Contains(
      engine::LogType::Warning,
      "Forkline parameter 'WHOLE' and 'SAME' are bound to the same config property 'sdk-ad-policies.Interstitial'. "
      "The binding 'SAME' will be ignored."));
  // An overlap only warns: both WHOLE and DEEP remain in the sorted list.
  EXPECT_TRUE(engine::Console::Contains(
      engine::LogType::Warning,
      "Inconsistent property binding detected. Forkline parameter 'WHOLE' and 'DEEP' modify overlapping config "
      "properties:\n'Interstitial' and\n'Interstitial.Cooldown.Seconds'."));
  // Exactly two warnings mean that the three malformed bindings are dropped without one, and that
  // OTHER does not overlap with WHOLE or DEEP, because its config id differs.
  EXPECT_EQ(engine::Console::Count(engine::LogType::Warning), 2u);
}

TEST_F(ExperimentIdentityTest, TheForklineConfigsCarryTheirMarks) {
  using Zephyr::Sdk::Configuration::ConfigInfo;
  namespace TC = Zephyr::Sdk::TesseraConfiguration;
  // The types are registered before RequireConfigType asks for them, so the test does not depend
  // on another one having done so.
  TC::RegisterTesseraConfigurationTypes();
  const auto& forkline = ConfigInfo::GetConfigAttribute(&ConfigInfo::RequireConfigType<TC::ForklineConfig>());
  EXPECT_EQ(forkline.Id, "sdk-forkline");
  EXPECT_EQ(forkline.ProjectSettingsTabPath, "ZEPHYR/Forkline/Patch Source");
  EXPECT_TRUE(forkline.CanCreateManually);
  const auto& bindings = ConfigInfo::GetConfigAttribute(&ConfigInfo::RequireConfigType<TC::ForklineBindingsConfig>());
  EXPECT_EQ(bindings.Id, "sdk-forkline-bindings");
  EXPECT_TRUE(bindings.IsReadOnly);
  EXPECT_FALSE(bindings.CanCreateManually);
}

TEST_F(ExperimentIdentityTest, StartDataFillsTheStoreAtOnceAndInitializeGoesOnFromIt) {
  const auto dir = engine::Application::PersistentDataPath() / "Zephyr" / "forkline";
  std::filesystem::create_directories(dir);
  // This response has no segment fields, so start data must also be accepted without them.
  std::ofstream(dir / "remote-config-cache.json") << R"({"VariantIds":["v7"],"ConfigHash":"h7","Config":{"BANNER_DELAY":7}})";
  int updates = 0;
  Config::ConfigUpdated().Subscribe([&] { ++updates; });

  Config::ApplyStartData();  // no frame, no network
  DvrCollection<int>::Cell cell;
  ASSERT_TRUE(Config::DvrDatabase().Ints.TryGet("BANNER_DELAY", cell));
  EXPECT_EQ(cell->Value(), 7);
  EXPECT_EQ(Config::LastConfigHash(), "h7");
  EXPECT_EQ(Config::FORKLINE_ID().Value(), R"(["v7"])");
  EXPECT_EQ(updates, 1);

  // With the file gone, Initialize can keep h7 and the value 7 only by going on from the data
  // already applied.
  std::filesystem::remove(dir / "remote-config-cache.json");  // not read again
  auto init = Config::Initialize();
  while (!init.IsCompleted()) World().Frame(0.02);
  EXPECT_TRUE(Config::Initialized());
  EXPECT_EQ(Config::LastConfigHash(), "h7");
  EXPECT_EQ(cell->Value(), 7);
  // The count stays at 1: Initialize must not announce the same configuration a second time.
  EXPECT_EQ(updates, 1);
}

TEST_F(ExperimentIdentityTest, APatchGuidIsMadeOnlyWhenTheHashChanges) {
  Zephyr::Sdk::TesseraConfiguration::ForklinePatchSource source;
  EXPECT_EQ(source.DefaultPatchPriority(), 10);
  EXPECT_TRUE(source.PatchGuid().IsEmpty());
  // The hash is set directly and OnConfigUpdated is called by hand, so the source is tested
  // without starting Config. The guid is empty at first, made for h1, kept for a second h1 and
  // replaced for h2.
  Config::SegmentationIdentifiers().ConfigHash = "h1";
  source.OnConfigUpdated();
  const auto first = source.PatchGuid();
  EXPECT_FALSE(first.IsEmpty());
  source.OnConfigUpdated();  // same hash: no new patch
  EXPECT_EQ(source.PatchGuid(), first);
  Config::SegmentationIdentifiers().ConfigHash = "h2";
  source.OnConfigUpdated();
  EXPECT_NE(source.PatchGuid(), first);
}

}  // namespace
