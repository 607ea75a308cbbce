// A change of an ObservableData<int> heard by 4 listeners (goal: under 50 ns).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/mvvm/ObservableData.h"
#include "engine/Application.h"
#include "engine/World.h"

namespace {

using Core::MVVM::Listener;
using Core::MVVM::MakeListener;
using Core::MVVM::ObservableData;

// A listener target that is no engine component, the counterpart of SinkComponent below.
struct Sink {
  int last = 0;
  void OnValue(int v) { last = v; }
};

class SinkComponent : public engine::Component {
  BRIO_COMPONENT(SinkComponent, engine::Component)
 public:
  int last = 0;
  void OnValue(int v) { last = v; }
};

// Each listener is bound to a member function at compile time and to its own Sink, so one change
// makes four separate writes.
void BM_ChangeFourMemberListeners(benchmark::State& state) {
  ObservableData<int> data{0};
  Sink sinks[4];
  for (auto& s : sinks) data.AddListener(MakeListener<&Sink::OnValue>(&s));
  int v = 0;
  for (auto _ : state) {
    // The value must differ from the last one, or this would time the case of BM_SetEqualValue; v
    // starts at the data's own 0, so the first set is already a change.
    data.SetValue(++v);
    benchmark::DoNotOptimize(sinks[3].last);
  }
}
BENCHMARK(BM_ChangeFourMemberListeners);

// Listeners owned by components pay a liveness check each.
void BM_ChangeFourComponentListeners(benchmark::State& state) {
  engine::WorldOptions options;
  options.persistentPreferences = false;
  engine::World world(options);
  // Declared after the world, so the data and its listeners are destroyed before the components
  // they point to.
  ObservableData<int> data{0};
  std::vector<SinkComponent*> sinks;
  for (int i = 0; i < 4; ++i) {
    auto& c = world.CreateObject("Sink")->AddComponent<SinkComponent>();
    data.AddListener(MakeListener<&SinkComponent::OnValue>(&c));
    sinks.push_back(&c);
  }
  int v = 0;
  for (auto _ : state) {
    data.SetValue(++v);
    benchmark::DoNotOptimize(sinks[3]->last);
  }
}
BENCHMARK(BM_ChangeFourComponentListeners);

void BM_ChangeFourClosures(benchmark::State& state) {
  ObservableData<int> data{0};
  int sum = 0;
  // All four closures add to the same sum: the first change adds 4 in total, the second 8.
  for (int i = 0; i < 4; ++i) data.AddListener(Listener<int>([&sum](int x) { sum += x; }));
  int v = 0;
  for (auto _ : state) {
    data.SetValue(++v);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ChangeFourClosures);

void BM_SetEqualValue(benchmark::State& state) {
  ObservableData<int> data{7};
  Sink sinks[4];
  for (auto& s : sinks) data.AddListener(MakeListener<&Sink::OnValue>(&s));
  for (auto _ : state) {
    // The data already holds 7, so every pass is a set without a change.
    data.SetValue(7);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SetEqualValue);

}  // namespace
