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
#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Spline.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "world/conveyor/ModelConveyor.h"
#include "world/conveyor/StackableUpgrader.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace {

using engine::Vector3;
using World::Conveyor::ConveyorBranch;
using World::Conveyor::ModelConveyor;
using World::Conveyor::StackableUpgrader;
using World::Stacking::ModelStackable;
using World::Stacking::ModelStackableBatch;
using World::Stacking::ModelStackableUpgradeable;
using World::Stacking::StackableDefinition;
using World::Stacking::StackableUpgradeType;

constexpr int kBranches = 3;
constexpr double kFrame = 1.0 / 60.0;
constexpr float kLength = 30.f;
// Distance per second: with the bake stretch, about 200 frames a trip at one
// product a frame, or 400 s at one every 2 s.
constexpr float kBusiestSpeed = kLength / 3.f;
constexpr float kPacedSpeed = kLength / 400.f;

// The conveyor whose step the benchmark drives itself.
class SteppedConveyor : public ModelConveyor {
  BRIO_COMPONENT(SteppedConveyor, ModelConveyor)

 protected:
  void OnUpdate() override {}
};

struct Scene {
  ModelConveyor* conveyor = nullptr;
  std::vector<ModelStackableBatch*> results;
  ModelStackableBatch* raw = nullptr;
};

Core::Progression::ProgressionNode* Node(engine::World& world, const std::string& guid, int level) {
  auto* n = world.CreateAsset<Core::Progression::ProgressionNode>(guid, [&](auto& p) { p.guid = guid; });
  n->SetProgress(level);
  return n;
}

ModelStackableBatch& Pile(engine::World& world, StackableDefinition* kind, const std::string& name, const Vector3& at) {
  auto* o = world.CreateObject(name);
  o->Tf().SetPosition(at);
  return o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
    b.definition = kind;
    b.anchor = &o->Tf();
  });
}

StackableUpgrader& Station(engine::World& world, const std::string& name, StackableUpgradeType stage, float from,
                           float to, float z) {
  auto* o = world.CreateObject(name);
  auto* box = world.CreateObject(name + "/Box", o);
  box->Tf().SetPosition({(from + to) * 0.5f, 0.f, z});
  auto& collider = box->AddComponent<engine::BoxCollider>([&](engine::BoxCollider& b) { b.SetSize({to - from, 2, 2}); });
  return o->AddComponent<StackableUpgrader>([&](StackableUpgrader& s) {
    s.node = Node(world, name, 1);
    s.upgradeType = stage;
    s.hitbox = &collider;
  });
}

template <class C>
Scene Build(engine::World& world, bool busiest) {
  auto* rawTemplate = world.CreateTemplate("Dough");
  auto* rawItem = &rawTemplate->AddComponent<ModelStackable>();
  auto* dough = world.CreateAsset<StackableDefinition>("Dough", [&](auto& d) { d.template_ = rawItem; });
  auto* bunTemplate = world.CreateTemplate("Bun");
  auto* bunItem = &bunTemplate->AddComponent<ModelStackableUpgradeable>([](ModelStackableUpgradeable& m) {
    m.cost1 = 10;
    m.cost2 = 20;
  });
  auto* bun = world.CreateAsset<StackableDefinition>("Bun", [&](auto& d) { d.template_ = bunItem; });

  Scene scene;
  std::vector<ConveyorBranch> branches;
  for (int k = 0; k < kBranches; ++k) {
    const std::string n = "Branch" + std::to_string(k);
    const float z = 4.f * static_cast<float>(k);
    ConveyorBranch b;
    b.unlockNode = Node(world, n + "_unlock", 1);
    auto* path = world.CreateObject(n + "/Path");
    auto& spline = path->AddComponent<engine::Spline>();
    spline.SetShape(engine::SplineShape::Linear);
    spline.SetKnots(std::vector<Vector3>{{0, 0, z}, {kLength * 0.5f, 0, z}, {kLength, 0, z}});
    b.path = &spline;
    auto& oven = Station(world, n + "/Oven", StackableUpgradeType::Bake1, 0.f, 8.f, z);
    auto& glazer = Station(world, n + "/Glazer", StackableUpgradeType::Bake2, 20.f, 24.f, z);
    if (k == 0) glazer.SkinId.SetValue(3);
    b.upgraders = {&oven, &glazer};
    b.resultBatch = &Pile(world, bun, n + "/Result", {kLength + 5.f, 0, z});
    b.costLabel = &world.CreateObject(n + "/Cost")->AddComponent<engine::TextLabel>();
    scene.results.push_back(b.resultBatch.Get());
    branches.push_back(std::move(b));
  }
  scene.raw = &Pile(world, dough, "Raw", {0, 0, -5});
  auto* o = world.CreateObject("Conveyor");
  scene.conveyor = &o->AddComponent<C>([&](C& c) {
    c.node = Node(world, "conveyor", 1);
    if (busiest) c.spawnCooldown = 0.f;  // a product every frame
    c.branches = std::move(branches);
    c.src = scene.raw;
    c.speed = {Node(world, "speed", 0), {busiest ? kBusiestSpeed : kPacedSpeed}};
    c.capacity = {Node(world, "capacity", 0), {50}};
  });
  for (int i = 0; i < 20; ++i) scene.raw->Spawn(scene.raw->Owner().Tf());
  return scene;
}

