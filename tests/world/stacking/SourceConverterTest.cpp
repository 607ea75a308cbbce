/*
 * Checks three machines that put goods on piles: a source working on a cooldown, an auto converter
 * working on a conversion time, and a converter that takes a full set of inputs and then needs an
 * operator or a player. One progression node says whether the machine is bought, and another picks
 * the row of its settings table, which also sets pile capacity. The tests wire this up in a
 * fixture, advance the world by frames, then read amounts, progress and work flags. A kStep frame
 * is a quarter second, exact in binary floats, so sums such as 0.75 compare equal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/pooling/PrefabPool.h"
#include "engine/Console.h"
#include "tests/world/stacking/MachineFixture.h"
#include "world/stacking/ModelStackableConverter.h"
#include "world/stacking/ModelStackableSource.h"

namespace stacking_test {
namespace {

using engine::Vector3;
using World::Stacking::ModelStackableAutoConverter;
using World::Stacking::ModelStackableConverter;
using World::Stacking::ModelStackableSource;
using World::Stacking::StackableConverterEntry;
using World::Stacking::StackableConverterLevel;
using World::Stacking::StackableConverterOperatorLevel;
using World::Stacking::StackableSourceLevel;

class SourceTest : public MachineTest {
 protected:
  // The settings are filled in the callback, so the component starts with its nodes, pile and
  // spawn point in place: when this returns, a bought source has already set the capacity and
  // spent its initial count. A level row is a capacity and a cooldown in seconds, so {4, 1.f}
  // means up to four items, one a second.
  ModelStackableSource& Source(ModelStackableBatch& pile, int buildingLevel, int initialCount,
                               std::vector<StackableSourceLevel> levels = {{4, 1.f}}) {
    building = Node("source_building", buildingLevel);
    table = Node("source_channel", 0);
    auto* o = World().CreateObject("Source");
    auto& spawn = Point("SourceSpawn", {0, 3, 0});
    return o->AddComponent<ModelStackableSource>([&](ModelStackableSource& s) {
      s.node = building;
      s.channel = {table, levels};
      s.spawnPoint = &spawn;
      s.batch = &pile;
      s.initialCount = initialCount;
    });
  }

  ProgressionNode* building = nullptr;
  ProgressionNode* table = nullptr;
};

TEST_F(SourceTest, ABoughtSourceFillsToItsInitialCountThenMakesAnItemPerCooldownUpToMaxAmount) {
  auto* bun = Kind("Bun");
  auto& pile = Pile(bun, 0);
  auto& source = Source(pile, 1, 2, {{4, 1.f}, {6, 0.5f}});
  EXPECT_EQ(pile.Capacity.Value(), 4);
  EXPECT_EQ(pile.Amount.Value(), 2);
  EXPECT_EQ(source.initialCount, 0);

  World().Frames(3, kStep);
  EXPECT_EQ(pile.Amount.Value(), 2);
  EXPECT_TRUE(source.IsWork.Value());
  EXPECT_EQ(source.Timer(), 0.75f);
  World().Frame(kStep);  // the fourth quarter: one item, from the spawn point
  EXPECT_EQ(pile.Amount.Value(), 3);
  EXPECT_EQ(source.Timer(), 0.f);
  EXPECT_EQ(pile.Content().back()->Tf().Position().y, 3.f);

  World().Frames(4, kStep);
  EXPECT_EQ(pile.Amount.Value(), 4);
  World().Frames(8, kStep);  // full: neither counts nor makes more
  EXPECT_EQ(pile.Amount.Value(), 4);
  EXPECT_FALSE(source.IsWork.Value());
  EXPECT_EQ(source.Timer(), 0.f);

  table->SetProgress(1);  // the next level: a bigger pile and a faster cooldown
  EXPECT_EQ(pile.Capacity.Value(), 6);
  World().Frames(2, kStep);
  EXPECT_EQ(pile.Amount.Value(), 5);
}

// The timer is neither reset nor advanced while the pile is full. It holds 0.5 s through six
// frames, reads 0.75 s one frame after the pop, and gives a new item at 1 s.
TEST_F(SourceTest, AFullPileKeepsTheTimerAndProductionResumesFromItOnceAnItemIsTaken) {
  auto* bun = Kind("Bun");
  auto& pile = Pile(bun, 0);
  auto& source = Source(pile, 1, 0, {{2, 1.f}});
  World().Frames(9, kStep);  // items at 1 s and 2 s, then a frame at the full pile
  EXPECT_EQ(pile.Amount.Value(), 2);
  EXPECT_FALSE(source.IsWork.Value());
  EXPECT_EQ(source.Timer(), 0.f);

  source.SetTimer(0.5f);  // a count kept from before the pile filled up
  World().Frames(6, kStep);
  EXPECT_EQ(source.Timer(), 0.5f);
  ModelStackable* taken = pile.Pop();
  ASSERT_NE(taken, nullptr);
  World().Frame(kStep);
  EXPECT_TRUE(source.IsWork.Value());
  EXPECT_EQ(source.Timer(), 0.75f);
  World().Frame(kStep);
  EXPECT_EQ(pile.Amount.Value(), 2);
}

// Muting freezes the whole tick: the timer stays at the 0.5 s it had reached and IsWork is left as
// it was, although the pile goes from empty to full to one short meanwhile. After unmuting, two
// frames complete the second.
TEST_F(SourceTest, AMutedSourceNeitherCountsNorRefreshesIsWork) {
  auto* bun = Kind("Bun");
  auto& pile = Pile(bun, 0);
  auto& source = Source(pile, 1, 0, {{3, 1.f}});
  World().Frames(2, kStep);
  EXPECT_TRUE(source.IsWork.Value());
  source.SetMuted(true);
  // Filled by somebody else while muted: IsWork keeps its last value.
  for (int i = 0; i < 3; ++i) pile.Spawn(pile.Owner().Tf());
  World().Frames(8, kStep);
  EXPECT_EQ(pile.Amount.Value(), 3);
  EXPECT_TRUE(source.IsWork.Value());
  EXPECT_EQ(source.Timer(), 0.5f);
  pile.Pop();
  World().Frames(4, kStep);
  EXPECT_EQ(pile.Amount.Value(), 2);
  source.SetMuted(false);
  World().Frame(kStep);
  EXPECT_EQ(source.Timer(), 0.75f);
  World().Frames(1, kStep);
  EXPECT_EQ(pile.Amount.Value(), 3);
}

TEST_F(SourceTest, AnUnboughtSourceWaitsAndSpendsItsInitialCountOnceWhenBought) {
  auto* bun = Kind("Bun");
  auto& pile = Pile(bun, 0);
  auto& source = Source(pile, 0, 3, {{5, 1.f}});
  EXPECT_EQ(pile.Capacity.Value(), 5);  // the channel applies whatever the building level
  World().Frames(12, kStep);
  EXPECT_EQ(pile.Amount.Value(), 0);
  EXPECT_FALSE(source.IsWork.Value());
  EXPECT_EQ(source.initialCount, 3);

  // The top-up happens inside this call, through the node's change, since no frame runs before the
  // amount is read.
  building->SetProgress(1);
  EXPECT_EQ(pile.Amount.Value(), 3);
  pile.Pop();
  pile.Pop();
  building->SetProgress(2);  // spent: no second top-up
  EXPECT_EQ(pile.Amount.Value(), 1);
}

// The component is added with no settings at all. Three frames show that later ticks do not log
// again, and with no channel node the command getter returns null instead of failing.
TEST_F(SourceTest, MissingSettingsAreLoggedOnceAndTheSourceStaysIdle) {
  auto* o = World().CreateObject("Broken");
  auto& source = o->AddComponent<ModelStackableSource>();
  World().Frames(3, kStep);
  EXPECT_TRUE(engine::Console::Contains(engine::LogType::Error, "ModelStackableSource /Broken needs a node, a channel node, a pile of a kind and a spawn point."));
  EXPECT_EQ(Logged(engine::LogType::Error).size(), 1u);
  EXPECT_EQ(source.SourceUpgraded(), nullptr);
}

// The source hands out the address of the node's own command, not a relay. The lookup by string
// must lead to the same object as the typed getter.
TEST_F(SourceTest, SourceUpgradedIsTheChannelNodesUpgradeCommandForViews) {
  auto& pile = Pile(Kind("Bun"), 0);
  auto& source = Source(pile, 1, 0);
  EXPECT_EQ(source.SourceUpgraded(), &table->OnProgress);
  EXPECT_EQ(source.GetCommand("SourceUpgraded"), &table->OnProgress);
  int feedback = 0;
  source.GetCommand("SourceUpgradeFeedback")->AddListener(Core::MVVM::Listener<>(&source, [&] { ++feedback; }));
  source.SourceUpgradeFeedback.Emit();  // what the upgrade feedback binding sends
  EXPECT_EQ(feedback, 1);
}

// --- auto converter -------------------------------------------------------------

class AutoConverterTest : public MachineTest {
 protected:
  // A level row holds the conversion time in seconds and a capacity figure whose fraction is
  // dropped, so {1.f, 2.9f} gives a pile of 2.
  ModelStackableAutoConverter& Auto(ModelStackableBatch& pile, int buildingLevel,
                                    std::vector<StackableConverterLevel> levels) {
    building = Node("auto_building", buildingLevel);
    table = Node("auto_channel", 0);
    auto& point = Point("AutoPoint", {0, 2, 0});
    return World().CreateObject("Auto")->AddComponent<ModelStackableAutoConverter>(
        [&](ModelStackableAutoConverter& a) {
          a.node = building;
          a.channel = {table, levels};
          a.conversionPoint = &point;
          a.result = &pile;
        });
  }
  ProgressionNode* building = nullptr;
  ProgressionNode* table = nullptr;
};

TEST_F(AutoConverterTest, ProgressCountsSecondsAndTheMachineStopsExactlyWhenItsPileIsFull) {
  auto* cup = Kind("Cup");
  auto& pile = Pile(cup, 0);
  auto& machine = Auto(pile, 1, {{1.f, 2.9f}});
  EXPECT_EQ(pile.Capacity.Value(), 2);
  EXPECT_EQ(machine.ConversionTime(), 1.f);
  EXPECT_FALSE(machine.IsWork.Value());

  World().Frames(3, kStep);
  EXPECT_TRUE(machine.IsWork.Value());
  EXPECT_EQ(machine.Progress.Value(), 0.75f);  // seconds, not a fraction
  // A baseline taken before the first item exists, so the later check counts just the two pushes.
  const std::size_t pulses = Light();
  World().Frame(kStep);
  EXPECT_EQ(pile.Amount.Value(), 1);
  EXPECT_EQ(machine.Progress.Value(), 0.f);
  World().Frames(4, kStep);
  EXPECT_EQ(pile.Amount.Value(), 2);
  World().Frames(25, 1.0 / 60.0);  // the push flights end with a pulse each
  EXPECT_EQ(Light(), pulses + 2);

  World().Frames(8, kStep);
  EXPECT_FALSE(machine.IsWork.Value());
  EXPECT_EQ(pile.Amount.Value(), 2);
  EXPECT_EQ(machine.Progress.Value(), 0.f);
  pile.Pop();
  World().Frames(4, kStep);
  EXPECT_EQ(pile.Amount.Value(), 2);
}

TEST_F(AutoConverterTest, AnOverfullPileStopsItTooAndAnUnboughtOneDoesNothing) {
  auto* cup = Kind("Cup");
  auto& pile = Pile(cup, 0);
  auto& machine = Auto(pile, 0, {{0.5f, 1.f}});
  World().Frames(8, kStep);
  EXPECT_EQ(pile.Amount.Value(), 0);
  EXPECT_FALSE(machine.IsWork.Value());

  for (int i = 0; i < 2; ++i) pile.Spawn(pile.Owner().Tf());  // 2/1: IsFull reads false again
  EXPECT_FALSE(pile.IsFull.Value());
  // The pile already holds more than its capacity while IsFull is false, so a machine that looked
  // at that flag alone would go on producing. The unchanged amount after two seconds shows that
  // this one does not rely on it.
  building->SetProgress(1);
  World().Frames(8, kStep);
  EXPECT_EQ(pile.Amount.Value(), 2);
  EXPECT_FALSE(machine.IsWork.Value());
}

// With no time to wait, a tick finishes one conversion and no more, so output follows the frame
// count: three frames, three items. The capacity of 10 keeps the pile from stopping it.
TEST_F(AutoConverterTest, AConversionTimeOfZeroMakesAnItemEveryFrame) {
  auto* cup = Kind("Cup");
  auto& pile = Pile(cup, 0);
  Auto(pile, 1, {{0.f, 10.f}});
  World().Frames(3, kStep);
  EXPECT_EQ(pile.Amount.Value(), 3);
}

// --- converter ----------------------------------------------------------------

class ConverterTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    flour = Kind("Flour");
    milk = Kind("Milk");
    dough = Kind("Dough");
    flourPile = &Pile(flour, 0, {-10, 0, 0}, "FlourPile");
    milkPile = &Pile(milk, 0, {-10, 0, 5}, "MilkPile");
    doughPile = &Pile(dough, 0, {10, 0, 0}, "DoughPile");
  }

  // A source entry is a pile, the amount one conversion takes and a base capacity, which the
  // channel row's 1.5 multiplies. An operatorLevel of 0 leaves the machine without an operator,
  // and 1 provides one.
  ModelStackableConverter& Converter(int buildingLevel, int operatorLevel, float duration = 1.f) {
    building = Node("conv_building", buildingLevel);
    table = Node("conv_channel", 0);
    operatorNode = Node("conv_operator", operatorLevel);
    auto& point = Point("ConversionPoint", {0, 1, 0});
    auto* o = World().CreateObject("Converter");
    auto& machine = o->AddComponent<ModelStackableConverter>([&](ModelStackableConverter& c) {
      c.node = building;
      c.channel = {table, {{duration, 1.5f}}};
      c.channelOperator = {operatorNode, {StackableConverterOperatorLevel{}}};
      c.conversionPoint = &point;
      c.source = {StackableConverterEntry{flourPile, 2, 4}, StackableConverterEntry{milkPile, 1, 3}};
      c.result = doughPile;
      // Names the boolean on the player's model that is switched on while the player works here.
      c.activatorAnimation = "IsWorking";
    });
    // Centred at the origin, so a walker at {0, 0, 0} stands in it and one at {20, 0, 0} does not.
    WorkArea(*o, {0, 0, 0});
    return machine;
  }

  void Fill(ModelStackableBatch& pile, int n) {
    for (int i = 0; i < n; ++i) pile.Spawn(pile.Owner().Tf());
  }

  StackableDefinition* flour = nullptr;
  StackableDefinition* milk = nullptr;
  StackableDefinition* dough = nullptr;
  ModelStackableBatch* flourPile = nullptr;
  ModelStackableBatch* milkPile = nullptr;
  ModelStackableBatch* doughPile = nullptr;
  ProgressionNode* building = nullptr;
  ProgressionNode* table = nullptr;
  ProgressionNode* operatorNode = nullptr;
};

// Loading is all or nothing. Three flour without milk stay untouched for three frames; once one
// milk is there, a single frame takes 2 flour and 1 milk, which leaves 1 and 0.
TEST_F(ConverterTest, InputsLoadOnlyAsAWholeSetAndInTheSameFrame) {
  auto& machine = Converter(1, 0);
  EXPECT_EQ(flourPile->Capacity.Value(), 6);  // floor(1.5 x 4)
  EXPECT_EQ(milkPile->Capacity.Value(), 4);   // floor(1.5 x 3)
  Fill(*flourPile, 3);
  World().Frames(3, kStep);
  EXPECT_FALSE(machine.IsLoaded.Value());
  EXPECT_EQ(flourPile->Amount.Value(), 3);

  Fill(*milkPile, 1);
  World().Frame(kStep);
  EXPECT_TRUE(machine.IsLoaded.Value());
  EXPECT_EQ(flourPile->Amount.Value(), 1);
  EXPECT_EQ(milkPile->Amount.Value(), 0);
  // Nobody works it: loaded, but neither working nor converting.
  World().Frames(8, kStep);
  EXPECT_FALSE(machine.IsWork.Value());
  EXPECT_EQ(machine.Progress.Value(), 0.f);
  EXPECT_EQ(doughPile->Amount.Value(), 0);
  // The taken items fly into the machine and go back to their pools.
  World().Frames(25, 1.0 / 60.0);
  EXPECT_EQ(Core::Pooling::PrefabPool<ModelStackable>::Instance(flour->template_.Get()).FreeCount(), 2u);
}

TEST_F(ConverterTest, AnOperatorRunsItAtOneStepPerFrame) {
  auto& machine = Converter(1, 1, 1.f);
  Fill(*flourPile, 4);
  Fill(*milkPile, 2);
  World().Frame(kStep);  // loads and takes its first step
  EXPECT_TRUE(machine.IsLoaded.Value());
  EXPECT_TRUE(machine.IsWork.Value());
  EXPECT_EQ(machine.Progress.Value(), 0.25f);
  World().Frames(3, kStep);
  EXPECT_EQ(doughPile->Amount.Value(), 1);
  // Two flour and one milk are still waiting, but the next set is loaded on the following frame,
  // not on the one that finishes an item. That frame also takes a step, so the second item needs
  // four frames as well.
  EXPECT_FALSE(machine.IsLoaded.Value());
  EXPECT_EQ(machine.Progress.Value(), 0.f);
  World().Frames(4, kStep);
  EXPECT_EQ(doughPile->Amount.Value(), 2);
  World().Frames(4, kStep);  // inputs spent: nothing more, IsWork follows IsLoaded
  EXPECT_EQ(doughPile->Amount.Value(), 2);
  EXPECT_FALSE(machine.IsWork.Value());
}

// Progress here is a fraction of the duration, not seconds. Two steps of 0.25 s in one frame are
// 0.5 s of work out of 2 s, hence 0.25 and then 0.5. Leaving puts Progress back to zero, but the
// inputs stay in the machine and need not be loaded again.
TEST_F(ConverterTest, APlayerInTheWorkAreaAddsAStepAndLeavingRestartsTheConversionKeepingTheLoad) {
  auto& machine = Converter(1, 0, 2.f);
  auto& player = Walker({0, 0, 0});
  Fill(*flourPile, 2);
  Fill(*milkPile, 1);
  World().Frame(kStep);  // the enter report (no step) and the load
  EXPECT_TRUE(player.IsWorking.Value());
  EXPECT_TRUE(machine.PlayerWorks.Value());
  EXPECT_TRUE(machine.IsLoaded.Value());
  World().Frame(kStep);  // a stay step and a per-frame step
  EXPECT_EQ(machine.Progress.Value(), 0.25f);
  World().Frame(kStep);
  EXPECT_EQ(machine.Progress.Value(), 0.5f);

  player.Owner().Tf().SetPosition({20, 0, 0});
  World().Frame(kStep);
  EXPECT_FALSE(player.IsWorking.Value());
  EXPECT_FALSE(machine.PlayerWorks.Value());
  EXPECT_EQ(machine.Progress.Value(), 0.f);
  EXPECT_TRUE(machine.IsLoaded.Value());
  EXPECT_TRUE(machine.IsWork.Value());  // refreshed only while somebody works it

  player.Owner().Tf().SetPosition({0, 0, 0});
  World().Frames(5, kStep);  // enter, then four frames of two steps: 2 s of work in 1 s
  EXPECT_EQ(doughPile->Amount.Value(), 1);
  EXPECT_FALSE(machine.IsLoaded.Value());
  EXPECT_EQ(flourPile->Amount.Value(), 0);
}

// Unlike the auto converter, this machine does not stop at a full result pile. With a duration of
// one step it finishes a set per frame, so 6 flour and 3 milk become 3 items on a pile with room
// for 1.
TEST_F(ConverterTest, TheResultPileFillsBeyondItsCapacity) {
  auto& machine = Converter(1, 1, 0.25f);
  doughPile->Capacity.SetValue(1);
  Fill(*flourPile, 6);
  Fill(*milkPile, 3);
  World().Frames(6, kStep);
  EXPECT_EQ(doughPile->Amount.Value(), 3);
  EXPECT_FALSE(doughPile->IsFull.Value());
  EXPECT_FALSE(machine.IsLoaded.Value());
}

// The milk counts as enough from the start, yet its pile refuses to give while an item is still
// flying to it. The flour must then stay as well, because a set is taken whole or not at all.
TEST_F(ConverterTest, AnInputThatCannotGiveNowCountsAsLacking) {
  auto& machine = Converter(1, 1);
  milkPile->denyConcurrentUse = true;
  Fill(*flourPile, 2);
  Fill(*milkPile, 1);  // its push flight runs for 0.3 s
  EXPECT_TRUE(machine.source[1].CanConvert());
  World().Frame(1.0 / 60.0);
  EXPECT_FALSE(machine.IsLoaded.Value());
  EXPECT_EQ(flourPile->Amount.Value(), 2);
  EXPECT_EQ(milkPile->Amount.Value(), 1);
  // About 0.42 s, longer than the 0.3 s flight but shorter than the 1 s conversion, so the set is
  // loaded and not yet used up.
  World().Frames(25, 1.0 / 60.0);
  EXPECT_TRUE(machine.IsLoaded.Value());
  EXPECT_EQ(flourPile->Amount.Value(), 0);
  EXPECT_EQ(milkPile->Amount.Value(), 0);
}

// Tick is called directly with no elapsed time. Loading and finishing fit in that one call, and
// progress must not come from dividing 0 by 0, which would give NaN.
TEST_F(ConverterTest, ADurationOfZeroCompletesAtTheNextStepEvenInAPausedFrame) {
  auto& machine = Converter(1, 1, 0.f);
  Fill(*flourPile, 2);
  Fill(*milkPile, 1);
  machine.Tick(0.f);
  EXPECT_EQ(doughPile->Amount.Value(), 1);
  EXPECT_EQ(machine.Progress.Value(), 0.f);
  EXPECT_FALSE(std::isnan(machine.Progress.Value()));
}

// The building level gates the work, not the loading: the inputs are taken, but the walker's flag
// stays off and no progress is made.
TEST_F(ConverterTest, AnUnboughtConverterIgnoresItsWorkAreaButStillLoads) {
  auto& machine = Converter(0, 0);
  auto& player = Walker({0, 0, 0});
  Fill(*flourPile, 2);
  Fill(*milkPile, 1);
  World().Frames(4, kStep);
  EXPECT_FALSE(player.IsWorking.Value());
  EXPECT_FALSE(machine.PlayerWorks.Value());
  EXPECT_TRUE(machine.IsLoaded.Value());
  EXPECT_EQ(machine.Progress.Value(), 0.f);
}

TEST_F(ConverterTest, AMissingActivatorFlagIsWarnedAboutAndTheMachineStillWorks) {
  auto& machine = Converter(1, 0, 1.f);
  machine.activatorAnimation = "IsCooking";
  Walker({0, 0, 0});
  Fill(*flourPile, 2);
  Fill(*milkPile, 1);
  // One frame to enter and load, then two frames of two steps each: 4 x 0.25 s is the full second.
  World().Frames(3, kStep);
  EXPECT_TRUE(machine.PlayerWorks.Value());
  EXPECT_EQ(machine.Progress.Value(), 0.f);  // completed at two steps a frame
  EXPECT_EQ(doughPile->Amount.Value(), 1);
  EXPECT_FALSE(Logged(engine::LogType::Warning).empty());
}

// References inside the template must point into the copy after instantiation. If the copied entry
// still led to the template's pile, copies would share their input.
TEST_F(ConverterTest, ACopyOfAConverterTemplateWorksItsOwnInputPiles) {
  auto* t = World().CreateTemplate("ConverterTemplate");
  auto* input = World().CreateTemplateChild(t, "Input");
  auto& inputPile = input->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
    b.definition = flour;
    b.anchor = &input->Tf();
  });
  t->AddComponent<ModelStackableConverter>([&](ModelStackableConverter& c) {
    c.channel = {Node("copy_channel", 0), {{1.f, 2.f}}};
    c.conversionPoint = &t->Tf();
    c.source = {StackableConverterEntry{&inputPile, 1, 3}};
    c.result = doughPile;
  });
  auto* copy = World().Instantiate(t);
  auto* machine = copy->GetComponent<ModelStackableConverter>();
  ASSERT_NE(machine, nullptr);
  auto* copiedPile = copy->Child(0)->GetComponent<ModelStackableBatch>();
  ASSERT_NE(copiedPile, nullptr);
  EXPECT_EQ(machine->source[0].batch.TryGet(), copiedPile);
  // The base capacity of 3 times the row's 2 gives 6, set on the copy's pile even though no
  // building node is assigned.
  EXPECT_EQ(copiedPile->Capacity.Value(), 6);
  EXPECT_EQ(machine->source[0].requirement, 1);
}

}  // namespace
}  // namespace stacking_test
