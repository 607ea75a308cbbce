/*
 * Checks how a table turns a node's level into one of its records, and how a building passes the
 * node's observables on to views. The level serves as an index that is clamped to the table, so a
 * locked node or one beyond the last record still reads something. The building answers lookups by
 * name with the node's own observables, so listeners added through it hear the node directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/progression/ProgressionBuilding.h"
#include "core/progression/ProgressionNode.h"
#include "core/progression/ProgressionTable.h"
#include "core/utils/IntRange.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace progression_test {

// A record of class type for the empty-table test. The defaulted comparison lets the result be
// checked as a whole.
struct ConverterLevel {
  float duration = 0;
  float capacityMultiplier = 0;
  bool operator==(const ConverterLevel&) const = default;
};

// Gives the tests a concrete component to add. The lookups it answers are inherited.
class Building : public Core::Progression::ProgressionBuilding {
  BRIO_COMPONENT(Building, Core::Progression::ProgressionBuilding)
};

}  // namespace progression_test

namespace {

using Core::Progression::ProgressionNode;
using Core::Progression::ProgressionTable;

class ProgressionTableTest : public brio::testing::EngineTest {
 protected:
  ProgressionNode* Node(const char* guid) {
    return World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& n) { n.guid = guid; });
  }
};

TEST_F(ProgressionTableTest, LevelClampsTheNodeLevelToTheRecords) {
  auto* parent = Node("p");
  auto* node = World().CreateAsset<ProgressionNode>("n", [&](ProgressionNode& n) {
    n.guid = "n";
    n.parent = parent;
  });
  ProgressionTable<int> table{node, {10, 20, 30}};
  // The index -1 is raised to 0, giving the first record.
  EXPECT_EQ(table.Level(), 10);  // locked: -1
  parent->Upgrade();
  struct Case {
    int level;
    int record;
  };
  for (const auto& c : {Case{0, 10}, Case{1, 20}, Case{2, 30}, Case{3, 30}, Case{100, 30}}) {
    // Sets the level directly so that a case can jump to any value: 1 picks the second record, and
    // 3 or 100 falls back to the last, 30.
    node->Progress.SetValue(c.level);
    EXPECT_EQ(table.Level(), c.record) << c.level;
  }
  // Addresses are compared because the table must pass on the node's own objects. A copy would not
  // hear later changes.
  EXPECT_EQ(&table.NodeLevel(), &node->Progress);
  EXPECT_EQ(&table.NodeUpgraded(), &node->OnProgress);
  EXPECT_EQ(table.Levels().size(), 3u);
}

TEST_F(ProgressionTableTest, EmptyTablesReadTheTypesDefault) {
  auto* node = Node("n");
  node->Progress.SetValue(4);
  // Without records there is no index to clamp to, so the result is a value-initialised record: 0,
  // a null pointer, or a struct of zeros.
  EXPECT_EQ((ProgressionTable<int>{node, {}}.Level()), 0);
  EXPECT_EQ((ProgressionTable<std::shared_ptr<Core::Utils::IntRange>>{node, {}}.Level()), nullptr);
  EXPECT_EQ((ProgressionTable<progression_test::ConverterLevel>{node, {}}.Level()),
            (progression_test::ConverterLevel{0, 0}));
}

TEST_F(ProgressionTableTest, BuildingExposesTheNodeLevelAtOnceAndItsUpgradeAtTheNextTick) {
  auto* node = Node("b");
  auto* obj = World().CreateObject("cashbox");
  auto& building = obj->AddComponent<progression_test::Building>([&](progression_test::Building& b) { b.node = node; });
  auto* level = building.GetData<int>("NodeLevel");
  auto* upgraded = building.GetCommand("NodeUpgraded");
  ASSERT_EQ(level, &node->Progress);
  ASSERT_EQ(upgraded, &node->OnProgress);
  World().Frame();

  std::vector<int> shown;
  int fired = 0;
  // Adding the listener reports the current level 0 straight away. The upgrade then adds 1 within
  // the same call, while the command waits for the next frame.
  level->AddListener(Core::MVVM::Listener<int>([&](int v) { shown.push_back(v); }));
  upgraded->AddListener(Core::MVVM::Listener<>([&] { ++fired; }));
  node->Upgrade();
  EXPECT_EQ(shown, (std::vector<int>{0, 1}));
  EXPECT_EQ(fired, 0);
  World().Frame();
  EXPECT_EQ(fired, 1);

  // A copy (as Instantiate makes) finds its own node.
  auto* copy = World().Instantiate(obj);
  EXPECT_EQ(copy->GetComponent<progression_test::Building>()->GetData<int>("NodeLevel"), &node->Progress);

  // With no node set, the name is still known but its getter yields null, so the lookup fails
  // without a warning.
  auto& unset = World().CreateObject("unset")->AddComponent<progression_test::Building>();
  EXPECT_EQ(unset.GetData<int>("NodeLevel"), nullptr);
  EXPECT_EQ(engine::Console::Count(engine::LogType::Warning), 0u);
}

}  // namespace
