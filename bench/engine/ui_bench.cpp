// The UI hit test under a pointer: a venue-sized world (many objects, a few
// overlay elements) beside its floor, a plain loop over the same elements'
// pixel rectangles. Arg: elements; the world also holds 2000 objects of no UI.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/Object.h"
#include "engine/UI.h"
#include "engine/World.h"

namespace {

constexpr int kOtherObjects = 2000;

struct Element {
  engine::Rect pixels;
};

std::vector<Element> Layout(int count) {
  std::vector<Element> out;
  for (int i = 0; i < count; ++i) {
    const float x = static_cast<float>((i * 97) % 900), y = static_cast<float>((i * 131) % 1700);
    out.push_back({{x, y, 120, 80}});
  }
  return out;
}

void BuildUi(const std::vector<Element>& elements) {
  engine::Object* canvas = engine::CreateObject("Canvas");
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<engine::UiRaycaster>();
  for (const Element& e : elements) {
    engine::Object* o = engine::CreateObject("Element", canvas);
    auto& rt = o->AddComponent<engine::RectTransform>([&](engine::RectTransform& r) {
      r.SetAnchor({0, 0});
      r.SetPivot({0, 0});
      r.SetSizeDelta({e.pixels.width, e.pixels.height});
    });
    rt.SetAnchoredPosition({e.pixels.x, e.pixels.y});
    o->AddComponent<engine::Image>();
  }
}

template <class HitTest>
void RunHits(benchmark::State& state, HitTest hit) {
  engine::World world;
  for (int i = 0; i < kOtherObjects; ++i) engine::CreateObject("Other");
  BuildUi(Layout(static_cast<int>(state.range(0))));
  world.Frame();
  float x = 0;
  for (auto _ : state) {
    x = x > 1000 ? 0 : x + 7.f;
    benchmark::DoNotOptimize(hit({x, 600.f}));
  }
}

void BM_HitTestUi(benchmark::State& state) { RunHits(state, engine::detail::HitTestUi); }
BENCHMARK(BM_HitTestUi)->Arg(20)->Arg(200);

// What it replaced: a scan of every object for graphics.
void BM_HitTestUiFullScan(benchmark::State& state) { RunHits(state, engine::detail::HitTestUiFullScan); }
BENCHMARK(BM_HitTestUiFullScan)->Arg(20)->Arg(200);

// Floor: the topmost of the same rectangles holding the point, in a plain loop.
void BM_HitTestUiFloor(benchmark::State& state) {
  const std::vector<Element> elements = Layout(static_cast<int>(state.range(0)));
  float x = 0;
  for (auto _ : state) {
    x = x > 1000 ? 0 : x + 7.f;
    const Element* best = nullptr;
    for (const Element& e : elements)
      if (x >= e.pixels.x && x <= e.pixels.x + e.pixels.width && 600.f >= e.pixels.y &&
          600.f <= e.pixels.y + e.pixels.height)
        best = &e;
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_HitTestUiFloor)->Arg(20)->Arg(200);

}  // namespace
