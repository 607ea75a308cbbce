/*
 * Drives goods items through their life: spawned from a kind, placed or flown, returned to the
 * pool, handed out again. Time passes only when a test advances the world's frames, so each frame
 * count is chosen to land inside or beyond a flight. The pooling tests rely on a removed item
 * being the next one its kind spawns, which lets stale scale, rotation or an old flight show up on
 * the new use. The last two tests cover bake progress, the cost it adds up to and its limits.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/pooling/PrefabPool.h"
#include "core/tween/EZCurve.h"
#include "tests/world/stacking/StackingFixture.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace stacking_test {
namespace {

using Core::Pooling::PrefabPool;
using World::Stacking::ModelStackableUpgradeable;
using World::Stacking::StackableUpgradeType;

using GoodsItemTest = StackingTest;

TEST_F(GoodsItemTest, APooledItemComesBackRebuiltAsTheKindThatSpawnedIt) {
  auto* bun = Kind("Bun", 0.5f);
  ModelStackable* item = bun->Spawn();
  EXPECT_EQ(item->Definition.TryGet(), bun);
  EXPECT_TRUE(item->Visible.Value());
  EXPECT_FLOAT_EQ(item->Weight(), 0.5f);
  EXPECT_EQ(item->Owner().Parent(), PrefabPool<ModelStackable>::Instance(bun->template_.Get()).Holder());

  // Its previous use left it shrunk, turned and hidden.
  item->Tf().SetLocalScale({0.2f, 0.2f, 0.2f});
  item->Tf().SetEulerAngles({0, 90, 0});
  item->Visible.SetValue(false);
  // Read before Remove, so the check below shows that going back to the pool itself advances the
  // count, not the next Spawn.
  const auto use = item->PoolUse();
  item->Remove();
  EXPECT_FALSE(item->Owner().ActiveSelf());
  EXPECT_EQ(item->PoolUse(), use + 1);

  ModelStackable* again = bun->Spawn();
  // Must be the same object: a fresh item would pass the reset checks below without anything
  // having been reset.
  ASSERT_EQ(again, item);
  EXPECT_EQ(again->Tf().LocalScale(), engine::Vector3(1.f));
  EXPECT_EQ(again->Tf().Rotation(), engine::Quaternion(1, 0, 0, 0));
  EXPECT_TRUE(again->Visible.Value());
}

TEST_F(GoodsItemTest, InitPlacesAtASpawnPointOrFliesFromSourceToDestination) {
  auto* bun = Kind("Bun");
  auto* point = World().CreateObject("Point");
  point->Tf().SetPosition({1, 2, 3});
  point->Tf().SetEulerAngles({0, 90, 0});
  ModelStackable* placed = bun->Spawn();
  placed->Init(point->Tf());
  EXPECT_EQ(placed->Tf().Position(), engine::Vector3(1, 2, 3));
  EXPECT_NEAR(placed->Tf().EulerAngles().y, 90.f, 1e-3f);

  ModelStackable* flown = bun->Spawn();
  flown->Init(engine::Vector3(0, 0, 0), engine::Vector3(4, 0, 0));
  EXPECT_EQ(flown->Tf().Position(), engine::Vector3(0, 0, 0));
  World().Frames(15, 1.0 / 60.0);  // 0.25 s of 0.5: at the arc's top
  EXPECT_NEAR(flown->Tf().Position().y, 2.f, 0.01f);
  // 35 frames in all, about 0.58 s, so the 0.5 s flight has landed.
  World().Frames(20, 1.0 / 60.0);
  EXPECT_EQ(flown->Tf().Position(), engine::Vector3(4, 0, 0));
  EXPECT_FLOAT_EQ(flown->Tf().LocalScale().x, Core::Tween::EZCurve::BackOut(1.f));
}

TEST_F(GoodsItemTest, TweenRemovePulsesOnlyWhenTheItemVanishesAndOnlyIfAsked) {
  auto* bun = Kind("Bun");
  for (bool vibrate : {false, true}) {
    // The pulse record is static and outlives a round, so each round starts from an empty one.
    platform::HapticDevice::Clear();
    World().AdvanceReal(1.0);  // past the haptic throttle
    ModelStackable* item = bun->Spawn();
    item->Tf().SetPosition({0, 0, 0});
    item->TweenRemove({2, 0, 0}, vibrate);
    World().Frames(12, 1.0 / 60.0);  // 0.2 s: still flying
    EXPECT_TRUE(item->Owner().ActiveSelf());
    EXPECT_EQ(Light(), 0u);
    EXPECT_LT(item->Tf().LocalScale().x, 1.f);
    // 20 frames in all, about 0.33 s, which outlasts the flight.
    World().Frames(8, 1.0 / 60.0);
    EXPECT_FALSE(item->Owner().ActiveSelf()) << vibrate;
    EXPECT_EQ(item->Tf().Position(), engine::Vector3(2, 0, 0));
    EXPECT_EQ(Light(), vibrate ? 1u : 0u);
  }
}

// An item pooled and reused while an earlier flight of it still runs belongs to
// its new holder: the old flight neither places it nor pools it again.
TEST_F(GoodsItemTest, AFlightLetsGoOfAnItemThatWentBackToItsPool) {
  auto* bun = Kind("Bun");
  ModelStackable* item = bun->Spawn();
  item->Tf().SetPosition({0, 0, 0});
  item->TweenRemove({5, 0, 0}, true);
  World().Frames(3, 1.0 / 60.0);
  item->Remove();
  ModelStackable* reused = bun->Spawn();
  ASSERT_EQ(reused, item);
  // Off the old flight's path from x = 0 to 5, so a single late write by that flight would show in
  // the position.
  reused->Tf().SetPosition({-3, 0, 0});
  World().Frames(30, 1.0 / 60.0);
  EXPECT_TRUE(reused->Owner().ActiveSelf());
  EXPECT_EQ(reused->Tf().Position(), engine::Vector3(-3, 0, 0));
  EXPECT_EQ(reused->Tf().LocalScale(), engine::Vector3(1.f));
  // The flight was asked to vibrate, so a pulse here would mean its ending still ran.
  EXPECT_EQ(Light(), 0u);
  EXPECT_TRUE(Logged(engine::LogType::Warning).empty());
}

TEST_F(GoodsItemTest, BakedItemsCostTheirWeightedSharesRoundedDown) {
  auto* t = World().CreateTemplate("Cake");
  auto& cake = t->AddComponent<ModelStackableUpgradeable>([](ModelStackableUpgradeable& u) {
    u.cost1 = 10;
    u.cost2 = 20;
    u.cost3 = 30;
    u.cost4 = 40;
  });
  auto* kind = World().CreateAsset<StackableDefinition>("Cake", [&](StackableDefinition& d) { d.template_ = &cake; });
  auto* item = dynamic_cast<ModelStackableUpgradeable*>(kind->Spawn());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->cost3, 30);  // settings copied into the pooled instance
  EXPECT_EQ(item->Cost(), 0);

  struct Case {
    std::array<float, 4> progress;
    int cost;
  };
  // Sums in float like the shares themselves: 0.1 of every cost is nominally 10, where a rounding
  // error could floor to 9. The first case is exact: 10 + 20 + 15 + 0 = 45.
  const auto expect = [](std::array<float, 4> p) {
    return static_cast<int>(std::floor(p[0] * 10.f + p[1] * 20.f + p[2] * 30.f + p[3] * 40.f));
  };
  for (const Case& c : {Case{{1, 1, 0.5f, 0}, 45}, Case{{0.1f, 0.1f, 0.1f, 0.1f}, expect({0.1f, 0.1f, 0.1f, 0.1f})},
                        Case{{0.33f, 0.66f, 0.99f, 0.01f}, expect({0.33f, 0.66f, 0.99f, 0.01f})},
                        Case{{1, 1, 1, 1}, 100}}) {
    item->UpgradeBake1.SetValue(c.progress[0]);
    item->UpgradeBake2.SetValue(c.progress[1]);
    item->UpgradeBake3.SetValue(c.progress[2]);
    item->UpgradeBake4.SetValue(c.progress[3]);
    EXPECT_EQ(item->Cost(), c.cost) << c.progress[0];
  }
  item->Clear();
  EXPECT_EQ(item->Cost(), 0);

  // Progress was just cleared, yet the sum is 20 + 40: CalculateSum adds full costs, whatever has
  // been baked.
  const StackableUpgradeType stages[] = {StackableUpgradeType::Bake2, StackableUpgradeType::Bake4};
  EXPECT_EQ(item->CalculateSum(stages), "60");
  EXPECT_EQ(item->CalculateSum({}), "0");
  EXPECT_EQ(item->GetData<float>("UpgradeBake4"), &item->UpgradeBake4);
}

TEST_F(GoodsItemTest, BakeStagesClampAndStagesOutsideTheEnumerationCountAsDone) {
  auto* t = World().CreateTemplate("Cake");
  auto& item = t->AddComponent<ModelStackableUpgradeable>();
  const auto stage = StackableUpgradeType::Bake3;
  EXPECT_FALSE(item.UpgradeDone(stage));
  // Process returns true while the stage is still unfinished: 0.6 gives true, then 1.2 is clamped
  // to 1 and gives false.
  EXPECT_TRUE(item.Process(stage, 0.6f));
  EXPECT_FALSE(item.Process(stage, 0.6f));  // clamped to 1: done
  EXPECT_EQ(item.UpgradeBake3.Value(), 1.f);
  EXPECT_TRUE(item.UpgradeDone(stage));
  EXPECT_TRUE(item.Process(stage, -5.f));
  EXPECT_EQ(item.UpgradeBake3.Value(), 0.f);

  const auto outside = static_cast<StackableUpgradeType>(7);
  EXPECT_TRUE(item.UpgradeDone(outside));
  // Here true does not mean unfinished, since UpgradeDone also holds for this stage.
  EXPECT_TRUE(item.Process(outside, 1.f));
  const StackableUpgradeType odd[] = {outside, StackableUpgradeType::Bake1};
  // The outside stage adds nothing, and Bake1 adds 0 because no costs were set on this item.
  EXPECT_EQ(item.CalculateSum(odd), "0");
}

}  // namespace
}  // namespace stacking_test
