/*
 * Checks how a venue picks its money from its prestige level and how the map model registers
 * itself for others to find. The first part needs only assets: a venue with a list of income
 * entries and a prestige node that selects one of them. The second creates and destroys map
 * components and asks the shared container which one it holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "meta/levelsmap/CafeData.h"
#include "meta/levelsmap/LevelMapPartModel.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "tests/support/EngineTest.h"
#include "world/looting/LootableDefinition.h"

namespace {

using Core::Progression::ProgressionNode;
using Modules::LevelsMap::CafeData;
using Modules::LevelsMap::LevelMapPartModel;
using Modules::LevelsMap::LevelsMapModel;
using World::Looting::LootableDefinition;

class LevelsMapTest : public brio::testing::EngineTest {
 protected:
  LootableDefinition* Money(const std::string& name) {
    return World().CreateAsset<LootableDefinition>(name, [&](LootableDefinition& d) {
      d.guid = name;
      d.iconLabel = name;
    });
  }
  ProgressionNode* Prestige(int level) {
    auto* n = World().CreateAsset<ProgressionNode>("Prestige", [](ProgressionNode& p) { p.guid = "prestige"; });
    // A negative level skips SetProgress, and the venue then treats the node as locked.
    if (level >= 0) n->SetProgress(level);
    return n;
  }
};

TEST_F(LevelsMapTest, TheVenuesMoneyIsTheEntryOfItsPrestigeLevelClamped) {
  auto* bronze = Money("bronze");
  auto* silver = Money("silver");
  struct Case {
    int prestige;  // -1: locked
    const char* expected;
  };
  // The entry index is the level less one, kept within the list. With two entries, -1, 0 and 1 all
  // give entry 0, level 2 gives entry 1, and 7 would give 6 but is held at 1.
  const std::vector<Case> cases = {{-1, "bronze"}, {0, "bronze"}, {1, "bronze"}, {2, "silver"}, {7, "silver"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prestige);
    RestartWorld();
    // The restart ends the world that held the earlier assets, so both are created again before
    // the venue refers to them.
    bronze = Money("bronze");
    silver = Money("silver");
    auto* cafe = World().CreateAsset<CafeData>("Cafe", [&](CafeData& d) {
      d._prestigeNode = Prestige(c.prestige);
      d._passiveIncomeLevels = {{bronze, 1.f, 10, 1}, {silver, 2.f, 20, 2}};
    });
    ASSERT_NE(cafe->GetCurrencyDefinition(), nullptr);
    EXPECT_EQ(cafe->GetCurrencyDefinition()->guid, c.expected);
  }
  // Prestige 3 reads entry 1 as current and entry 1 as previous; no entries answer none.
  auto* cafe = World().CreateAsset<CafeData>("Cafe3", [&](CafeData& d) {
    d._prestigeNode = Prestige(3);
    d._passiveIncomeLevels = {{bronze, 1.f, 10, 1}, {silver, 2.f, 20, 2}};
  });
  // The previous level is 2, which is entry 1 with capacity 20; the current level 3 is held at
  // that same entry.
  EXPECT_EQ(cafe->GetPreviousPassiveIncomeData().capacity, 20);
  auto* empty = World().CreateAsset<CafeData>("Empty", [](CafeData&) {});
  EXPECT_EQ(empty->GetCurrencyDefinition(), nullptr);
}

TEST_F(LevelsMapTest, TheMapIsRegisteredWhileItLivesAndANewerOneOutlivesAnOlderOne) {
  // With no map alive the container throws instead of returning null, so callers must not ask
  // before a map exists.
  EXPECT_THROW(LevelsMapModel::Container().Resolve(), std::exception);
  auto* first = World().CreateObject("Map");
  auto& older = first->AddComponent<LevelsMapModel>();
  EXPECT_EQ(LevelsMapModel::Container().Resolve(), &older);

  auto& newer = World().CreateObject("Map2")->AddComponent<LevelsMapModel>();
  // The older map leaves after the newer one has registered, and its removal must not take the
  // newer entry with it.
  World().Destroy(first);
  World().Frames(1);
  EXPECT_EQ(LevelsMapModel::Container().Resolve(), &newer);

  auto* cafe = World().CreateAsset<CafeData>("Cafe", [](CafeData& d) { d._name = "Harbour"; });
  auto& part = World().CreateObject("Spot")->AddComponent<LevelMapPartModel>(
      [&](LevelMapPartModel& p) { p._cafeData = cafe; });
  newer.CurrentLevelPart.SetValue(&part);
  EXPECT_EQ(LevelsMapModel::Container().Resolve()->CurrentLevelPart.Value()->CafeData()->Name(), "Harbour");
}

}  // namespace
