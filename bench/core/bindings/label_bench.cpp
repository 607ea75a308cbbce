// 5,000 label bindings, each bound to a value of its own that changes every
// frame: goal under 2 ms a frame. A notified value whose text stays the same
// (a Touch, or a new value that formats the same) must allocate nothing.

#include <benchmark/benchmark.h>

#include "bench/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/bindings/BindLabel.h"
#include "core/mvvm/AViewModel.h"
#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/World.h"

namespace {


using Core::MVVM::ViewModels::Label::BindLabelInt;

class Counter : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(Counter, Core::MVVM::AViewModel)
 public:
  Core::MVVM::ObservableData<int> Value{0};
  Counter() { BRIO_EXPOSE(Value); }
};

struct Labels {
  std::vector<Counter*> counters;
  std::vector<engine::TextLabel*> texts;
};

// One model per label, the label on a child below it.
Labels MakeLabels(int count, const char* mask) {
  Labels l;
  for (int i = 0; i < count; ++i) {
    engine::Object* model = engine::CreateObject("Counter");
    l.counters.push_back(&model->AddComponent<Counter>());
    engine::Object* view = engine::CreateObject("Label", model);
    l.texts.push_back(&view->AddComponent<engine::TextLabel>());
    view->AddComponent<BindLabelInt>([&](BindLabelInt& b) {
      b.property = "Value";
      b.mask = mask;
    });
  }
  return l;
}

struct Case {
  const char* mask;
  bool textChanges;
};
constexpr Case kCases[] = {
    {"{0}", true},
    {"{0:N0} coins", true},
    // Values in steps of 1,000 above 1,000,000 written in millions: the text
    // stays "1M" while the value changes.
    {"{0:0,,}M", false},
};

// Every label's value changes, then one engine frame runs.
void BM_LabelValueChangePerFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Case& c = kCases[state.range(1)];
  engine::World world;
  Labels labels = MakeLabels(count, c.mask);
  int frame = 1'000'000;
  const auto change = [&] {
    frame += c.textChanges ? 1 : 1000;
    if (!c.textChanges && frame >= 1'500'000) frame = 1'000'000;
    for (int i = 0; i < count; ++i)
      labels.counters[static_cast<std::size_t>(i)]->Value.SetValue(frame + (c.textChanges ? i : 0));
  };
  change();
  world.Frames(3);
  if (!c.textChanges && labels.texts.front()->GetText() != "1M") {
    state.SkipWithError(("unexpected text: " + labels.texts.front()->GetText()).c_str());
    return;
  }
  const long before = brio::bench::Allocations();
  long frames = 0;
  for (auto _ : state) {
    change();
    world.Frame();
    ++frames;
  }
  benchmark::DoNotOptimize(labels.texts.front()->GetText().data());
  state.SetLabel(c.mask);
  state.counters["allocs_per_frame"] = static_cast<double>(brio::bench::Allocations() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_LabelValueChangePerFrame)->Args({5000, 0})->Args({5000, 1})->Args({5000, 2})->Unit(benchmark::kMicrosecond);

// Every label is notified with its unchanged value (Touch): no text changes.
void BM_LabelTouchPerFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::World world;
  Labels labels = MakeLabels(count, "{0:N0} coins");
  for (int i = 0; i < count; ++i) labels.counters[static_cast<std::size_t>(i)]->Value.SetValue(1'234'567 + i);
  world.Frames(3);
  const long before = brio::bench::Allocations();
  long frames = 0;
  for (auto _ : state) {
    for (Counter* counter : labels.counters) counter->Value.Touch();
    world.Frame();
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(brio::bench::Allocations() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_LabelTouchPerFrame)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
