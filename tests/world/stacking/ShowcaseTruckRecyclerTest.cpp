/*
 * Covers a showcase that configures its pile and lists itself, a delivery truck that decides when
 * its source may produce, the text of the truck's timer, and a recycler that bins items from a
 * stack. The truck tests share a source and a pile, and read the truck's state at fixed real
 * times. The truck draws a random delay when its loop starts, so a test scripts that value before
 * it creates or buys the truck.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/pooling/PrefabPool.h"
#include "core/utils/Format.h"
#include "engine/Random.h"
#include "tests/world/stacking/MachineFixture.h"
#include "world/stacking/ModelShowcase.h"
#include "world/stacking/ModelStackableSource.h"

namespace stacking_test {
namespace {

using engine::Vector3;
using World::Stacking::ModelDeliveryCar;
using World::Stacking::ModelShowcase;
using World::Stacking::ModelStackableRecycler;
using World::Stacking::ModelStackableSource;

TEST_F(MachineTest, AShowcaseSetsItsPileAndIsListedWhileEnabledAndOpenOnceBought) {
  auto& pile = Pile(Kind("Bun"), 0);
  auto* level = Node("showcase", 0);
  auto* o = World().CreateObject("Showcase");
  auto& showcase = o->AddComponent<ModelShowcase>([&](ModelShowcase& s) {
    s.node = level;
    s.batch = &pile;
    s.capacity = 8;
  });
  EXPECT_EQ(pile.Capacity.Value(), 8);
  // Set() is shared by all showcases, so the exact comparison also shows that nothing was left in
  // it from before.
  EXPECT_EQ(ModelShowcase::Set().Items(), std::vector<ModelShowcase*>{&showcase});
  EXPECT_FALSE(showcase.IsOpen());
  level->SetProgress(1);
  EXPECT_TRUE(showcase.IsOpen());
  // Disabling takes the showcase off the list although it is still bought, so being listed and
  // being open are separate matters.
  o->SetActive(false);
  EXPECT_TRUE(ModelShowcase::Set().Items().empty());
}

class TruckTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    pile = &Pile(Kind("Bun"), 0);
    sourceLevel = Node("truck_source", 1);
    auto& spawn = Point("Spawn", {0, 1, 0});
    source = &World().CreateObject("Source")->AddComponent<ModelStackableSource>([&](ModelStackableSource& s) {
      s.node = sourceLevel;
      // Works out at one item a second, as the counts below show: 3 items after 3 s, and 10 after
      // ten seconds with open doors.
      s.channel = {Node("truck_source_channel", 0), {{100, 1.f}}};
      s.spawnPoint = &spawn;
      s.batch = pile;
    });
  }

  ModelDeliveryCar& Truck(int level, int moveDuration = 5) {
    truckLevel = Node("truck", level);
    auto* o = World().CreateObject("Truck");
    auto* body = World().CreateObject("Truck/Body", o);
    return o->AddComponent<ModelDeliveryCar>([&](ModelDeliveryCar& t) {
      t.node = truckLevel;
      t.source = source;
      // Where the body starts, relative to the truck. With a move of 5 s it covers 20 units at 4 a
      // second, so it is at -16 after one second.
      t.outPos = {0, 0, -20};
      t.moveDuration = moveDuration;
      t.car = &body->Tf();
    });
  }

  // Real seconds in quarter steps; the game clock runs along at a time scale of 1.
  void Until(double seconds) {
    while (engine::Time::RealtimeSinceStartupAsDouble() + 1e-9 < seconds) World().Frame(0.25);
  }

  ModelStackableBatch* pile = nullptr;
  ProgressionNode* sourceLevel = nullptr;
  ProgressionNode* truckLevel = nullptr;
  ModelStackableSource* source = nullptr;
};

TEST_F(TruckTest, ItsSourceProducesOnlyWhileTheTruckIsParkedWithItsDoorsOpen) {
  engine::ScriptedRandom::PushValue(0.f);  // no initial delay
  auto& truck = Truck(1);
  auto& body = *truck.car;
  EXPECT_TRUE(source->Muted());
  EXPECT_EQ(body.LocalPosition(), Vector3(0, 0, -20));
  EXPECT_EQ(truck.DeliveryTimerLabel.Value(), "");

  // Label and fill show the driving time left until the truck is parked, out and in together, so
  // the whole is 2 x 5 = 10 s. At 17.5 the truck has driven out for half a second: 9.5 s are left,
  // the fill is 0.95 and the label rounds to 10.
  struct Mark {
    double at;
    bool gate, doors, muted;
    const char* label;
    float fill;
    float z;
  };
  // One loop of 5 + 1 + 10 + 1 + 5 s, and the next drive in.
  const Mark marks[] = {
      {1.0, false, false, true, "4", 0.4f, -16},
      {2.5, false, false, true, "3", 0.25f, -10},  // 2.5 rounds away from zero
      {5.5, true, false, true, "0", 0.f, 0},
      {6.5, true, true, false, "0", 0.f, 0},
      {15.5, true, true, false, "0", 0.f, 0},
      {16.5, true, false, true, "0", 0.f, 0},
      {17.5, false, false, true, "10", 0.95f, -2},
      {20.f, false, false, true, "7", 0.7f, -12},
      {23.f, false, false, true, "4", 0.4f, -16},
      {28.5, true, true, false, "0", 0.f, 0},
  };
  for (const Mark& m : marks) {
    // The marks are multiples of the quarter-second step, so each is reached exactly.
    Until(m.at);
    SCOPED_TRACE(m.at);
    EXPECT_EQ(truck.GateOpen.Value(), m.gate);
    EXPECT_EQ(truck.TruckOpen.Value(), m.doors);
    EXPECT_EQ(source->Muted(), m.muted);
    EXPECT_EQ(truck.DeliveryTimerLabel.Value(), m.label);
    EXPECT_NEAR(truck.DeliveryTimerFill.Value(), m.fill, 1e-5f);
    EXPECT_NEAR(body.LocalPosition().z, m.z, 1e-4f);
    // The doors have been open for half a second, too short for a first item. Had the source
    // worked on while muted, items would be here already.
    if (m.at == 6.5) {
      EXPECT_EQ(pile->Amount.Value(), 0);
    }
  }
  EXPECT_EQ(pile->Amount.Value(), 10);  // ten seconds of work; the next half second finishes no item
}

TEST_F(TruckTest, BeforeItIsBoughtTheSourceProducesLikeAnyAndTheLoopStartsOnce) {
  auto& truck = Truck(0);
  Until(3.0);
  EXPECT_FALSE(source->Muted());
  EXPECT_EQ(pile->Amount.Value(), 3);
  // An unbought truck builds no sequence, so it leaves the source alone.
  EXPECT_EQ(truck.Sequence(), nullptr);

  engine::ScriptedRandom::PushValue(0.5f);  // 2.5 s before the first drive
  truckLevel->SetProgress(1);
  // The source is muted at the purchase, before the truck has even set off.
  EXPECT_TRUE(source->Muted());
  auto sequence = truck.Sequence();
  truckLevel->SetProgress(2);  // already running: not built again
  EXPECT_EQ(truck.Sequence(), sequence);
  // Bought at 3.0 with a delay of 2.5 s, the truck sets off at 5.5, so the label is still empty at
  // 5.0. At 6.0 there are 4.5 s left, which rounds to 5.
  Until(5.0);
  EXPECT_EQ(truck.DeliveryTimerLabel.Value(), "");
  Until(6.0);
  EXPECT_EQ(truck.DeliveryTimerLabel.Value(), "5");
  EXPECT_EQ(pile->Amount.Value(), 3);

  World().Destroy(&truck.Owner());
  // The test keeps its own hold on the sequence, so it can see that destroying the truck stopped
  // it.
  EXPECT_FALSE(sequence->IsRunning());
}

// The timer's kept text always reads as a fresh format would, counting down
// or up, in fine steps and across the ends of every second and half second.
TEST(WholeSecondsTextTest, ReadsAsAFreshFormatWhicheverWayTheValueMoves) {
  std::vector<float> values;
  // Steps far finer than a rounding boundary, from 0 to 11.1.
  for (int i = 0; i <= 30000; ++i) values.push_back(static_cast<float>(i) * 0.00037f);
  for (int k = 0; k <= 24; ++k)
    for (float d : {-1e-6f, 0.f, 1e-6f, -1e-3f, 1e-3f}) values.push_back(static_cast<float>(k) * 0.5f + d);
  // Negative values, minus zero and sizes well beyond what a countdown reaches.
  for (float v : {-0.7f, -0.f, 999.49f, 999.5f, 1000.f, 12345.5f, 1e9f}) values.push_back(v);
  World::Stacking::WholeSecondsText text;
  // An assertion inside the lambda ends that call alone, so the loops go on and report further
  // mismatches.
  auto check = [&](float v) { ASSERT_EQ(text.Of(v), Core::Utils::Format("{0:0}", v)) << v; };
  // One text object serves both directions, since what it kept from the previous value is the
  // thing being tested.
  for (float v : values) check(v);
  for (auto it = values.rbegin(); it != values.rend(); ++it) check(*it);
}

TEST_F(TruckTest, AMoveDurationOfZeroGivesAFillOfZero) {
  engine::ScriptedRandom::PushValue(0.f);
  auto& truck = Truck(1, 0);
  // 60 quarter steps are 15 s, more than a whole loop, which without driving takes 1 + 10 + 1 = 12
  // s. The fill's whole is then zero, and a plain division would give NaN.
  for (int i = 0; i < 60; ++i) {
    World().Frame(0.25);
    ASSERT_FALSE(std::isnan(truck.DeliveryTimerFill.Value()));
    EXPECT_EQ(truck.DeliveryTimerFill.Value(), 0.f);
  }
  EXPECT_EQ(truck.DeliveryTimerLabel.Value(), "0");
}

TEST_F(MachineTest, TheRecyclerBinsTheLowestListedItemOnePerCallAndLeavesOthers) {
  auto* bun = Kind("Bun");
  auto* cup = Kind("Cup");
  auto& bin = World().CreateObject("Bin")->AddComponent<ModelStackableRecycler>([&](ModelStackableRecycler& r) {
    r.unstackPoint = &Point("BinMouth", {5, 0, 0});
    r.recyclable = {bun};
  });
  int binned = 0;
  bin.OnRecycle.AddListener(Core::MVVM::Listener<>(&bin, [&] { ++binned; }));
  auto& stack = Stack(5);
  stack.vibrate = true;
  // The cup goes in first and lies at the bottom, so the recycler has to look past it to find a
  // bun.
  Load(stack, cup, 1);
  Load(stack, bun, 2);
  const std::size_t pulses = Light();

  bin.OnStack(&stack);
  EXPECT_EQ(binned, 1);
  ASSERT_EQ(stack.Count(), 2);
  EXPECT_EQ(stack.Stack()[0]->Definition.TryGet(), cup);
  // The item leaves the stack and is reported at once, but the pulse and the return to the pool
  // are checked after its flight to the bin.
  World().Frames(25, 1.0 / 60.0);
  EXPECT_EQ(Light(), pulses + 1);
  EXPECT_EQ(Core::Pooling::PrefabPool<ModelStackable>::Instance(bun->template_.Get()).FreeCount(), 1u);

  bin.OnStack(&stack);
  bin.OnStack(&stack);  // only the cup is left: it passes unchanged
  // The first of these two calls takes the last bun and the second finds nothing to take, so the
  // count rises by one.
  EXPECT_EQ(binned, 2);
  ASSERT_EQ(stack.Count(), 1);
  EXPECT_EQ(stack.Stack()[0]->Definition.TryGet(), cup);
}

}  // namespace
}  // namespace stacking_test
