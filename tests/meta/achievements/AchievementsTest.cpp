// Achievement chains, their list and badge, cards, collection and restarts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/bindings/ScriptableBool.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ModelWindow.h"
#include "core/services/startup/ServiceBrioHaptic.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "meta/achievements/Achievements.h"
#include "tests/support/EngineTest.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ServiceInventory.h"
#include "world/player/ModelPlayer.h"

namespace {

using Core::Progression::ProgressionNode;
using Modules::Achievements::AchievementCard;
using Modules::Achievements::AchievementDefinition;
using Modules::Achievements::ServiceAchievementList;
using World::Looting::LootableDefinition;
using World::Looting::ServiceInventory;

class AchievementsTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Services();
  }

  // Builds the world's content. The restart test calls it a second time so that the member
  // pointers refer to the new world's objects instead of those of the old one.
  void Services() {
    auto* setting = World().CreateAsset<Core::MVVM::Bindings::Sounds::ScriptableBool>("Haptics", [](auto& s) {
      s.guid = "haptics";
      s.initialValue = true;
    });
    World().CreateObject("Haptic")->AddComponent<Core::Haptic::ServiceBrioHaptic>(
        [&](Core::Haptic::ServiceBrioHaptic& h) { h.hapticEnabled = setting; });
    World().CreateObject("Analytics")->AddComponent<Core::Analytics::ServiceBrioAnalytics>();
    // The coin definition points at a component on a template, so the template has to exist before
    // the asset is filled in.
    auto* coinItem = &World().CreateTemplate("CoinItem")->AddComponent<World::Looting::ModelLootable>();
    coins = World().CreateAsset<LootableDefinition>("Coins", [&](LootableDefinition& d) {
      d.guid = "coins";
      d.iconLabel = "coin";
      d.template_ = coinItem;
    });
    inventory = &World().CreateObject("Inventory")->AddComponent<ServiceInventory>();
    auto* level = Node("player_level");
    World().CreateObject("Player")->AddComponent<World::Player::ModelPlayer>([&](auto& m) { m.nodePlayerLevel = level; });
    served = Node("served");
    earned = Node("earned");
    // The parent goal is made first because the child stores its pointer. The two use separate
    // counters, so each can be moved without touching the other.
    parent = Goal("serve10", served, 10, 120, nullptr, "Serve {0} guests");
    child = Goal("earn5", earned, 5, 12250, parent, "Earn {0} coins");
  }

  ProgressionNode* Node(const std::string& guid, int level = 0) {
    auto* n = World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& p) { p.guid = guid; });
    // Raises the progress but never lowers it. With the default level of 0, a node that already
    // has stored progress keeps it, which the restart test depends on.
    if (level > n->Progress.Value()) n->SetProgress(level);
    return n;
  }

  // A null after makes a goal with no predecessor. The {0} in the text is filled with the required
  // amount, so 10 gives "Serve 10 guests". Rewards are in coins throughout.
  AchievementDefinition* Goal(const std::string& guid, ProgressionNode* counter, int required, int reward,
                              AchievementDefinition* after, const std::string& text) {
    return World().CreateAsset<AchievementDefinition>(guid, [&](AchievementDefinition& a) {
      a.guid = guid;
      a.parent = after;
      a.counter = counter;
      a.requiredProgress = required;
      a.rewardCurrency = coins;
      a.rewardAmount = reward;
      a.description = text;
    });
  }

  // A window holding the list of the given goals, closed.
  ServiceAchievementList* List(std::vector<AchievementDefinition*> goals) {
    auto* card = &World().CreateTemplate("Card")->AddComponent<AchievementCard>();
    auto* o = World().CreateObject("Window");
    // Replaces the window member, through which the tests read the badge and open or close the
    // list.
    window = &o->AddComponent<Core::Services::ModelWindow>([&](Core::Services::ModelWindow& w) { w.unlockNode = served; });
    // The list's object is placed under the window's, and its goals are filled in by the callback,
    // in the order given. That order matters for the cards shown later.
    return &World().CreateObject("List", o)->AddComponent<ServiceAchievementList>([&](ServiceAchievementList& l) {
      l.cardPrefab = card;
      for (auto* g : goals) l.data.emplace_back(g);
    });
  }

  static std::vector<std::string> Shown(const ServiceAchievementList& list) {
    std::vector<std::string> out;
    // Gives one word pair per card, such as "serve10 ready", so that a single comparison covers
    // which goals are shown, their order and their state.
    for (auto* c : list.Cards()) out.push_back(c->Definition->guid + (c->Ready.Value() ? " ready" : " pending"));
    return out;
  }

  LootableDefinition* coins = nullptr;
  ServiceInventory* inventory = nullptr;
  ProgressionNode* served = nullptr;
  ProgressionNode* earned = nullptr;
  AchievementDefinition* parent = nullptr;
  AchievementDefinition* child = nullptr;
  Core::Services::ModelWindow* window = nullptr;
};