// What the rest of the game does between two steps: takes the landed products
// away and brings raw goods.
void Serve(Scene& scene) {
  for (ModelStackableBatch* pile : scene.results)
    while (pile->Amount.Value() > 2) pile->Pop()->Remove();
  while (scene.raw->Amount.Value() < 20) scene.raw->Spawn(scene.raw->Owner().Tf());
}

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
  // All of them are the result pile's landing flight (ModelStackableBatch::Push).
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

// The floor: the same belt as contiguous arrays. Per entry and frame: the
// speed factor reset, per station the level, stage and point-in-box tests and
// the stage's progress, the progress step with the branch boost, the position
// on a two-segment polyline, and at the end the stages completed and the entry
// erased in place (the ones behind still advance); a new entry every frame.
struct FloorEntry {
  float progress;
  int branch;
  float stage[2];
  float multiplier;
  Vector3 position;
};

void BM_ConveyorFloor(benchmark::State& state) {
  struct Station {
    engine::Bounds box;
    int level;
    int stage;
    float multiplier;
    float duration;
    float boost;
  };
  struct Branch {
    Vector3 knots[3];
    float speed;
    Station stations[2];
  };
  std::vector<Branch> branches(kBranches);
  for (int k = 0; k < kBranches; ++k) {
    const float z = 4.f * static_cast<float>(k);
    Branch& b = branches[static_cast<std::size_t>(k)];
    b.knots[0] = {0, 0, z};
    b.knots[1] = {kLength * 0.5f, 0, z};
    b.knots[2] = {kLength, 0, z};
    b.speed = kBusiestSpeed / kLength;
    b.stations[0] = {engine::Bounds{{4.f, 0, z}, {4.f, 1, 1}, false}, 1, 0, 0.5f, 1.f, 0.f};
    b.stations[1] = {engine::Bounds{{22.f, 0, z}, {2.f, 1, 1}, false}, 1, 1, 0.5f, 1.f, k == 0 ? 0.1f : 0.f};
  }
  std::vector<FloorEntry> entries;
  entries.reserve(512);
  const auto dt = static_cast<float>(kFrame);
  int stepper = 0;
  long landed = 0;
  auto step = [&] {
    for (std::size_t i = 0; i < entries.size();) {
      FloorEntry& e = entries[i];
      const Branch& b = branches[static_cast<std::size_t>(e.branch)];
      e.multiplier = 1.f;
      float boost = 1.f;
      for (const Station& s : b.stations) {
        boost += s.level > 0 ? s.boost : 0.f;
        if (s.level <= 0 || e.stage[s.stage] >= 1.f || !s.box.Contains(e.position)) continue;
        e.stage[s.stage] = std::clamp(e.stage[s.stage] + dt / s.duration, 0.f, 1.f);
        e.multiplier = s.multiplier;
      }
      e.progress += dt * b.speed * e.multiplier * boost;
      const float t = std::clamp(e.progress, 0.f, 1.f) * 2.f;
      const int seg = std::min(static_cast<int>(t), 1);
      e.position = b.knots[seg] + (b.knots[seg + 1] - b.knots[seg]) * (t - static_cast<float>(seg));
      if (e.progress <= 1.f) {
        ++i;
        continue;
      }
      for (const Station& s : b.stations)
        if (s.level > 0) e.stage[s.stage] = 1.f;
      ++landed;
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
    stepper = (stepper + 1) % kBranches;
    entries.push_back(FloorEntry{0.f, stepper, {0.f, 0.f}, 1.f, branches[static_cast<std::size_t>(stepper)].knots[0]});
  };
  for (int f = 0; f < 900; ++f) step();
  long frames = 0, sizes = 0;
  for (auto _ : state) {
    step();
    sizes += static_cast<long>(entries.size());
    ++frames;
    benchmark::DoNotOptimize(entries.data());
  }
  state.counters["entries"] = static_cast<double>(sizes) / static_cast<double>(frames);
  benchmark::DoNotOptimize(landed);
}
BENCHMARK(BM_ConveyorFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
