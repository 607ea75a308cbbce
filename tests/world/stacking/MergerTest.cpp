/*
 * Exercises a merger by handing it stacks and checking which cell fills, which frees and when.
 * Merger() builds one with its cells, fills the shared cells vector and counts MergeFx in fx; a
 * test then loads a stack, calls OnStack and steps frames. A pass may merge, pick or drop, and
 * drops and picks start a cooldown measured in real time. A merge takes its two items at once but
 * yields its result after a delay, so checks sit on both sides of that delay. A result that finds
 * no free cell is held, and the later tests follow it to release or destruction.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pooling/PrefabPool.h"
#include "engine/Console.h"
#include "engine/Time.h"
#include "tests/world/stacking/ExchangeFixture.h"
#include "world/stacking/ModelStackableMerger.h"

namespace stacking_test {
namespace {

using engine::Vector3;
using World::Stacking::MergeFormula;
using World::Stacking::MergerCell;
using World::Stacking::MergerConfiguration;
using World::Stacking::ModelStackableMerger;

constexpr double kFrame = 1.0 / 60.0;

class MergerTest : public StackExchangeTest {
 protected:
  void SetUp() override {
    StackExchangeTest::SetUp();
    bun = Kind("Bun");
    bigBun = Kind("BigBun");
    hugeBun = Kind("HugeBun");
    cup = Kind("Cup");
    config = World().CreateAsset<MergerConfiguration>("Formulas", [&](MergerConfiguration& c) {
      // Order matters here. Bun is the source of two formulas and the first one wins, so two buns
      // give a bigBun and not a cup. Cup is the source of none, which makes it the filler kind
      // that neither drops nor merges.
      c.formulas = {MergeFormula{bun, bigBun}, MergeFormula{bigBun, hugeBun}, MergeFormula{bun, cup}};
    });
  }

  // A merger at the origin, its merge point above it, its cells along x.
  ModelStackableMerger& Merger(const std::vector<Vector3>& cellsAt) {
    auto* o = World().CreateObject("Merger");
    auto* point = World().CreateObject("Merger/Point", o);
    point->Tf().SetPosition({0, 2, 0});
    auto& merger = o->AddComponent<ModelStackableMerger>([&](ModelStackableMerger& m) {
      m.configuration = config;
      m.mergePoint = &point->Tf();
    });
    // cells[i] lies at cellsAt[i], so a test's index stands for a position. The cells are added
    // after the merger component, so the merger has to find children that did not exist when it
    // was added. The vector is appended to and not cleared, so a test calls Merger() once.
    for (std::size_t i = 0; i < cellsAt.size(); ++i) {
      auto* c = World().CreateObject("Merger/Cell" + std::to_string(i), o);
      c->Tf().SetPosition(cellsAt[i]);
      cells.push_back(&c->AddComponent<MergerCell>());
    }
    fx = 0;
    // Counts finished merges: MergeFx is raised when the result appears, not when the two items
    // leave.
    merger.MergeFx.AddListener(Core::MVVM::Listener<>(&merger, [this] { ++fx; }));
    return merger;
  }

  // An empty cell and an item without a definition both give null, so a match with a kind also
  // proves that the cell is occupied.
  const StackableDefinition* KindIn(int cell) const {
    const ModelStackable* item = cells[static_cast<std::size_t>(cell)]->Content();
    return item != nullptr ? item->Definition.TryGet() : nullptr;
  }

  // Game time and real time move together at a time scale of 1.
  void Wait(double seconds) { World().Frames(static_cast<int>(seconds / kFrame + 0.5), kFrame); }

  StackableDefinition* bun = nullptr;
  StackableDefinition* bigBun = nullptr;
  StackableDefinition* hugeBun = nullptr;
  StackableDefinition* cup = nullptr;
  MergerConfiguration* config = nullptr;
  std::vector<MergerCell*> cells;
  int fx = 0;
};

TEST_F(MergerTest, DropThenCooldownThenMergeAndTheResultLandsInTheFirstFreeCell) {
  auto& merger = Merger({{0.5f, 0, 0}, {-0.5f, 0, 0}});
  auto& stack = Stack(5);
  Load(stack, bun, 2);
  ASSERT_EQ(merger.Cells().size(), 2u);

  merger.OnStack(&stack);  // drop
  EXPECT_EQ(KindIn(0), bun);
  EXPECT_EQ(stack.Count(), 1);
  // The cooldown is kept as a point in real time, not as seconds left, so the expected value is
  // now plus 2.
  EXPECT_DOUBLE_EQ(merger.CooldownTime(), engine::Time::RealtimeSinceStartupAsDouble() + 2.0);
  merger.OnStack(&stack);  // cooling down: neither merges nor picks
  EXPECT_EQ(stack.Count(), 1);
  EXPECT_EQ(KindIn(0), bun);

  // 2.05 s is 123 frames, just past the 2 s deadline.
  Wait(2.05);
  merger.OnStack(&stack);  // merge: both fly to the merge point, the cell frees at once
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_TRUE(cells[0]->IsFree());
  EXPECT_EQ(merger.PendingResults(), 1);
  EXPECT_EQ(fx, 0);

  // 15 frames here and 6 more below bracket the delay: no result at 0.25 s, a result by 0.35 s.
  Wait(0.25);
  EXPECT_EQ(fx, 0);
  Wait(0.1);
  EXPECT_EQ(fx, 1);
  EXPECT_EQ(KindIn(0), bigBun);  // the first formula with that source decides
  EXPECT_TRUE(cells[1]->IsFree());
  Wait(0.5);
  // By now the result has flown from the merge point, 2 up, and rests in its cell.
  EXPECT_NEAR(glm::distance(cells[0]->Content()->Tf().Position(), Vector3(0.5f, 0, 0)), 0.f, 1e-5f);
}

TEST_F(MergerTest, KindsThatAreNoFormulasSourceAreNeverDropped) {
  auto& merger = Merger({{0.5f, 0, 0}});
  auto& stack = Stack(5);
  Load(stack, cup, 2);
  merger.OnStack(&stack);
  EXPECT_EQ(stack.Count(), 2);
  EXPECT_TRUE(cells[0]->IsFree());
  // A pass that does nothing leaves the cooldown at its initial zero.
  EXPECT_DOUBLE_EQ(merger.CooldownTime(), 0.0);
}

TEST_F(MergerTest, APickNeedsTheStackStrictlyCloserThanPickDistanceAndAStackThatAccepts) {
  // Cell 0 lies 5 up and 1 out along x, so on the floor plane it is exactly 1 away and just fails.
  // It also comes first in order, so the pick has to skip it to reach cell 1.
  auto& merger = Merger({{1.f, 5, 0}, {0.f, 0, 0.9f}});
  cells[0]->Push(Loose(bigBun));
  cells[1]->Push(Loose(bigBun));
  auto& full = Stack(1, "Full");
  Load(full, cup, 1);
  // The refused pick must not start a cooldown either, or the next stack, served at the same
  // moment, would get nothing.
  merger.OnStack(&full);  // near enough, but it cannot take it
  EXPECT_FALSE(cells[1]->IsFree());

  auto& stack = Stack(5);
  Load(stack, cup, 1);
  merger.OnStack(&stack);  // 1 away on the floor plane is not closer than 1; 0.9 is
  EXPECT_FALSE(cells[0]->IsFree());
  EXPECT_TRUE(cells[1]->IsFree());
  EXPECT_EQ(stack.Flights(), 1);
  EXPECT_GT(merger.CooldownTime(), engine::Time::RealtimeSinceStartupAsDouble());
}

TEST_F(MergerTest, ADroppedItemIsPickedBackOnceTheCooldownHasPassed) {
  auto& merger = Merger({{0.5f, 0, 0}});
  auto& stack = Stack(5);
  Load(stack, bun, 1);
  merger.OnStack(&stack);
  EXPECT_EQ(KindIn(0), bun);
  // The pass after 1.0 s falls inside the 2 s cooldown and the one after 2.1 s falls outside it.
  Wait(1.0);
  merger.OnStack(&stack);
  EXPECT_EQ(KindIn(0), bun);
  Wait(1.1);
  merger.OnStack(&stack);
  EXPECT_TRUE(cells[0]->IsFree());
  // The picked item counts on the stack once its flight has landed, so 25 frames pass before the
  // check.
  World().Frames(25, kFrame);
  EXPECT_EQ(stack.Count(), 1);
}

TEST_F(MergerTest, EqualResultsChainWithoutPassingThroughACell) {
  auto& merger = Merger({{0.5f, 0, 0}, {-0.5f, 0, 0}, {0, 0, 0.5f}});
  cells[0]->Push(Loose(bigBun));
  cells[1]->Push(Loose(bun));
  auto& stack = Stack(5);
  stack.vibrate = true;
  Load(stack, bun, 1);
  // Read after loading, so that pulses from the load itself stay out of the comparison.
  const std::size_t pulses = Light();

  merger.OnStack(&stack);  // Bun + Bun
  EXPECT_EQ(merger.CooldownTime(), 0.0);  // a merge sets no cooldown
  Wait(0.35);
  EXPECT_EQ(fx, 1);  // BigBun meets the BigBun in cell 0 and merges again
  EXPECT_TRUE(cells[0]->IsFree());
  EXPECT_TRUE(cells[1]->IsFree());
  EXPECT_EQ(merger.PendingResults(), 1);
  Wait(0.35);
  EXPECT_EQ(fx, 2);
  EXPECT_EQ(KindIn(0), hugeBun);
  EXPECT_TRUE(cells[1]->IsFree());
  EXPECT_TRUE(cells[2]->IsFree());
  EXPECT_EQ(merger.PendingResults(), 0);
  // One pulse per merge, from the item that lay in the cell.
  EXPECT_EQ(Light(), pulses + 2);
}

TEST_F(MergerTest, AResultWithEveryCellOccupiedIsHeldAtTheMergePointUntilACellFrees) {
  auto& merger = Merger({{0.5f, 0, 0}, {-0.5f, 0, 0}});
  cells[0]->Push(Loose(bun));
  auto& stack = Stack(5);
  Load(stack, bun, 1);
  merger.OnStack(&stack);  // merges with cell 0
  // The merge has already freed cell 0, which is why it can take a cup while the result is still
  // pending.
  cells[0]->Push(Loose(cup));  // both cells taken during the delay
  cells[1]->Push(Loose(cup));
  Wait(0.35);
  EXPECT_EQ(fx, 1);
  ASSERT_EQ(merger.Held().size(), 1u);
  ModelStackable* result = merger.Held()[0];
  EXPECT_EQ(result->Definition.TryGet(), bigBun);
  EXPECT_EQ(result->Tf().Position(), Vector3(0, 2, 0));
  // Time alone does not release a held result; a cell has to free up.
  Wait(1.0);
  ASSERT_EQ(merger.Held().size(), 1u);

  ModelStackable* taken = cells[1]->Pop();
  taken->Remove();
  // One frame is enough and no stack has to pass: the merger itself looks for room for what it
  // holds.
  World().Frame(kFrame);
  EXPECT_TRUE(merger.Held().empty());
  EXPECT_EQ(cells[1]->Content(), result);
}

TEST_F(MergerTest, AHeldResultMergesWithAMatchingOneAsSoonAsACellHoldsIt) {
  // With a single cell, which is occupied again, the held bigBun cannot be placed. It can leave
  // the merge point only by merging with the bigBun put there.
  auto& merger = Merger({{0.5f, 0, 0}});
  cells[0]->Push(Loose(bun));
  auto& stack = Stack(5);
  Load(stack, bun, 1);
  merger.OnStack(&stack);
  cells[0]->Push(Loose(cup));
  Wait(0.35);
  ASSERT_EQ(merger.Held().size(), 1u);
  cells[0]->Pop()->Remove();
  cells[0]->Push(Loose(bigBun));  // the same kind as the held result
  World().Frame(kFrame);
  EXPECT_TRUE(merger.Held().empty());
  EXPECT_TRUE(cells[0]->IsFree());
  EXPECT_EQ(merger.PendingResults(), 1);
  Wait(0.35);
  EXPECT_EQ(KindIn(0), hugeBun);
}

TEST_F(MergerTest, AResultWhoseMergerWasDestroyedDuringItsDelayNeverAppears) {
  auto& merger = Merger({{0.5f, 0, 0}});
  cells[0]->Push(Loose(bun));
  auto& stack = Stack(5);
  Load(stack, bun, 1);
  merger.OnStack(&stack);
  // Read after the merge has begun. An unchanged count later shows that no bigBun was taken from
  // the pool or returned to it once the merger was gone.
  const std::size_t freeBefore = Core::Pooling::PrefabPool<ModelStackable>::Instance(bigBun->template_.Get()).FreeCount();
  World().Destroy(&merger.Owner());
  Wait(1.0);
  EXPECT_EQ(fx, 0);
  EXPECT_EQ(Core::Pooling::PrefabPool<ModelStackable>::Instance(bigBun->template_.Get()).FreeCount(), freeBefore);
  EXPECT_EQ(engine::Console::Count(engine::LogType::Error), 0u);
  EXPECT_EQ(engine::Console::Count(engine::LogType::Exception), 0u);
}

TEST_F(MergerTest, ADestroyedMergerReturnsWhatItsCellsAndItHold) {
  auto& merger = Merger({{0.5f, 0, 0}});
  cells[0]->Push(Loose(bun));
  auto& stack = Stack(5);
  Load(stack, bun, 1);
  merger.OnStack(&stack);
  cells[0]->Push(Loose(cup));
  Wait(0.35);
  ASSERT_EQ(merger.Held().size(), 1u);
  auto& cupPool = Core::Pooling::PrefabPool<ModelStackable>::Instance(cup->template_.Get());
  auto& bigPool = Core::Pooling::PrefabPool<ModelStackable>::Instance(bigBun->template_.Get());
  // The cup lies in the cell and the bigBun is held at the merge point, so each pool should gain
  // one item.
  const std::size_t cupsFree = cupPool.FreeCount();
  const std::size_t bigFree = bigPool.FreeCount();
  World().Destroy(&merger.Owner());
  EXPECT_EQ(cupPool.FreeCount(), cupsFree + 1);
  EXPECT_EQ(bigPool.FreeCount(), bigFree + 1);
  EXPECT_EQ(engine::Console::Count(engine::LogType::Exception), 0u);
}

TEST_F(MergerTest, TheInteractorAreaDropsEveryPassAndTheCooldownHoldsForEveryStack) {
  auto& merger = Merger({{0.5f, 0, 0}, {-0.5f, 0, 0}});
  Area(merger.Owner(), "ChannelStack", {0, 0, 0});
  auto& a = Stack(5, "A");
  auto& b = Stack(5, "B");
  Load(a, bun, 1);
  EXPECT_EQ(a.Count(), 0);  // dropped on its first pass
  EXPECT_FALSE(cells[0]->IsFree());
  // Left in the area, A could pick its bun back when the cooldown ends and leave B nothing to
  // merge with.
  a.Owner().Tf().SetPosition({20, 0, 0});  // and walks away
  Load(b, bun, 1);
  // 7 frames are about 0.12 s, long enough for the area to make another pass.
  World().Frames(7, kFrame);
  // B could merge, but the cooldown holds for every stack.
  EXPECT_EQ(b.Count(), 1);
  EXPECT_EQ(merger.PendingResults(), 0);
  Wait(2.1);
  EXPECT_EQ(b.Count(), 0);
  EXPECT_TRUE(cells[0]->IsFree());
  Wait(0.4);
  EXPECT_EQ(fx, 1);
}

}  // namespace
}  // namespace stacking_test
