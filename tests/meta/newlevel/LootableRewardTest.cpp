/*
 * Checks that a list of rewards authored on a template component arrives unchanged in a component
 * instantiated from it. RewardHolder carries the list, the test fills it on the template, and
 * every expectation reads the copy.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "meta/newlevel/LootableReward.h"
#include "tests/support/EngineTest.h"
#include "world/looting/LootableDefinition.h"

namespace newlevel_test {

using Modules::NewLevelUI::LootableReward;
using World::Looting::LootableDefinition;
using World::Looting::LootEntry;

// A holder of one reward per level, as the level-up reward component has.
class RewardHolder : public engine::Component {
  BRIO_COMPONENT(RewardHolder, engine::Component)

 public:
  std::vector<LootableReward> moneyRewards;
  BRIO_FIELDS(moneyRewards)
};

namespace {

using LootableRewardTest = brio::testing::EngineTest;

TEST_F(LootableRewardTest, AuthoredRewardsSurviveInstantiationWithTheirEntriesInOrder) {
  auto* coins = World().CreateAsset<LootableDefinition>("Coins", [](LootableDefinition& d) { d.guid = "c"; });
  auto* gems = World().CreateAsset<LootableDefinition>("Gems", [](LootableDefinition& d) { d.guid = "g"; });
  auto* t = World().CreateTemplate("Rewards");
  t->AddComponent<RewardHolder>([&](RewardHolder& h) {
    // Two unequal entries make a swap visible, and the second reward is left empty on purpose.
    // Rewards are looked up by position, so an empty one must keep its slot instead of being
    // dropped, or later levels would pay the wrong reward.
    h.moneyRewards = {LootableReward{{{coins, 100}, {gems, 2}}}, LootableReward{}};
  });
  auto* copy = engine::InstantiateComponent(t->GetComponent<RewardHolder>(), nullptr);
  ASSERT_EQ(copy->moneyRewards.size(), 2u);
  const auto first = copy->moneyRewards[0].Entries();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0], LootEntry(coins, 100));
  EXPECT_EQ(first[1], LootEntry(gems, 2));
  EXPECT_TRUE(copy->moneyRewards[1].Empty());
  EXPECT_TRUE(copy->moneyRewards[1].Entries().empty());
}

}  // namespace
}  // namespace newlevel_test
