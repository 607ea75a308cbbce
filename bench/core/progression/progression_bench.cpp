// Start-up cost of the progression tree: 1,000 nodes (100 roots of 9 children
// each) reading their levels from a preference store of 10,000 keys, then the
// first tween tick that announces the unlocks and repairs parents. Goal: the
// load under 5 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "engine/Prefs.h"
#include "engine/World.h"

namespace {

using Core::Progression::ProgressionNode;

constexpr int kRoots = 100;
constexpr int kChildren = 9;
constexpr int kKeys = 10000;

// The offset keeps the number six digits long, so all keys have the same length: Guid(0) ends in
// 100000 and Guid(999) in 100999.
std::string Guid(int i) { return "0f3c1a2b-" + std::to_string(100000 + i); }

// Stores the levels before any node exists, numbering the nodes in the order LoadTree uses: root
// 0, its children 1 to 9, then root 10. A change to one loop must be made in the other, or the
// nodes look for the wrong keys.
std::unique_ptr<engine::World> NewWorld() {
  engine::WorldOptions options;
  options.persistentPreferences = false;
  auto world = std::make_unique<engine::World>(options);
  int nodes = 0;
  for (int r = 0; r < kRoots; ++r) {
    engine::Prefs::SetInt("node_" + Guid(nodes++), 2);
    for (int c = 0; c < kChildren; ++c) engine::Prefs::SetInt("node_" + Guid(nodes++), c % 3);
  }
  // The tree takes 1,000 keys, so 9,000 unrelated ones fill up the store.
  for (int i = nodes; i < kKeys; ++i) engine::Prefs::SetInt("__inventory_" + std::to_string(i), i);
  return world;
}

void LoadTree(engine::World& world) {
  int nodes = 0;
  for (int r = 0; r < kRoots; ++r) {
    const std::string rootGuid = Guid(nodes++);
    auto* root = world.CreateAsset<ProgressionNode>(rootGuid, [&](ProgressionNode& n) { n.guid = rootGuid; });
    for (int c = 0; c < kChildren; ++c) {
      const std::string guid = Guid(nodes++);
      world.CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& n) {
        n.guid = guid;
        n.parent = root;
        // The steps run 1, 2, 3 while each root is stored at level 2, so every third child names a
        // step above its root's stored level.
        n.parentStep = 1 + c % 3;
      });
    }
  }
}

void BM_LoadNodes(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto world = NewWorld();
    state.ResumeTiming();
    LoadTree(*world);
    state.PauseTiming();
    // Destroyed by hand while the clock is stopped; left to the end of the scope, the teardown
    // would be timed.
    world.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRoots * (1 + kChildren));
}
BENCHMARK(BM_LoadNodes)->Unit(benchmark::kMillisecond);

void BM_LoadNodesAndFirstTick(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto world = NewWorld();
    state.ResumeTiming();
    LoadTree(*world);
    // One frame brings the first tween tick, so the gap to BM_LoadNodes is the cost of that whole
    // frame.
    world->Frame();
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadNodesAndFirstTick)->Unit(benchmark::kMillisecond);

}  // namespace
