// 100 carried stacks of 50 items each, laid out every frame, each testing 50
// interactor areas on its exchange pass (goal: under 100 us a frame; the
// layout allocates nothing), beside the floor: the same layout math and box
// tests as a plain loop over contiguous arrays.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/StackInteractor.h"

namespace {

using engine::Vector3;
using World::Stacking::ModelStack;
using World::Stacking::ModelStackable;
using World::Stacking::ModelStackableBatch;
using World::Stacking::StackableDefinition;
using World::Stacking::StackInteractor;

constexpr int kStacks = 100;
constexpr int kItems = 50;
constexpr int kAreas = 50;
constexpr float kHeight = 0.5f;
constexpr double kFrame = 1.0 / 60.0;

struct Scene {
  std::vector<ModelStack*> stacks;
};

// Stacks in a row, areas (piles' give areas) in a row beside them: every test
// is a real containment test, none of them hits.
Scene Build(engine::World& world) {
  auto* node = world.CreateAsset<Core::Progression::ProgressionNode>("capacity", [](auto& n) { n.guid = "capacity"; });
  auto* booster = world.CreateAsset<Modules::Boosters::Core::BoosterDefinition>("boost", [](auto&) {});
  auto* t = world.CreateTemplate("Bun");
  auto* item = &t->AddComponent<ModelStackable>([](ModelStackable& m) { m.height = kHeight; });
  auto* bun = world.CreateAsset<StackableDefinition>("Bun", [&](StackableDefinition& d) { d.template_ = item; });

  for (int a = 0; a < kAreas; ++a) {
    auto* o = world.CreateObject("Pile" + std::to_string(a));
    auto& pile = o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
      b.definition = bun;
      b.anchor = &o->Tf();
    });
    pile.Capacity.SetValue(10);
    auto* area = world.CreateObject("Give", o);
    area->Tf().SetPosition({static_cast<float>(a) * 3.f, 0.f, -20.f});
    area->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
    area->AddComponent<StackInteractor>([](StackInteractor& i) { i.property = "ChannelStackPop"; });
  }
  Scene scene;
  for (int s = 0; s < kStacks; ++s) {
    auto* o = world.CreateObject("Carrier" + std::to_string(s));
    o->Tf().SetPosition({static_cast<float>(s) * 2.f, 0.f, 0.f});
    auto& stack = o->AddComponent<ModelStack>([&](ModelStack& m) {
      m.anchor = &o->Tf();
      m.channelCapacity = {node, {kItems}};
      m.booster = booster;
    });
    for (int i = 0; i < kItems; ++i) stack.Append(bun->Spawn());
    scene.stacks.push_back(&stack);
  }
  world.Frames(30, kFrame);  // every flight has landed
  return scene;
}

// The carriers sway, so the spring has work to do every frame.
void Sway(Scene& scene, long frame) {
  const float dx = 0.05f * std::sin(static_cast<float>(frame) * 0.1f);
  for (std::size_t s = 0; s < scene.stacks.size(); ++s)
    scene.stacks[s]->Owner().Tf().SetPosition({static_cast<float>(s) * 2.f + dx, 0.f, 0.f});
}

// The stacks' per-frame step and layout, driven directly; `passEveryFrame`
// makes every frame an exchange frame (the worst frame), otherwise a pass comes
// every 0.1 s of real time as in the game.
void RunStacks(benchmark::State& state, bool passEveryFrame, bool layout) {
  engine::World world;
  Scene scene = Build(world);
  if (scene.stacks.front()->Count() != kItems) state.SkipWithError("items did not land");
  long frame = 0;
  long allocations = 0;
  for (auto _ : state) {
    world.AdvanceReal(passEveryFrame ? 0.1 : kFrame);
    Sway(scene, frame++);
    const long before = brio::bench::Allocations();
    for (ModelStack* s : scene.stacks) s->Tick();
    if (layout)
      for (ModelStack* s : scene.stacks) s->Layout();
    allocations += brio::bench::Allocations() - before;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frame);
}

void BM_StackLayout(benchmark::State& state) {
  engine::World world;
  Scene scene = Build(world);
  long frame = 0;
  long allocations = 0;
  for (auto _ : state) {
    Sway(scene, frame++);
    const long before = brio::bench::Allocations();
    for (ModelStack* s : scene.stacks) s->Layout();
    allocations += brio::bench::Allocations() - before;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frame);
}
BENCHMARK(BM_StackLayout)->Unit(benchmark::kMicrosecond);

void BM_StackExchangePass(benchmark::State& state) { RunStacks(state, true, false); }
BENCHMARK(BM_StackExchangePass)->Unit(benchmark::kMicrosecond);

