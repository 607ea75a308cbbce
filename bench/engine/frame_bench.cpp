// Frame loop costs: per-component dispatch, and the task runner with many
// pending delays (which must not allocate while nothing resumes).

#include <benchmark/benchmark.h>

#include "bench/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/Task.h"
#include "engine/World.h"

namespace {


class Ticker : public engine::Component {
  BRIO_COMPONENT(Ticker, engine::Component)
 public:
  int ticks = 0;

 protected:
  void OnUpdate() override { ++ticks; }
};

void BM_FrameDispatch(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::World world;
  for (int i = 0; i < count; ++i) world.CreateObject("T")->AddComponent<Ticker>();
  world.Frame();
  for (auto _ : state) world.Frame();
  state.counters["ns_per_component"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameDispatch)->Arg(10000);

engine::Task<> LongDelay() { co_await engine::Delay(1e9, engine::TimeKind::Scaled); }

void BM_PendingDelays(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::World world;
  for (int i = 0; i < count; ++i) engine::Spawn(LongDelay());
  world.Frame();
  long before = brio::bench::Allocations();
  long frames = 0;
  for (auto _ : state) {
    world.Frame();
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(brio::bench::Allocations() - before) / static_cast<double>(frames);
  state.counters["pending"] = static_cast<double>(world.PendingWaitCount());
}
BENCHMARK(BM_PendingDelays)->Arg(100000);

}  // namespace
