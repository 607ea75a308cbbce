// 50 hired workers choosing among 40 sources and 40 targets (goal: under
// 100 us a frame, no heap allocation in steady state), beside the floor: the
// same choices and per-worker steps as a plain loop over contiguous arrays.
//
//  - BM_WorkersChoosing: the worst frame for choosing. Every target is full,
//    so no source is wanted and all 50 workers choose on every frame: the
//    first reads every source and every target, the others the list of
//    sources with goods. The loop stays in one frame, so this is a later
//    spawner pass of a frame, sharing what an earlier one worked out;
//    BM_WorkersChoosingFirstPass is the first pass of each frame.
//  - BM_WorkersWaiting: targets have room, and 40 of the 50 workers hold a
//    source each while they load (no frame runs, so they go on loading): the
//    other 10 wait at the chill point beside sources that are all taken, and
//    choose again on every pass. BM_WorkersWaitingFloor is its floor.
//  - BM_WorkersLive: the game running (agents walking, stacks exchanging,
//    sources refilled, targets emptied); only the spawner's pass over its
//    workers is timed, trips and state switches included.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support/AllocationCounter.h"
#include "bench/world/workers/WorkersFixture.h"
#include "world/workers/WorkerStates.h"

namespace {

using namespace brio::bench::workers;

// Spawner passes one after another, no frame between them; counts heap allocations.
void PassesInOneFrame(benchmark::State& state, Scene& scene) {
  long frames = 0, allocations = 0;
  for (auto _ : state) {
    const long before = brio::bench::Allocations();
    scene.spawner->Tick();
    allocations += brio::bench::Allocations() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}

void BM_WorkersChoosing(benchmark::State& state) {
  engine::World world;
  Scene scene = Build(world, true);
  if (scene.spawner->Current().size() != kWorkers) state.SkipWithError("not hired");
  for (int i = 0; i < 3; ++i) scene.spawner->Tick();
  PassesInOneFrame(state, scene);
}
BENCHMARK(BM_WorkersChoosing)->Unit(benchmark::kMicrosecond);

void BM_WorkersChoosingFirstPass(benchmark::State& state) {
  engine::World world;
  Scene scene = Build(world, true);
  if (scene.spawner->Current().size() != kWorkers) state.SkipWithError("not hired");
  for (int i = 0; i < 3; ++i) scene.spawner->Tick();
  scene.spawner->SetEnabled(false);  // the frames below leave the pass to the loop
  long frames = 0, allocations = 0;
  for (auto _ : state) {
    world.Frame(kFrame);
    const auto start = std::chrono::steady_clock::now();
    const long before = brio::bench::Allocations();
    scene.spawner->Tick();
    allocations += brio::bench::Allocations() - before;
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_WorkersChoosingFirstPass)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_WorkersLive(benchmark::State& state) {
  engine::World world;
  Scene scene = Build(world, false);
  // Warm up: every worker makes a few trips, so the state blocks are pooled.
  for (int i = 0; i < 7200; ++i) {
    Replenish(scene);
    scene.spawner->Tick();
    world.Frame(kFrame);
  }
  long frames = 0, allocations = 0, delivered = 0;
  int before0 = 0;
  for (auto* t : scene.targets) before0 += t->Amount.Value();
  for (auto _ : state) {
    Replenish(scene);
    const auto start = std::chrono::steady_clock::now();
    const long before = brio::bench::Allocations();
    scene.spawner->Tick();
    allocations += brio::bench::Allocations() - before;
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    world.Frame(kFrame);
    ++frames;
  }
  for (auto* t : scene.targets) delivered += t->Amount.Value();
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["frames"] = static_cast<double>(frames);
  benchmark::DoNotOptimize(delivered - before0);
}
BENCHMARK(BM_WorkersLive)->Unit(benchmark::kMicrosecond)->UseManualTime();

void BM_WorkersWaiting(benchmark::State& state) {
  engine::World world;
  Scene scene = Build(world, false);
  for (int i = 0; i < 3; ++i) scene.spawner->Tick();
  int holding = 0;
  for (const auto& w : scene.spawner->Current())
    if (auto* collect = dynamic_cast<World::Workers::SWorkerCollect*>(&w->Fsm().State()))
      holding += collect->Source() != nullptr ? 1 : 0;
  if (holding != kPiles) state.SkipWithError("the sources are not all taken");
  PassesInOneFrame(state, scene);
}
BENCHMARK(BM_WorkersWaiting)->Unit(benchmark::kMicrosecond);

void BM_WorkersWaitingFloor(benchmark::State& state) {
  WorkersFloor floor(true);
  for (auto _ : state) {
    floor.Choose();
    benchmark::DoNotOptimize(floor.Data());
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(floor.Chosen());
}
BENCHMARK(BM_WorkersWaitingFloor)->Unit(benchmark::kMicrosecond);

// The floor (WorkersFixture.h).
void BM_WorkersChoosingFloor(benchmark::State& state) {
  WorkersFloor floor;
  for (auto _ : state) {
    floor.Choose();
    benchmark::DoNotOptimize(floor.Data());
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(floor.Chosen());
}
BENCHMARK(BM_WorkersChoosingFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
