// Resolving a registered service through the world's per-world state, beside the
// floor: the same Resolve on a slot held in a plain static.

#include <benchmark/benchmark.h>

#include "core/services/locator/BrioLocator.h"
#include "engine/World.h"

namespace {

using Core::DependencyManagement::BrioLocator;
using Core::DependencyManagement::SingleContainer;

struct Service {
  int value = 1;
};

void BM_ResolveThroughTheWorld(benchmark::State& state) {
  engine::WorldOptions options;
  options.persistentPreferences = false;
  engine::World world(options);
  Service service;
  BrioLocator::Single<Service>().Attach(&service);
  for (auto _ : state) {
    Service* s = BrioLocator::Resolve<Service>();
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_ResolveThroughTheWorld);

void BM_ResolveFloorPlainStatic(benchmark::State& state) {
  static SingleContainer<Service> slot;
  Service service;
  slot.Attach(&service);
  for (auto _ : state) {
    Service* s = slot.Resolve();
    benchmark::DoNotOptimize(s);
  }
  slot.Detach(&service);
}
BENCHMARK(BM_ResolveFloorPlainStatic);

}  // namespace
