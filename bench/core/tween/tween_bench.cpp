// One tween tick over 10,000 running queues, each a looped tween (the steady
// state of every per-frame animation): goal under 1 ms, no heap allocation.
// Also over 16 queues, about what a venue's frame runs. Beside them the floor:
// the same timing and easing as a plain loop over an array of cycles.

#include <benchmark/benchmark.h>

#include "bench/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "core/tween/EZQueue.h"
#include "engine/World.h"

namespace {


using Core::Tween::EZ;
using Core::Tween::EZData;
using Core::Tween::EZQueue;
using Core::Tween::EZTickAccess;

std::vector<std::shared_ptr<EZQueue>> FillQueues(int count, float* sink) {
  std::vector<std::shared_ptr<EZQueue>> queues;
  queues.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    auto q = EZ::Spawn();
    q->Loop().Tween(0.5f + 0.001f * static_cast<float>(i % 100), [sink](const EZData& d) { *sink += d.BackOut(); });
    queues.push_back(std::move(q));
  }
  return queues;
}

// The ticker alone, with the real clock moved between ticks.
void BM_TweenTick(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::World world;
  float sink = 0;
  auto queues = FillQueues(count, &sink);
  world.Frames(3);  // warm up: every cycle has been through the pool once
  const long before = brio::bench::Allocations();
  long ticks = 0;
  for (auto _ : state) {
    world.AdvanceReal(1.0 / 60.0);
    EZTickAccess::TickAll();
    ++ticks;
  }
  benchmark::DoNotOptimize(sink);
  state.counters["allocs_per_tick"] = static_cast<double>(brio::bench::Allocations() - before) / static_cast<double>(ticks);
  state.counters["running"] = static_cast<double>(EZTickAccess::RunningCount());
}
BENCHMARK(BM_TweenTick)->Arg(16)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A whole engine frame with the same queues (the tick runs in its after-late stage).
void BM_FrameWithTweens(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::World world;
  float sink = 0;
  auto queues = FillQueues(count, &sink);
  world.Frames(3);
  const long before = brio::bench::Allocations();
  long frames = 0;
  for (auto _ : state) {
    world.Frame();
    ++frames;
  }
  benchmark::DoNotOptimize(sink);
  state.counters["allocs_per_frame"] = static_cast<double>(brio::bench::Allocations() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_FrameWithTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The floor: each cycle's progress from the clock, the eased value added to
// the sink, and the cycle moved on when it is over.
void BM_TweenTickFloor(benchmark::State& state) {
  struct Cycle {
    double origin;
    float duration;
  };
  const int count = static_cast<int>(state.range(0));
  std::vector<Cycle> cycles(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) cycles[static_cast<std::size_t>(i)] = {0.0, 0.5f + 0.001f * static_cast<float>(i % 100)};
  float sink = 0;
  double now = 0;
  for (auto _ : state) {
    now += 1.0 / 60.0;
    for (Cycle& c : cycles) {
      double elapsed = now - c.origin;
      if (elapsed >= c.duration) {
        sink += Core::Tween::EZCurve::BackOut(1.f);
        c.origin += c.duration;
        elapsed = now - c.origin;
      }
      sink += Core::Tween::EZCurve::BackOut(static_cast<float>(elapsed / c.duration));
    }
    benchmark::DoNotOptimize(sink);
  }
}
BENCHMARK(BM_TweenTickFloor)->Arg(16)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
