// The ordinary zone frame by frame: fills, pulses, pauses, resets, payment and
// the delayed raise; and the node upgrader binding.

#include <gtest/gtest.h>

#include "core/mvvm/AViewModel.h"
#include "engine/Time.h"
#include "meta/upgrades/BindNodeUpgrader.h"
#include "meta/upgrades/ModelUpgradeTrigger.h"
#include "tests/meta/upgrades/UpgradesFixture.h"

namespace upgrades_test {
namespace {

using Modules::Progression::UpgradeTrigger::BindNodeUpgrader;
using Modules::Progression::UpgradeTrigger::ModelUpgradeTrigger;

// Walks a player into a zone at a chosen frame time and follows one purchase from entry through
// the fill and the payment to the later raise. Zone makes the trigger and counts its tick, pay and
// buy commands; StepIn uses up the entry and move frames, so frame counts afterwards are counts of
// still frames. The counters belong to the fixture and outlive Fresh, so tests that loop over runs
// clear the ones they read. The last test needs no zone: it changes a watched value and checks how
// far the binding raises a node.
class UpgradeTriggerTest : public UpgradesTest {
 protected:
  ModelUpgradeTrigger* Zone(ProgressionNode* node, std::vector<NodeLevelInfo> prices) {
    auto* z = MakeZone<ModelUpgradeTrigger>(0.f, [&](ModelUpgradeTrigger& m) {
      m.node = node;
      m.upgrades = std::move(prices);
    });
    // The listeners are added once the zone exists, so the counts cover only what it emits after
    // its setup.
    z->ChannelTick.AddListener(Core::MVVM::Listener<>(z, [this] { ++ticks; }));
    z->ChannelPay.AddListener(Core::MVVM::Listener<>(z, [this] { ++pays; }));
    z->ChannelBuy.AddListener(Core::MVVM::Listener<>(z, [this] { ++buys; }));
    return z;
  }
  // Steps in (the first report is Enter, the second a move from the origin):
  // afterwards every frame is a still frame.
  void StepIn(double dt) {
    // The trigger area reaches 1 to either side of the zone at 0, so 0.5 is inside and the 5 used
    // for leaving is outside.
    WalkTo(0.5f);
    Frames(2, dt);
  }
  int ticks = 0, pays = 0, buys = 0;
};

TEST_F(UpgradeTriggerTest, AStillPlayerFillsTheZoneInWholeFramesAtAnyRate) {
  // A fill takes 3 s of still time, so 1/60 s frames need 180. A pulse needs the timer to pass 0.5
  // s, not just reach it: two frames of 0.25 s give exactly 0.5, so the first pulse comes on the
  // third.
  struct Case {
    double dt;
    int fillFrame;       // the still frame on which the fill completes
    int firstTickFrame;  // the still frame of the first pulse
  };
  // Float sums fall short: 0.25 / 3 twelve times is below 1, so 13 frames.
  const Case cases[] = {{1.0 / 60.0, 180, 30}, {0.25, 13, 3}, {1.0 / 30.0, 90, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dt);
    // Stored coins survive a restart, so without an empty store the 380 left by one case would be
    // added to the next one's 500.
    Fresh();
    ticks = pays = buys = 0;
    auto* oven = Node("oven");
    inventory->Receive(coins, 500, ::World::Looting::LootTransactionReason::Other);
    auto* zone = Zone(oven, {Price({{coins, 120}})});
    StepIn(c.dt);
    ASSERT_TRUE(zone->UpgradeVisible.Value());
    ASSERT_TRUE(zone->CanPay.Value());
    int tickFrame = 0;
    // Stops one frame short of the fill, so the state can be checked on both sides of the
    // completing frame.
    for (int frame = 1; frame < c.fillFrame; ++frame) {
      Frames(1, c.dt);
      if (ticks == 1 && tickFrame == 0) tickFrame = frame;
    }
    EXPECT_EQ(tickFrame, c.firstTickFrame);
    EXPECT_LT(zone->Accumulation.Value(), 1.f);
    EXPECT_EQ(inventory->GetAmount(coins), 500);
    Frames(1, c.dt);
    EXPECT_EQ(inventory->GetAmount(coins), 380);  // the price leaves at once
    EXPECT_EQ(pays, 1);
    EXPECT_FALSE(zone->UpgradeVisible.Value());
    EXPECT_EQ(zone->Accumulation.Value(), 0.f);
    // Payment and raise are separate steps: the zone has already closed and reset while the node
    // is still at its old level.
    EXPECT_EQ(oven->Progress.Value(), 0);
  }
}

TEST_F(UpgradeTriggerTest, MovingPausesTheFillLeavingResetsItAndPulsesFollowTheTimer) {
  auto* oven = Node("oven");
  inventory->Receive(coins, 500, ::World::Looting::LootTransactionReason::Other);
  auto* zone = Zone(oven, {Price({{coins, 100}})});
  StepIn(1.0 / 60.0);
  Frames(60);
  // A third of the fill: 60 still frames out of 180. It is kept to compare exactly, since a pause
  // must not change it at all.
  const float half = zone->Accumulation.Value();
  EXPECT_NEAR(half, 1.f / 3.f, 1e-4f);
  EXPECT_EQ(ticks, 2);  // every 30 frames: 30 steps of 1/60 add up to a little over 0.5
  EXPECT_EQ(Pulses(), 2u);
  // Both positions lie inside the area and differ from one frame to the next, so none of these 30
  // frames is still. Counted as still, they would add a sixth of the fill.
  for (int i = 0; i < 30; ++i) {  // walking around inside the zone
    WalkTo(i % 2 == 0 ? 0.6f : 0.4f);
    Frames(1);
  }
  EXPECT_EQ(zone->Accumulation.Value(), half);
  EXPECT_EQ(ticks, 2);
  Frames(1);  // the first frame at rest records the position
  Frames(1);
  EXPECT_GT(zone->Accumulation.Value(), half);
  WalkTo(5.f);
  Frames(1);
  EXPECT_EQ(zone->Accumulation.Value(), 0.f);
  EXPECT_FALSE(zone->UpgradeVisible.Value());
}

TEST_F(UpgradeTriggerTest, TheLevelRisesLaterEvenWithoutTheZoneAndBuyComesOnlyFromALiveZone) {
  // Both runs must raise the node; only the run that keeps its zone may hear the buy command.
  for (const bool destroyZone : {false, true}) {
    SCOPED_TRACE(destroyZone);
    Fresh();
    pays = buys = 0;
    auto* oven = Node("oven");
    oven->analyticsName = "Oven";
    inventory->Receive(coins, 300, ::World::Looting::LootTransactionReason::Other);
    auto* zone = Zone(oven, {Price({{coins, 100}}), Price({{coins, 150}})});
    EXPECT_EQ(zone->UpgradeLabel.Value(), "100<sprite name=coin>");
    StepIn(0.25);
    // The 13 still frames that fill the zone at this rate, so payment falls on the last of them.
    Frames(13, 0.25);
    ASSERT_EQ(pays, 1);
    EXPECT_EQ(recorder->spends, 1);
    // Falls between payment and raise, when the price is gone but the level has not yet changed.
    if (destroyZone) World().Destroy(&zone->Owner());
    Frames(3, 0.25);  // 0.75 s: not yet
    EXPECT_EQ(oven->Progress.Value(), 0);
    Frames(1, 0.25);
    EXPECT_EQ(oven->Progress.Value(), 1);
    ASSERT_EQ(recorder->upgrades.size(), 1u);
    EXPECT_EQ(recorder->upgrades[0].Name(), "Oven");
    EXPECT_FALSE(recorder->upgrades[0].Rewarded());
    EXPECT_EQ(buys, destroyZone ? 0 : 1);
    // The zone is destroyed in this run, so its members must not be read below.
    if (destroyZone) continue;
    EXPECT_EQ(zone->UpgradeLabel.Value(), "150<sprite name=coin>");
    // Standing on buys nothing more: the next level needs a new entry.
    Frames(40, 0.25);
    EXPECT_EQ(oven->Progress.Value(), 1);
    WalkTo(5.f);
    Frames(1, 0.25);
    StepIn(0.25);
    Frames(13, 0.25);
    // 300 less 100 and 150: the second level was charged its own price.
    EXPECT_EQ(inventory->GetAmount(coins), 50);
    Frames(4, 0.25);
    EXPECT_EQ(oven->Progress.Value(), 2);
    // The last level: nothing more to offer.
    EXPECT_FALSE(zone->CanUpgrade.Value());
    EXPECT_EQ(zone->UpgradeLabel.Value(), "");
    WalkTo(5.f);
    Frames(1, 0.25);
    StepIn(0.25);
    // Entering again after the last level opens nothing, as no price is left to offer.
    EXPECT_FALSE(zone->UpgradeVisible.Value());
  }
}

TEST_F(UpgradeTriggerTest, MoneyIsJudgedOnEntryAndAFailedPaymentBuysNothing) {
  auto* oven = Node("oven");
  auto* zone = Zone(oven, {Price({{coins, 100}, {gems, 2}})});
  inventory->Receive(coins, 100, ::World::Looting::LootTransactionReason::Other);
  StepIn(0.25);
  EXPECT_TRUE(zone->UpgradeVisible.Value());  // offered, but short of gems
  EXPECT_FALSE(zone->CanPay.Value());
  inventory->Receive(gems, 5, ::World::Looting::LootTransactionReason::Other);
  // 5 s of standing still, longer than a whole fill. The gems came after entry, so the zone keeps
  // its first answer and never starts filling.
  Frames(20, 0.25);
  EXPECT_EQ(zone->Accumulation.Value(), 0.f);
  EXPECT_EQ(inventory->GetAmount(coins), 100);

  WalkTo(5.f);
  Frames(1, 0.25);
  StepIn(0.25);
  EXPECT_TRUE(zone->CanPay.Value());
  // One frame short of the fill, with the entry check already passed.
  Frames(12, 0.25);
  const std::vector<::World::Looting::LootEntry> most{{coins, 50}};
  // Leaves 50 coins against a price of 100.
  ASSERT_TRUE(inventory->TryPay(most));  // spent elsewhere before the fill ends
  Frames(1, 0.25);
  // 2 s more, well past the delay of a raise, so a level granted despite the failed payment would
  // show by now.
  Frames(8, 0.25);
  EXPECT_EQ(pays, 0);
  EXPECT_EQ(oven->Progress.Value(), 0);
  EXPECT_EQ(inventory->GetAmount(coins), 50);
  // The 2 gems were affordable, yet none are taken: a price in two currencies is paid whole or not
  // at all.
  EXPECT_EQ(inventory->GetAmount(gems), 5);
  EXPECT_FALSE(zone->UpgradeVisible.Value());
}

TEST_F(UpgradeTriggerTest, ALockedNodeOffersNothing) {
  auto* parent = Node("parent");
  auto* locked = World().CreateAsset<ProgressionNode>("locked", [&](ProgressionNode& p) {
    p.guid = "locked";
    p.parent = parent;
  });
  // More than the price of 10, so the lock alone keeps the zone closed.
  inventory->Receive(coins, 100, ::World::Looting::LootTransactionReason::Other);
  auto* zone = Zone(locked, {Price({{coins, 10}})});
  EXPECT_EQ(zone->NextUpgrade(), nullptr);
  EXPECT_FALSE(zone->CanUpgrade.Value());
  StepIn(0.25);
  EXPECT_FALSE(zone->UpgradeVisible.Value());
}

// A single number, starting at 0 and exposed as "Value", the name the binding is given as its
// property.
class Watched : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(Watched, Core::MVVM::AViewModel)