TEST_F(AchievementsTest, AChildUnlocksOnlyOnceItsParentIsCollected) {
  auto* list = List({parent, child});
  struct Step {
    const char* name;
    std::function<void()> act;
    bool parentReady, parentPending, childUnlocked, childReady;
    int badge;
  };
  // The steps build on each other and must stay in this order. In the second, the child's counter
  // stands at 9 of 5, yet the badge is 1 because the child still waits for its parent. In the
  // third, the badge is 1 again, but now it counts the child.
  const std::vector<Step> steps = {
      {"below the target", [&] { served->SetProgress(3); }, false, true, false, false, 0},
      {"parent ready, child's counter far past its target", [&] {
         earned->SetProgress(9);
         served->SetProgress(10);
       },
       true, false, false, false, 1},
      {"parent collected: the child is ready at once", [&] { parent->Collect(); }, false, false, true, true, 1},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    // A collect does not recount the badge by itself, so the list is refreshed before each
    // comparison.
    list->Refresh();
    EXPECT_EQ(parent->IsReady(), s.parentReady);
    EXPECT_EQ(parent->IsPending(), s.parentPending);
    EXPECT_EQ(child->IsUnlocked(), s.childUnlocked);
    EXPECT_EQ(child->IsReady(), s.childReady);
    EXPECT_EQ(window->NotificationAmount.Value(), s.badge);
  }
  EXPECT_TRUE(parent->IsCompleted());
  // A completed goal no longer counts as unlocked, so unlocked means open for work or for
  // collecting.
  EXPECT_FALSE(parent->IsUnlocked());
}

TEST_F(AchievementsTest, ALockedCounterKeepsTheGoalLocked) {
  auto* root = Node("root");
  // The node is locked through its parent, which has made no progress.
  auto* lockedCounter = World().CreateAsset<ProgressionNode>("locked", [&](ProgressionNode& p) {
    p.guid = "locked";
    p.parent = root;
  });
  // A target of 0 is met from the start, so the counter's lock is the one thing left to keep this
  // goal from being ready.
  auto* goal = Goal("locked_goal", lockedCounter, 0, 10, nullptr, "Nothing");
  EXPECT_FALSE(goal->IsUnlocked());
  EXPECT_FALSE(goal->IsReady());
}

TEST_F(AchievementsTest, TheBadgeFollowsCounterChangesAndKeepsItsNumberAfterACollectUntilTheNextRefresh) {
  List({parent, child});
  EXPECT_EQ(window->NotificationAmount.Value(), 0);
  served->SetProgress(12);  // the counter's change refreshes the list
  EXPECT_EQ(window->NotificationAmount.Value(), 1);
  parent->Collect();
  EXPECT_EQ(window->NotificationAmount.Value(), 1);  // not recounted yet
  // Any change of a watched counter recounts the whole list. The parent is collected and the child
  // stands at 1 of 5, so nothing is ready and the badge drops to 0.
  earned->SetProgress(1);
  EXPECT_EQ(window->NotificationAmount.Value(), 0);
}

