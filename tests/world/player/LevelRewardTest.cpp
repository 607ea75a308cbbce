/*
 * These tests raise a level node with SetProgress, run frames of fixed length and read the
 * balances from an inventory. A reward component watches the node through the player and credits
 * the matching table entry after a short wait in game time. The tests therefore look at balances
 * both before and after that wait. The helpers read the fixture's current pointers, so kinds,
 * level and player must be set before a reward is built from them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "meta/newlevel/LootableReward.h"
#include "tests/support/EngineTest.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ServiceInventory.h"
#include "world/player/ModelPlayer.h"
#include "world/player/PlayerMoneyRewardOnLevelUp.h"

namespace {

using Core::Progression::ProgressionNode;
using Modules::NewLevelUI::LootableReward;
using ::World::Looting::LootableDefinition;
using ::World::Looting::LootEntry;
using ::World::Looting::ModelLootable;
using ::World::Looting::ServiceInventory;
using ::World::Player::ModelPlayer;
using ::World::Player::PlayerMoneyRewardOnLevelUp;

// The frame counts below are tuned to this step: 11 frames are about 0.18 s and 14 about 0.23 s,
// on either side of the wait.
constexpr double kDt = 1.0 / 60.0;

class LevelRewardTest : public brio::testing::EngineTest {
 protected:
  // The level is created before the player, since Player() copies the level pointer into the
  // model.
  void SetUp() override {
    EngineTest::SetUp();
    coins = Kind("Coins", "c01");
    gems = Kind("Gems", "g02");
    level = World().CreateAsset<ProgressionNode>("player_level", [](ProgressionNode& n) { n.guid = "player_level"; });
    player = Player("Player");
  }

  // Only what the reward reads of the player: its level node and its transform.
  ModelPlayer* Player(const std::string& name) {
    auto* p = World().CreateObject(name);
    // The object is made inactive before ModelPlayer is added, so the component is never added to
    // an active object.
    p->SetActive(false);
    return &p->AddComponent<ModelPlayer>([&](ModelPlayer& m) { m.nodePlayerLevel = level; });
  }

  LootableDefinition* Kind(const std::string& name, const std::string& guid) {
    auto* t = World().CreateTemplate(name + "Item");
    auto* item = &t->AddComponent<ModelLootable>();
    return World().CreateAsset<LootableDefinition>(name, [&](LootableDefinition& d) {
      d.guid = guid;
      d.template_ = item;
    });
  }

  ServiceInventory* Inventory() { return &World().CreateObject("Inventory")->AddComponent<ServiceInventory>(); }

  PlayerMoneyRewardOnLevelUp* Reward(std::vector<LootableReward> rewards) {
    return &World().CreateObject("LevelReward")->AddComponent<PlayerMoneyRewardOnLevelUp>(
        [&](PlayerMoneyRewardOnLevelUp& r) {
          // The list is moved out of the argument, so the callback can fill one component and no
          // more.
          r._moneyRewards = std::move(rewards);
          // Takes the fixture's player at the time of the call, so a test that swaps players must
          // do so before calling Reward.
          r._modelPlayer = player;
        });
  }

  // Coins by level: 10, 20 (and 5 gems), 40.
  std::vector<LootableReward> Table() const {
    // Built from the current coins and gems, so a table made before those pointers change still
    // names the old kinds.
    return {LootableReward{{LootEntry(coins, 10)}}, LootableReward{{LootEntry(coins, 20), LootEntry(gems, 5)}},
            LootableReward{{LootEntry(coins, 40)}}};
  }

  void Frames(int n) { World().Frames(n, kDt); }

  LootableDefinition* coins = nullptr;
  LootableDefinition* gems = nullptr;
  ProgressionNode* level = nullptr;
  ModelPlayer* player = nullptr;
};

// Level n takes entry n - 1, held to the last one: level 7 gives the third entry, 40 coins. A jump
// to 3 pays 40 and not 10 + 20 + 40, whereas stepping through 1, 2 and 3 pays all 70 coins and the
// 5 gems of level 2.
TEST_F(LevelRewardTest, EachChangeGrantsTheRewardOfTheLevelItReached) {
  struct Case {
    const char* name;
    std::vector<int> levels;  // one change per frame, all within 0.2 s
    int coins, gems;
  };
  auto* inventory = Inventory();
  int round = 0;
  for (const Case& k : {Case{"first level", {1}, 10, 0}, Case{"a jump grants the level reached", {3}, 40, 0},
                        Case{"beyond the table the last entry", {7}, 40, 0},
                        Case{"two quick changes, two rewards", {1, 2}, 30, 5},
                        Case{"three quick changes", {1, 2, 3}, 70, 5}}) {
    SCOPED_TRACE(k.name);
    // Fresh kinds, node and player for each case; the inventory stays.
    const std::string n = std::to_string(++round);
    // Rewards from earlier rounds are still in the world, but they watch their own level nodes and
    // pay other kinds, so they cannot disturb this round's balances.
    coins = Kind("Coins" + n, "c" + n);
    gems = Kind("Gems" + n, "g" + n);
    level = World().CreateAsset<ProgressionNode>("level" + n, [&](ProgressionNode& node) { node.guid = "level" + n; });
    player = Player("Player" + n);
    Reward(Table());
    for (int l : k.levels) {
      level->SetProgress(l);
      // One frame per change keeps the changes apart, and three of them take 0.05 s, well short of
      // the wait.
      Frames(1);
    }
    EXPECT_EQ(inventory->GetAmount(coins), 0) << "credited before the wait";
    // The last change has now had 14 frames, about 0.23 s, and earlier ones slightly more, so all
    // waits are over.
    Frames(13);
    EXPECT_EQ(inventory->GetAmount(coins), k.coins);
    EXPECT_EQ(inventory->GetAmount(gems), k.gems);
    Frames(30);
    EXPECT_EQ(inventory->GetAmount(coins), k.coins) << "granted twice";
  }
}

// Eleven frames pass before the pause and three after it. A wait on real time would have ended
// during the 60 paused frames, which last a full second.
TEST_F(LevelRewardTest, TheRewardWaitsOnGameTimeAndCreditsTheFullAmount) {
  auto* inventory = Inventory();
  Reward({LootableReward{{LootEntry(coins, 200)}}});
  level->SetProgress(1);
  Frames(1);
  Frames(10);
  EXPECT_EQ(inventory->GetAmount(coins), 0);
  engine::Time::SetTimeScale(0.f);
  Frames(60);
  EXPECT_EQ(inventory->GetAmount(coins), 0);
  engine::Time::SetTimeScale(1.f);
  Frames(3);
  EXPECT_EQ(inventory->GetAmount(coins), 200);  // only 25 items fly; the credit is whole
  ExpectNoErrors();
}

// The current reward is entry level - 1 and the next one is entry level, both held to 0..2. Level
// 0 gives entry 0 for both, level 1 gives 0 and 1, and from level 3 on both give 2.
TEST_F(LevelRewardTest, GettersClampToTheTableAndAnswerEmptyWithoutOne) {
  auto* reward = Reward(Table());
  auto* none = Reward({});
  const auto table = Table();
  struct Case {
    int level;
    int current, next;
  };
  for (const Case& k : {Case{0, 0, 0}, Case{1, 0, 1}, Case{2, 1, 2}, Case{3, 2, 2}, Case{9, 2, 2}}) {
    SCOPED_TRACE(k.level);
    level->SetProgress(k.level);
    EXPECT_EQ(reward->GetCurrentReward(), table[static_cast<std::size_t>(k.current)]);
    EXPECT_EQ(reward->GetNextReward(), table[static_cast<std::size_t>(k.next)]);
    EXPECT_TRUE(none->GetCurrentReward().Empty());
    EXPECT_TRUE(none->GetNextReward().Empty());
  }
}

TEST_F(LevelRewardTest, NothingIsGrantedWithoutRewardsWhileDisabledOrWithoutAnInventory) {
  auto* inventory = Inventory();
  Reward({});
  level->SetProgress(1);
  Frames(20);
  EXPECT_EQ(inventory->GetAmount(coins), 0);
  ExpectNoErrors();

  // The change made while disabled is lost, not postponed: the balance ends at the 40 of level 3,
  // where a late grant of level 2 would make it 60.
  auto* reward = Reward(Table());
  reward->SetEnabled(false);
  level->SetProgress(2);
  Frames(20);
  EXPECT_EQ(inventory->GetAmount(coins), 0);
  reward->SetEnabled(true);
  level->SetProgress(3);
  Frames(20);
  EXPECT_EQ(inventory->GetAmount(coins), 40);

  // The inventory gone: an error with the amount, the level itself stands.
  World().Destroy(&inventory->Owner());
  Frames(1);
  EXPECT_NO_THROW({
    level->SetProgress(4);
    Frames(20);
  });
  EXPECT_EQ(level->Progress.Value(), 4);
  // Level 4 lies past the table, so the amount named in the error is the last entry's 40.
  EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Error, "of 40"));
}

TEST_F(LevelRewardTest, ARewardStillWaitingWhenTheComponentGoesIsCreditedAtOnce) {
  auto* inventory = Inventory();
  auto* reward = Reward(Table());
  level->SetProgress(1);
  Frames(2);
  ASSERT_EQ(reward->Pending(), 1);
  EXPECT_EQ(inventory->GetAmount(coins), 0);
  // No frame runs between this and the next check, so the credit must happen during destruction
  // itself. The 20 frames after it show that the old wait does not pay a second time.
  World().Destroy(&reward->Owner());
  EXPECT_EQ(inventory->GetAmount(coins), 10);
  Frames(20);
  EXPECT_EQ(inventory->GetAmount(coins), 10);
  ExpectNoErrors();
}

}  // namespace
