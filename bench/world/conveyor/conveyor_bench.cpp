// The bake conveyor carrying about 200 products over 3 branches, each branch
// with two bake stations (one with a rare look) (goal: well under 50 us of the
// conveyor's own step a frame, nothing allocated in steady state), beside the
// floor: the same stepping, box tests, stage baking and path placement as a
// plain loop over contiguous arrays.
//
// BM_ConveyorStep: the game's pace, a product put on every 2 s and a trip of
// 400 s, so that about 200 ride; a product lands every 120 frames.
// BM_ConveyorStepBusiest: a product put on and one landing in every frame.
// Both time the conveyor's step alone (manual time); the frame's other work
// (the engine, the landing flights, draining the result piles back to their
// pools and refilling the raw pile) runs untimed between steps.
// BM_ConveyorFrame is the busiest whole frame with all of it, for scale.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "bench/world/conveyor/ConveyorFixture.h"
#include "core/mvvm/Listener.h"
#include "engine/Time.h"

namespace {

using namespace brio::bench::conveyor;

void RunStep(benchmark::State& state, bool busiest) {
  engine::World world;
  Scene scene = Build<SteppedConveyor>(world, busiest);
  // Filling the belt at the game's pace takes 400 s: 2 s frames do it in 200.
  const double fill = busiest ? kFrame : 2.0;
  engine::Time::SetMaxDeltaTime(std::numeric_limits<float>::infinity());
  for (int f = 0; f < 900; ++f) {  // the belt fills and the pools hold enough items
    scene.conveyor->Tick(static_cast<float>(fill));
    world.Frame(fill);
    Serve(scene);
  }
  engine::Time::SetMaxDeltaTime(1.f / 3.f);
  const auto dt = static_cast<float>(kFrame);
  long frames = 0, allocations = 0, entries = 0, landed = 0;
  scene.conveyor->EntryFinished.AddListener(Core::MVVM::Listener<>(scene.conveyor, [&] { ++landed; }));
  for (auto _ : state) {
    const long before = brio::bench::Allocations();
    const auto t0 = std::chrono::steady_clock::now();
    scene.conveyor->Tick(dt);
    const auto t1 = std::chrono::steady_clock::now();
    allocations += brio::bench::Allocations() - before;
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    entries += static_cast<long>(scene.conveyor->Entries.size());
    ++frames;
    world.Frame(kFrame);
    Serve(scene);
  }
  state.counters["entries"] = static_cast<double>(entries) / static_cast<double>(frames);
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  // The landing flight into the result pile allocates nothing once its records
  // are pooled: what is left is made elsewhere in the step.
  state.counters["allocs_per_landing"] = landed > 0 ? static_cast<double>(allocations) / static_cast<double>(landed) : 0.;
}

void BM_ConveyorStep(benchmark::State& state) { RunStep(state, false); }
BENCHMARK(BM_ConveyorStep)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ConveyorStepBusiest(benchmark::State& state) { RunStep(state, true); }
BENCHMARK(BM_ConveyorStepBusiest)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ConveyorFrame(benchmark::State& state) {
  engine::World world;
  Scene scene = Build<ModelConveyor>(world, true);
  for (int f = 0; f < 900; ++f) {
    world.Frame(kFrame);
    Serve(scene);
  }
  long frames = 0, allocations = 0, entries = 0;
  for (auto _ : state) {
    const long before = brio::bench::Allocations();
    world.Frame(kFrame);
    allocations += brio::bench::Allocations() - before;
    entries += static_cast<long>(scene.conveyor->Entries.size());
    ++frames;
    Serve(scene);
  }
  state.counters["entries"] = static_cast<double>(entries) / static_cast<double>(frames);
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_ConveyorFrame)->Unit(benchmark::kMicrosecond);

// The floor (ConveyorFixture.h) at the busiest pace.
void BM_ConveyorFloor(benchmark::State& state) {
  ConveyorFloor floor(kBusiestSpeed);
  const auto dt = static_cast<float>(kFrame);
  for (int f = 0; f < 900; ++f) floor.Step(dt);
  long frames = 0, sizes = 0;
  for (auto _ : state) {
    floor.Step(dt);
    sizes += static_cast<long>(floor.Size());
    ++frames;
    benchmark::DoNotOptimize(floor.Data());
  }
  state.counters["entries"] = static_cast<double>(sizes) / static_cast<double>(frames);
  benchmark::DoNotOptimize(floor.Landed());
}
BENCHMARK(BM_ConveyorFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
