// Frame loop costs: an empty world's frame, per-component dispatch beside its
// floor (a plain virtual-call loop over a contiguous array), and the task
// runner with many pending delays (which must not allocate while nothing resumes).

#include <benchmark/benchmark.h>

#include "bench/engine/frame_floor.h"
#include "bench/support/AllocationCounter.h"

#include <chrono>
#include <memory>
#include <vector>

#include "engine/Task.h"
#include "engine/World.h"

namespace {

constexpr int kComponents = 10000;

class Ticker : public engine::Component {
  BRIO_COMPONENT(Ticker, engine::Component)
 public:
  int ticks = 0;

 protected:
  void OnUpdate() override { ++ticks; }
};

// Nothing to do; with an argument, that many idle hooks on every stage (the
// engine's facilities attach some).
void BM_EmptyFrame(benchmark::State& state) {
  engine::World world;
  int calls = 0;
  for (int i = 0; i < state.range(0); ++i)
    for (std::size_t s = 0; s < engine::kStageCount; ++s)
      world.AddStageHook(static_cast<engine::Stage>(s), [&calls] { ++calls; });
  world.Frame();
  for (auto _ : state) world.Frame();
  benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_EmptyFrame)->Arg(0)->Arg(2);

// The same work with nothing of the engine: one virtual call per element of a
// contiguous array, each bumping its own counter.
void BM_DispatchFloor(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<brio::bench::FloorTicker> items(static_cast<std::size_t>(count));
  std::vector<brio::bench::FloorBase*> list;
  for (auto& t : items) list.push_back(&t);
  benchmark::DoNotOptimize(list.data());
  for (auto _ : state) {
    for (brio::bench::FloorBase* b : list) b->Update();
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_component"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DispatchFloor)->Arg(kComponents);

// The engine's frame and the floor loop over as many components, timed in
// turns within each iteration so that both see the same machine.
void BM_FrameDispatch(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int count = static_cast<int>(state.range(0));
  engine::World world;
  for (int i = 0; i < count; ++i) world.CreateObject("T")->AddComponent<Ticker>();
  world.Frame();
  std::vector<brio::bench::FloorTicker> items(static_cast<std::size_t>(count));
  std::vector<brio::bench::FloorBase*> list;
  for (auto& t : items) list.push_back(&t);
  benchmark::DoNotOptimize(list.data());
  Clock::duration engineTime{};
  Clock::duration floorTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    world.Frame();
    const auto t1 = Clock::now();
    for (brio::bench::FloorBase* b : list) b->Update();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    engineTime += t1 - t0;
    floorTime += t2 - t1;
  }
  const double calls = static_cast<double>(state.iterations()) * count;
  const double engineNs = std::chrono::duration<double, std::nano>(engineTime).count() / calls;
  const double floorNs = std::chrono::duration<double, std::nano>(floorTime).count() / calls;
  state.counters["ns_per_component"] = engineNs;
  state.counters["floor_ns"] = floorNs;
  state.counters["ratio_to_floor"] = engineNs / floorNs;
}
BENCHMARK(BM_FrameDispatch)->Arg(kComponents);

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
