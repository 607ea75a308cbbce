// Component lookups by type on objects of several components: the asks that
// find nothing walk every component. Beside them, the same asks answered by
// dynamic_cast on every component (what a lookup costs without the memo), and
// the floor: a plain loop over an array of kind numbers.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace {

struct IAbsent {
  virtual ~IAbsent() = default;
};
struct IPresent {
  virtual ~IPresent() = default;
};
template <int N>
struct Part : engine::Component {
  BRIO_COMPONENT(Part, engine::Component)
};
struct Last : engine::Component, IPresent {
  BRIO_COMPONENT(Last, engine::Component)
};

constexpr int kObjects = 256;

std::vector<engine::Object*> MakeObjects(engine::World& world) {
  std::vector<engine::Object*> out;
  for (int i = 0; i < kObjects; ++i) {
    engine::Object* o = world.CreateObject("o");
    o->AddComponent<Part<1>>();
    o->AddComponent<Part<2>>();
    o->AddComponent<Part<3>>();
    o->AddComponent<Part<4>>();
    o->AddComponent<Last>();
    out.push_back(o);
  }
  return out;
}

// Arg 0: an interface no component has; arg 1: the last component's.
void BM_GetComponent(benchmark::State& state) {
  engine::World world;
  const auto objects = MakeObjects(world);
  const bool present = state.range(0) != 0;
  for (auto _ : state) {
    int found = 0;
    for (engine::Object* o : objects)
      found += present ? o->GetComponent<IPresent>() != nullptr : o->GetComponent<IAbsent>() != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_GetComponent)->Arg(0)->Arg(1);

void BM_GetComponentByDynamicCast(benchmark::State& state) {
  engine::World world;
  const auto objects = MakeObjects(world);
  const bool present = state.range(0) != 0;
  auto find = [](const engine::Object* o, auto* tag) -> const void* {
    using T = std::remove_pointer_t<decltype(tag)>;
    for (auto& c : o->Components())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  };
  for (auto _ : state) {
    int found = 0;
    for (engine::Object* o : objects)
      found += present ? find(o, static_cast<IPresent*>(nullptr)) != nullptr
                       : find(o, static_cast<IAbsent*>(nullptr)) != nullptr;
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_GetComponentByDynamicCast)->Arg(0)->Arg(1);

void BM_GetComponentFloor(benchmark::State& state) {
  // Each object's component kinds side by side, the wanted kind compared.
  std::vector<std::vector<int>> kinds(kObjects, std::vector<int>{0, 1, 2, 3, 4, 5});
  const int wanted = state.range(0) != 0 ? 5 : 9;
  for (auto _ : state) {
    int found = 0;
    for (const auto& k : kinds)
      for (int kind : k)
        if (kind == wanted) {
          ++found;
          break;
        }
    benchmark::DoNotOptimize(found);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_GetComponentFloor)->Arg(0)->Arg(1);

}  // namespace
