// One frame of a busy level: 50 hired workers choosing among 40 sources and
// 40 targets while the bake conveyor carries about 200 products over 3
// branches (goal: under 100 us a frame, no heap allocation in steady state),
// beside the floor: the workers' choosing pass and the belt's step as plain
// loops over contiguous arrays.
//
// BM_WorldFrame times the spawner's pass, the conveyor's step and the engine's
// frame (agents, tween queues, landing and hauling flights); topping up the
// sources, emptying the targets and the result piles and refilling the raw
// pile run untimed between frames. The scenes are the ones of the workers and
// conveyor benchmarks, side by side in one world.

#include <benchmark/benchmark.h>

#include <chrono>
#include <limits>

#include "bench/support/AllocationCounter.h"
#include "bench/world/conveyor/ConveyorFixture.h"
#include "bench/world/workers/WorkersFixture.h"
#include "engine/Time.h"

namespace {

namespace conveyor = brio::bench::conveyor;
namespace workers = brio::bench::workers;

constexpr double kFrame = 1.0 / 60.0;

void BM_WorldFrame(benchmark::State& state) {
  engine::World world;
  conveyor::Scene belt = conveyor::Build<conveyor::SteppedConveyor>(world, false);
  // The game's pace fills the belt in 400 s: 2 s frames do it in 200.
  engine::Time::SetMaxDeltaTime(std::numeric_limits<float>::infinity());
  for (int f = 0; f < 900; ++f) {
    belt.conveyor->Tick(2.f);
    world.Frame(2.0);
    conveyor::Serve(belt);
  }
  engine::Time::SetMaxDeltaTime(1.f / 3.f);
  workers::Scene crew = workers::Build(world, false);
  if (crew.spawner->Current().size() != workers::kWorkers) state.SkipWithError("not hired");
  const auto dt = static_cast<float>(kFrame);
  auto frame = [&] {
    crew.spawner->Tick();
    belt.conveyor->Tick(dt);
    world.Frame(kFrame);
  };
  // Every worker makes a few trips, so that the state blocks, the flights and
  // the items are pooled.
  for (int i = 0; i < 7200; ++i) {
    workers::Replenish(crew);
    frame();
    conveyor::Serve(belt);
  }
  long frames = 0, allocations = 0, entries = 0, inSpawner = 0, inConveyor = 0;
  for (auto _ : state) {
    workers::Replenish(crew);
    const long before = brio::bench::Allocations();
    const auto t0 = std::chrono::steady_clock::now();
    crew.spawner->Tick();
    const long afterSpawner = brio::bench::Allocations();
    belt.conveyor->Tick(dt);
    const long afterConveyor = brio::bench::Allocations();
    world.Frame(kFrame);
    const auto t1 = std::chrono::steady_clock::now();
    allocations += brio::bench::Allocations() - before;
    inSpawner += afterSpawner - before;
    inConveyor += afterConveyor - afterSpawner;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    entries += static_cast<long>(belt.conveyor->Entries.size());
    ++frames;
    conveyor::Serve(belt);
  }
  state.counters["entries"] = static_cast<double>(entries) / static_cast<double>(frames);
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  // Where they are made: the rest is the engine's frame (flights, agents).
  state.counters["allocs_spawner"] = static_cast<double>(inSpawner) / static_cast<double>(frames);
  state.counters["allocs_conveyor"] = static_cast<double>(inConveyor) / static_cast<double>(frames);
}
BENCHMARK(BM_WorldFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The floor: the workers' choosing pass (every worker over every source and
// target) and the belt's step at the game's pace, one product every 2 s.
void BM_WorldFrameFloor(benchmark::State& state) {
  workers::WorkersFloor crew;
  conveyor::ConveyorFloor belt(conveyor::kPacedSpeed, 120);
  const auto dt = static_cast<float>(kFrame);
  for (int f = 0; f < 30000; ++f) belt.Step(dt);
  long frames = 0, entries = 0;
  for (auto _ : state) {
    crew.Choose();
    belt.Step(dt);
    entries += static_cast<long>(belt.Size());
    ++frames;
    benchmark::DoNotOptimize(crew.Data());
    benchmark::DoNotOptimize(belt.Data());
    benchmark::ClobberMemory();
  }
  state.counters["entries"] = static_cast<double>(entries) / static_cast<double>(frames);
  benchmark::DoNotOptimize(crew.Chosen());
}
BENCHMARK(BM_WorldFrameFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
