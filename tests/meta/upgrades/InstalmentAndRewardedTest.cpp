// The instalment zone's steps, currency order and stored account, and the
// rewarded zone's placement, flag and one-shot reward.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/Prefs.h"
#include "meta/upgrades/ModelUpgradeTriggerPartial.h"
#include "meta/upgrades/ModelUpgradeTriggerRewarded.h"
#include "tests/meta/upgrades/UpgradesFixture.h"

namespace upgrades_test {
namespace {

using Modules::Progression::UpgradeTrigger::ModelUpgradeTriggerPartial;
using Modules::Progression::UpgradeTrigger::ModelUpgradeTriggerRewarded;
using ::World::Looting::LootTransactionReason;

class InstalmentTest : public UpgradesTest {
 protected:
  ModelUpgradeTriggerPartial* Zone(ProgressionNode* node, std::vector<NodeLevelInfo> prices) {
    return MakeZone<ModelUpgradeTriggerPartial>(0.f, [&](ModelUpgradeTriggerPartial& m) {
      m.node = node;
      m.upgrades = std::move(prices);
    });
  }
  void StepIn() {
    WalkTo(0.5f);
    Frames(2);  // Enter, then a move from the origin
  }
  int Paid(ModelUpgradeTriggerPartial* z, LootableDefinition* kind) { return z->Account().GetBalance(kind).Value(); }
};

TEST_F(InstalmentTest, StepsGrowEveryStillFrameUntilThePriceIsCoveredThenStartAgain) {
  auto* counter = Node("counter");
  inventory->Receive(coins, 1000, LootTransactionReason::Other);
  auto* zone = Zone(counter, {Price({{coins, 100}}), Price({{coins, 100}})});
  StepIn();
  // The moving frame grew nothing; the rule per still frame, in float.
  float step = 1.f;
  int paid = 0, frames = 0;
  while (paid < 100) {
    step += 0.02f;
    paid += static_cast<int>(std::floor(std::min(step, 100.f - static_cast<float>(paid))));
    ++frames;
    Frames(1);
    if (frames == 1) {
      EXPECT_EQ(Paid(zone, coins), 1);
    }
    if (paid < 100) {
      ASSERT_EQ(Paid(zone, coins), paid) << frames;
    }
  }
  EXPECT_EQ(counter->Progress.Value(), 1);  // on the frame the account covered it
  EXPECT_EQ(Paid(zone, coins), 0);
  EXPECT_EQ(zone->PayStep(), 1.f);
  EXPECT_EQ(inventory->GetAmount(coins), 900);
  EXPECT_EQ(recorder->spends, 0);  // instalments report no transaction
  EXPECT_TRUE(zone->UpgradeVisible.Value());
  Frames(1);
  EXPECT_EQ(Paid(zone, coins), 1);  // straight on with the next level, from 1 again
}

TEST_F(InstalmentTest, OnlyTheFirstCurrencyThatCanMoveMovesAndNothingMovesWithoutMoney) {
  auto* counter = Node("counter");
  auto* zone = Zone(counter, {Price({{coins, 10}, {gems, 3}})});
  StepIn();
  Frames(30);  // no money at all: the step grows, nothing moves
  EXPECT_EQ(Paid(zone, coins) + Paid(zone, gems), 0);
  EXPECT_NEAR(zone->PayStep(), 1.6f, 1e-4f);
  EXPECT_EQ(zone->UpgradeLabel.Value(), "10<sprite name=coin>\n3<sprite name=gem>");

  inventory->Receive(gems, 5, LootTransactionReason::Other);
  Frames(1);
  EXPECT_EQ(Paid(zone, gems), 1);  // coins first in price order, but none are owned
  inventory->Receive(coins, 4, LootTransactionReason::Other);
  Frames(1);
  EXPECT_EQ(Paid(zone, coins), 1);
  EXPECT_EQ(Paid(zone, gems), 1);
  EXPECT_NEAR(zone->UpgradeProgress.Value(), 2.f / 13.f, 1e-6f);
}

TEST_F(InstalmentTest, AnAccountThatAlreadyCoversThePriceBuysOnTheFirstStillFrameAndKeepsItsSurplus) {
  auto* counter = Node("counter");
  auto* zone = Zone(counter, {Price({{coins, 10}}), Price({{coins, 50}})});
  zone->Account().Receive(coins, 25);  // paid before a remote price cut
  StepIn();
  EXPECT_EQ(counter->Progress.Value(), 0);
  Frames(1);
  EXPECT_EQ(counter->Progress.Value(), 1);
  EXPECT_EQ(Paid(zone, coins), 15);  // the surplus counts towards the next level
  EXPECT_NEAR(zone->UpgradeProgress.Value(), 0.3f, 1e-6f);
}

TEST_F(InstalmentTest, PaidInstalmentsSurviveLeavingAndARestart) {
  {
    auto* counter = Node("counter");
    inventory->Receive(coins, 1000, LootTransactionReason::Other);
    auto* zone = Zone(counter, {Price({{coins, 100}})});
    StepIn();
    Frames(10);
    WalkTo(5.f);
    Frames(5);
    EXPECT_FALSE(zone->UpgradeVisible.Value());
    EXPECT_EQ(Paid(zone, coins), 10);
  }
  RestartWorld();
  Services();
  auto* counter = Node("counter");
  auto* zone = Zone(counter, {Price({{coins, 100}})});
  Frames(1);
  EXPECT_EQ(zone->UpgradeLabel.Value(), "90<sprite name=coin>");
  EXPECT_NEAR(zone->UpgradeProgress.Value(), 0.1f, 1e-6f);
  EXPECT_EQ(inventory->GetAmount(coins), 990);
  EXPECT_TRUE(engine::Prefs::HasKey("upgrade_counterc01"));
}

class RewardedTest : public UpgradesTest {
 protected:
  ModelUpgradeTriggerRewarded* Zone(ProgressionNode* node, int maxLevel = 1) {
    return MakeZone<ModelUpgradeTriggerRewarded>(0.f, [&](ModelUpgradeTriggerRewarded& m) {
      m.node = node;
      m.maxLevel = maxLevel;
    });
  }
  void FillOnce() {
    WalkTo(5.f);
    Frames(1, 0.25);
    WalkTo(0.5f);
    Frames(2, 0.25);
    Frames(13, 0.25);
  }
};

TEST_F(RewardedTest, AFullFillShowsAVideoWhoseRewardRaisesTheNodeOnceMarkedRewarded) {
  auto& videos = World().CreateObject("Videos")->AddComponent<ScriptedVideos>();
  auto* helper = Node("helper");
  helper->analyticsName = "Helper";
  auto* zone = Zone(helper, 2);
  EXPECT_EQ(zone->GetData<bool>("CanPay"), &videos.Ready);
  FillOnce();
  ASSERT_EQ(videos.placements, std::vector<std::string>{"Upgrade_Helper_0"});
  EXPECT_FALSE(zone->UpgradeVisible.Value());
  EXPECT_EQ(helper->Progress.Value(), 0);  // only the reward raises it
  videos.Reward();
  videos.Reward();  // a repeated reward event grants nothing more
  EXPECT_EQ(helper->Progress.Value(), 1);
  ASSERT_EQ(recorder->upgrades.size(), 1u);
  EXPECT_TRUE(recorder->upgrades[0].Rewarded());

  FillOnce();
  EXPECT_EQ(videos.placements.back(), "Upgrade_Helper_1");
  // Two shows outstanding: the first's late reward and the second's may not
  // together pass maxLevel.
  videos.Reward();
  videos.callbacks.front()("late");
  EXPECT_EQ(helper->Progress.Value(), 2);
  EXPECT_FALSE(zone->CanUpgrade.Value());
  FillOnce();
  EXPECT_EQ(videos.placements.size(), 2u);  // at maxLevel the zone ignores entries
}

TEST_F(RewardedTest, WithoutAVideoServiceAFullFillGrantsNothing) {
  auto* helper = Node("helper");
  auto* zone = Zone(helper);
  EXPECT_EQ(zone->GetData<bool>("CanPay"), nullptr);
  FillOnce();
  EXPECT_EQ(helper->Progress.Value(), 0);
  EXPECT_FALSE(zone->UpgradeVisible.Value());
}

}  // namespace
}  // namespace upgrades_test