 public:
  Core::MVVM::ObservableData<int> Value{0};
  Watched() { BRIO_EXPOSE(Value); }
};

TEST_F(UpgradeTriggerTest, TheUpgraderRaisesToItsTargetOnceAndStopsAtALockedNode) {
  auto* target = Node("target");
  auto* o = World().CreateObject("Watcher");
  auto& watched = o->AddComponent<Watched>();
  o->AddComponent<BindNodeUpgrader>([&](BindNodeUpgrader& b) {
    b.property = "Value";
    b.conditionLevel = 2;
    b.targetNode = target;
    b.targetLevel = 3;
  });
  // Below the condition level of 2, so nothing is raised.
  watched.Value.SetValue(1);
  EXPECT_EQ(target->Progress.Value(), 0);
  watched.Value.SetValue(2);
  EXPECT_EQ(target->Progress.Value(), 3);
  // Going from 0 to 3 is three single raises, each with its own analytics event.
  EXPECT_EQ(recorder->upgrades.size(), 3u);
  // Meets the condition again, but the node is already at its target, so no event is added.
  watched.Value.SetValue(5);
  EXPECT_EQ(recorder->upgrades.size(), 3u);

  // A locked target: the loop ends at once instead of spinning.
  auto* parent = Node("parent");
  auto* locked = World().CreateAsset<ProgressionNode>("locked", [&](ProgressionNode& p) {
    p.guid = "locked";
    p.parent = parent;
  });
  // The value is 5 by now, so the condition of 0 is already met when this binding is added.
  o->AddComponent<BindNodeUpgrader>([&](BindNodeUpgrader& b) {
    b.property = "Value";
    b.conditionLevel = 0;
    b.targetNode = locked;
    b.targetLevel = 2;
  });
  EXPECT_EQ(locked->Progress.Value(), -1);
}

}  // namespace
}  // namespace upgrades_test
