// One tween tick over 10,000 running queues, each a looped tween (the steady
// state of every per-frame animation): goal under 1 ms, no heap allocation.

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
BENCHMARK(BM_TweenTick)->Arg(10000)->Unit(benchmark::kMicrosecond);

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

}  // namespace