// A frame that has both: every stack's pass over the 50 areas, then the layout.
void BM_StackFrameWithPass(benchmark::State& state) { RunStacks(state, true, true); }
BENCHMARK(BM_StackFrameWithPass)->Unit(benchmark::kMicrosecond);

// 60 frames a second: a pass every sixth frame, layout every frame.
void BM_StackFrameAt60(benchmark::State& state) { RunStacks(state, false, true); }
BENCHMARK(BM_StackFrameAt60)->Unit(benchmark::kMicrosecond);

// The floor of the pass alone: each stack's point against the areas' boxes
// computed beforehand, as BM_StackExchangePass does it.
void BM_StackExchangeFloor(benchmark::State& state) {
  std::vector<engine::Bounds> boxes;
  for (int a = 0; a < kAreas; ++a) boxes.push_back(engine::Bounds{{static_cast<float>(a) * 3.f, 0.f, -20.f}, {1, 1, 1}, false});
  long frame = 0;
  int hits = 0;
  for (auto _ : state) {
    const float dx = 0.05f * std::sin(static_cast<float>(frame++) * 0.1f);
    for (int s = 0; s < kStacks; ++s) {
      const Vector3 at{static_cast<float>(s) * 2.f + dx, 0.f, 0.f};
      for (const auto& b : boxes) hits += b.Contains(at) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_StackExchangeFloor)->Unit(benchmark::kMicrosecond);

// The floor: the same spring over contiguous slot arrays, the same number of
// point-in-box tests against boxes computed beforehand, results written to a
// contiguous array of positions.
void BM_StackFloor(benchmark::State& state) {
  std::vector<Vector3> anchors(kStacks), slots(kStacks * kItems), placed(kStacks * kItems);
  std::vector<float> heights(kStacks * kItems, kHeight);
  std::vector<engine::Bounds> boxes;
  for (int a = 0; a < kAreas; ++a) boxes.push_back(engine::Bounds{{static_cast<float>(a) * 3.f, 0.f, -20.f}, {1, 1, 1}, false});
  const Vector3 up(0, 1, 0);
  const float step = static_cast<float>(kFrame) * 30.f;
  long frame = 0;
  int hits = 0;
  for (auto _ : state) {
    const float dx = 0.05f * std::sin(static_cast<float>(frame++) * 0.1f);
    for (int s = 0; s < kStacks; ++s) {
      anchors[s] = {static_cast<float>(s) * 2.f + dx, 0.f, 0.f};
      for (const auto& b : boxes) hits += b.Contains(anchors[s]) ? 1 : 0;
      float h = 0.f;
      for (int i = 0; i < kItems; ++i) {
        const std::size_t k = static_cast<std::size_t>(s * kItems + i);
        const float height = heights[k];
        const Vector3 target = anchors[s] + up * h;
        const float root = std::sqrt(h + height);
        const float t = std::clamp(step / root, 0.f, 1.f);
        slots[k] += (target - slots[k]) * t;
        placed[k] = slots[k];
        h += height;
      }
    }
    benchmark::DoNotOptimize(placed.data());
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_StackFloor)->Unit(benchmark::kMicrosecond);

// One pile's push flight, from the push to the landing, item popped and
// pushed again: the allocations of a push once the flight records are pooled.
void BM_PilePushFlight(benchmark::State& state) {
  engine::World world;
  auto* t = world.CreateTemplate("Crate");
  auto* item = &t->AddComponent<ModelStackable>();
  auto* crate = world.CreateAsset<StackableDefinition>("Crate", [&](StackableDefinition& d) { d.template_ = item; });
  auto* o = world.CreateObject("Pile");
  auto& pile = o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
    b.definition = crate;
    b.anchor = &o->Tf();
  });
  pile.Capacity.SetValue(10);
  ModelStackable* it = crate->Spawn();
  for (int i = 0; i < 3; ++i) {  // the records and the ticker's lists reach their size
    pile.Push(it, false);
    world.Frames(30, kFrame);
    it = pile.Pop();
  }
  long pushes = 0, allocations = 0;
  for (auto _ : state) {
    const long before = brio::bench::Allocations();
    pile.Push(it, false);
    world.Frames(20, kFrame);  // 0.33 s: landed
    it = pile.Pop();
    allocations += brio::bench::Allocations() - before;
    ++pushes;
  }
  state.counters["allocs_per_push"] = static_cast<double>(allocations) / static_cast<double>(pushes);
}
BENCHMARK(BM_PilePushFlight)->Unit(benchmark::kMicrosecond);

}  // namespace