TEST_F(AchievementsTest, OpeningTheWindowShowsReadyCardsFirstThenPendingOnesInListOrder) {
  auto* third = Goal("serve50", served, 50, 10, nullptr, "Serve {0} guests");
  auto* fourth = Goal("serve20", served, 20, 10, nullptr, "Serve {0} guests");
  auto* done = Goal("done", served, 1, 10, nullptr, "Done");
  // Marks the goal as completed directly, without a collect and so without a payout.
  done->Completed.SetValue(true);
  auto* list = List({third, parent, child, done, fourth});
  // At 25 the goals for 10 and 20 are ready and the one for 50 is pending. The child is left out
  // because its parent is not collected, and the done goal because it is completed.
  served->SetProgress(25);
  window->Visible.SetValue(true);
  EXPECT_EQ(Shown(*list), (std::vector<std::string>{"serve10 ready", "serve20 ready", "serve50 pending"}));

  const auto& card = *list->Cards()[0];
  EXPECT_EQ(card.Description.Value(), "Serve 10 guests");
  EXPECT_EQ(card.Counter.Value(), "10 / 10");  // 25 of 10 shows the target
  EXPECT_EQ(card.Current.Value(), 10);
  EXPECT_FLOAT_EQ(card.Progress.Value(), 1.f);
  EXPECT_EQ(card.RewardAmount.Value(), "120");
  const auto& pending = *list->Cards()[2];
  EXPECT_EQ(pending.Counter.Value(), "25 / 50");
  // The bar is the counter over the target, 25 / 50, while the first card's 25 / 10 was capped at
  // 1.
  EXPECT_FLOAT_EQ(pending.Progress.Value(), 0.5f);

  list->Cards()[0]->BtnCollect.Emit();
  EXPECT_FALSE(window->Visible.Value());  // collecting closes the window
  EXPECT_TRUE(parent->IsCompleted());
  // With the parent collected, 5 of 5 makes the child ready. It comes before serve20 because it
  // stands earlier in the list.
  earned->SetProgress(5);
  window->Visible.SetValue(true);
  World().Frame();
  EXPECT_EQ(Shown(*list), (std::vector<std::string>{"earn5 ready", "serve20 ready", "serve50 pending"}));
  // 12250 is 12.25 thousand, exactly between 12.2 and 12.3; rounding halves to even would give
  // 12.2k.
  EXPECT_EQ(list->Cards()[0]->RewardAmount.Value(), "12.3k");  // the midpoint rounds away from zero
}

TEST_F(AchievementsTest, AGoalPaysItsWholeRewardOnceAndCollectingAgainDoesNothing) {
  served->SetProgress(10);
  parent->rewardAmount = 120;  // above the 50 items that fly
  parent->Collect();
  // The full amount is in the inventory straight after the collect, with no frame run in between,
  // so it does not depend on the flying items arriving.
  EXPECT_EQ(inventory->GetAmount(coins), 120);
  parent->Collect();
  EXPECT_EQ(inventory->GetAmount(coins), 120);
  EXPECT_EQ(served->Progress.Value(), 10);  // collecting leaves the counter alone
}

// The goal has met its target, so the missing player is the sole obstacle. It stays uncompleted as
// well as unpaid, which means the reward is not used up, and an error is logged.
TEST_F(AchievementsTest, WithoutAPlayerNothingIsPaidOrCompleted) {
  engine::Destroy(&World::Player::ModelPlayer::Container().Resolve()->Owner());
  World().Frame();
  served->SetProgress(10);
  parent->Collect();
  EXPECT_EQ(inventory->GetAmount(coins), 0);
  EXPECT_FALSE(parent->IsCompleted());
  EXPECT_FALSE(Logged(engine::LogType::Error).empty());
}

TEST_F(AchievementsTest, CompletionIsStoredAndSurvivesARestart) {
  served->SetProgress(10);
  parent->Collect();
  RestartWorld();
  // The assets come back under the same guids and no progress is set again, so the values checked
  // below can come only from storage.
  Services();
  EXPECT_TRUE(parent->IsCompleted());
  EXPECT_EQ(served->Progress.Value(), 10);
  EXPECT_FALSE(child->IsReady());
  // The child is pending because its parent's stored completion unlocks it, while its own counter
  // is still at 0 of 5.
  EXPECT_TRUE(child->IsPending());
}

}  // namespace
