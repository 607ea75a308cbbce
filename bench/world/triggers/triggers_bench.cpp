// The trigger pass of a venue: 3 walkers against 50 enabled areas, every
// frame, each area bound to a view model that counts its reports. Measured as
// the frames of a world holding only that, beside the same world without
// walkers (the frame itself) and the floor: the same containment tests as a
// plain loop over the colliders. The pass allocates nothing in steady state.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/Listener.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "world/triggers/TriggerArea.h"
#include "world/triggers/TriggerInvoker.h"

namespace triggers_bench {

class Zone : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(Zone, Core::MVVM::AViewModel)
 public:
  Core::MVVM::ObservableCommand<World::Triggers::SignalTrigger> Channel;
  Zone() { BRIO_EXPOSE(Channel); }
};

}  // namespace triggers_bench

namespace {

constexpr int kAreas = 50;
constexpr int kWalkers = 3;

long g_reports = 0;

struct Venue {
  std::unique_ptr<engine::World> world;
  std::vector<engine::Object*> walkers;
  std::vector<engine::Collider*> boxes;
};

// Areas on a 10 x 5 grid, 3 units apart; walkers stand inside some of them.
Venue MakeVenue(int walkers) {
  engine::WorldOptions options;
  options.persistentPreferences = false;
  Venue v;
  v.world = std::make_unique<engine::World>(options);
  for (int i = 0; i < kAreas; ++i) {
    auto* owner = engine::CreateObject("Zone" + std::to_string(i));
    auto* zone = &owner->AddComponent<triggers_bench::Zone>();
    zone->Channel.AddListener(
        Core::MVVM::Listener<World::Triggers::SignalTrigger>(zone, [](const World::Triggers::SignalTrigger&) { ++g_reports; }));
    auto* area = engine::CreateObject("Area", owner);
    area->Tf().SetPosition({3.f * static_cast<float>(i % 10), 0, 3.f * static_cast<float>(i / 10)});
    v.boxes.push_back(&area->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); }));
    area->AddComponent<World::Triggers::TriggerArea>([](World::Triggers::TriggerArea& a) { a.property = "Channel"; });
  }
  for (int w = 0; w < walkers; ++w) {
    auto* o = engine::CreateObject("Walker" + std::to_string(w));
    o->Tf().SetPosition({3.f * static_cast<float>(w * 3), 0, 3.f});
    o->AddComponent<World::Triggers::TriggerInvoker>();
    v.walkers.push_back(o);
  }
  v.world->Frames(3);  // starts, layers, first entries
  return v;
}

void RunFrames(benchmark::State& state, int walkers) {
  Venue v = MakeVenue(walkers);
  long frames = 0;
  const long before = brio::bench::Allocations();
  for (auto _ : state) {
    v.world->Frame();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(brio::bench::Allocations() - before) / static_cast<double>(frames);
}

void BM_TriggerPass3x50(benchmark::State& state) { RunFrames(state, kWalkers); }
void BM_FrameWithoutWalkers(benchmark::State& state) { RunFrames(state, 0); }

// The floor: each walker's position against each collider's world bounds.
void BM_FloorPlainLoop(benchmark::State& state) {
  Venue v = MakeVenue(kWalkers);
  for (auto _ : state) {
    int inside = 0;
    for (engine::Object* w : v.walkers) {
      const engine::Vector3 p = w->Tf().Position();
      for (engine::Collider* c : v.boxes) inside += c->Bounds().Contains(p) ? 1 : 0;
    }
    benchmark::DoNotOptimize(inside);
  }
}

BENCHMARK(BM_TriggerPass3x50);
BENCHMARK(BM_FrameWithoutWalkers);
BENCHMARK(BM_FloorPlainLoop);

}  // namespace
