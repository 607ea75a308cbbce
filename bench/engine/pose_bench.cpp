// World pose reads: leaves at the end of parent chains read every frame, with
// one root of the batch moving (which drops the caches of its subtree only).
// Beside them the floor: the same reads from a plain array of poses.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace {

constexpr int kChains = 200;
constexpr int kDepth = 6;

// Arg 0: nothing moves; arg 1: the first chain's root moves every frame.
void BM_ChainLeafReads(benchmark::State& state) {
  engine::World world;
  std::vector<engine::Object*> roots, leaves;
  for (int c = 0; c < kChains; ++c) {
    engine::Object* o = world.CreateObject("root");
    o->Tf().SetLocalPosition({static_cast<float>(c), 0, 0});
    roots.push_back(o);
    for (int d = 1; d < kDepth; ++d) {
      o = world.CreateObject("link", o);
      o->Tf().SetLocalPosition({0, 0.5f, 0.25f});
      o->Tf().SetLocalEulerAngles({0, 15, 0});
    }
    leaves.push_back(o);
  }
  const bool moving = state.range(0) != 0;
  float x = 0.f;
  for (auto _ : state) {
    if (moving) roots.front()->Tf().SetLocalPosition({x += 0.01f, 0, 0});
    engine::Vector3 sum(0, 0, 0);
    for (engine::Object* leaf : leaves) {
      const engine::Transform& t = leaf->Tf();
      sum += t.Position() + t.Forward();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kChains);
}
BENCHMARK(BM_ChainLeafReads)->Arg(0)->Arg(1);

void BM_ChainLeafReadsFloor(benchmark::State& state) {
  struct Pose {
    engine::Vector3 position;
    engine::Quaternion rotation;
  };
  std::vector<Pose> poses(kChains);
  for (int c = 0; c < kChains; ++c)
    poses[static_cast<std::size_t>(c)] = {{static_cast<float>(c), 2.5f, 1.25f},
                                          engine::Rotations::FromEuler({0, 75, 0})};
  for (auto _ : state) {
    engine::Vector3 sum(0, 0, 0);
    for (const Pose& p : poses) sum += p.position + p.rotation * engine::Vector3(0, 0, 1);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kChains);
}
BENCHMARK(BM_ChainLeafReadsFloor);

// Leaves given their world pose every frame, as stacks and queues do: arg 0,
// the same pose each time (a still stack); arg 1, a new one each frame. Beside
// them the floor: the same poses compared with a plain array of the last ones.
void BM_ChainLeafWrites(benchmark::State& state) {
  engine::World world;
  std::vector<engine::Object*> leaves;
  for (int c = 0; c < kChains; ++c) {
    engine::Object* o = world.CreateObject("root");
    o->Tf().SetLocalPosition({static_cast<float>(c), 0, 0});
    for (int d = 1; d < kDepth; ++d) {
      o = world.CreateObject("link", o);
      o->Tf().SetLocalPosition({0, 0.5f, 0.25f});
      o->Tf().SetLocalEulerAngles({0, 15, 0});
    }
    leaves.push_back(o);
  }
  const bool moving = state.range(0) != 0;
  const engine::Quaternion turn = engine::Rotations::FromEuler({0, 40, 0});
  float y = 0.f;
  for (auto _ : state) {
    if (moving) y += 0.001f;
    for (std::size_t i = 0; i < leaves.size(); ++i)
      leaves[i]->Tf().SetPositionAndRotation({static_cast<float>(i), 3.f + y, 1.f}, turn);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kChains);
}
BENCHMARK(BM_ChainLeafWrites)->Arg(0)->Arg(1);

void BM_ChainLeafWritesFloor(benchmark::State& state) {
  struct Pose {
    engine::Vector3 position;
    engine::Quaternion rotation;
  };
  std::vector<Pose> last(kChains);
  const engine::Quaternion turn = engine::Rotations::FromEuler({0, 40, 0});
  for (auto _ : state) {
    for (std::size_t i = 0; i < last.size(); ++i) {
      const engine::Vector3 p{static_cast<float>(i), 3.f, 1.f};
      if (last[i].position != p || last[i].rotation != turn) last[i] = {p, turn};
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kChains);
}
BENCHMARK(BM_ChainLeafWritesFloor);

}  // namespace
