// Ray casts as the lanes make them: a scene of 80 box colliders (most of them
// standing still, 8 driving along a road), and every frame each driving box
// moves and casts a short ray ahead of itself. Beside it the floor: the same
// boxes as plain arrays of world bounds, moved and searched by a hand-written
// loop (nearest slab hit).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace {

constexpr int kStill = 72;
constexpr int kDriving = 8;
constexpr float kStep = 1.f / 60.f;
constexpr float kSpeed = 6.f;
constexpr float kRoad = 60.f;  // the road's length; a box reaching its end starts again
constexpr float kScan = 5.f;   // the ray's reach

struct Layout {
  std::array<engine::Vector3, kStill> stillAt;
  std::array<engine::Vector3, kStill> stillSize;
  std::array<float, kDriving> drivenAt;  // along the road (x), z = 0

  Layout() {
    engine::SystemRandom gen(5);
    auto range = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(gen.NextDouble()); };
    for (int i = 0; i < kStill; ++i) {
      // Anywhere in the venue, off the road.
      stillAt[i] = {range(-40.f, 40.f), 0, range(3.f, 40.f) * (i % 2 == 0 ? 1.f : -1.f)};
      stillSize[i] = {range(1.f, 3.f), 2.f, range(1.f, 3.f)};
    }
    for (int i = 0; i < kDriving; ++i) drivenAt[i] = static_cast<float>(i) * (kRoad / kDriving);
  }
};

float Wrap(float x) { return x >= kRoad ? x - kRoad : x; }

void BM_LaneRays(benchmark::State& state) {
  const Layout layout;
  engine::World world;
  for (int i = 0; i < kStill; ++i) {
    engine::Object* o = world.CreateObject("Still");
    o->Tf().SetPosition(layout.stillAt[i]);
    o->AddComponent<engine::BoxCollider>().SetSize(layout.stillSize[i]);
  }
  std::array<engine::Transform*, kDriving> cars{};
  std::array<engine::Transform*, kDriving> scanners{};
  std::array<float, kDriving> at = layout.drivenAt;
  for (int i = 0; i < kDriving; ++i) {
    engine::Object* o = world.CreateObject("Car");
    o->AddComponent<engine::BoxCollider>().SetSize({1.5f, 1.5f, 3.f});
    o->Tf().SetPosition({at[i], 0, 0});
    o->Tf().SetForward({1, 0, 0});
    engine::Object* s = world.CreateObject("Scanner", o);
    s->Tf().SetLocalPosition({0, 0.5f, 1.6f});
    cars[i] = &o->Tf();
    scanners[i] = &s->Tf();
  }
  long hits = 0;
  for (auto _ : state) {
    for (int i = 0; i < kDriving; ++i) {
      const engine::Transform& scan = *scanners[i];
      if (engine::Physics::Raycast(scan.Position(), scan.Forward(), kScan)) ++hits;
      at[i] = Wrap(at[i] + kSpeed * kStep);
      cars[i]->SetPosition({at[i], 0, 0});
    }
  }
  benchmark::DoNotOptimize(hits);
  state.counters["rays_per_frame"] = kDriving;
  state.counters["colliders"] = kStill + kDriving;
}
BENCHMARK(BM_LaneRays);

// The floor: world bounds in plain arrays, the driving ones rewritten as they
// move, and the nearest slab hit of each ray found by a loop over all of them.
void BM_LaneRaysFloor(benchmark::State& state) {
  const Layout layout;
  constexpr int n = kStill + kDriving;
  std::vector<std::array<float, 3>> lo(n), hi(n);
  for (int i = 0; i < kStill; ++i)
    for (int a = 0; a < 3; ++a) {
      lo[i][a] = layout.stillAt[i][a] - layout.stillSize[i][a] * 0.5f;
      hi[i][a] = layout.stillAt[i][a] + layout.stillSize[i][a] * 0.5f;
    }
  std::array<float, kDriving> at = layout.drivenAt;
  const std::array<float, 3> half{1.5f, 0.75f, 0.75f};  // the car turned along x
  auto place = [&](int i) {
    const std::array<float, 3> c{at[i], 0, 0};
    for (int a = 0; a < 3; ++a) lo[kStill + i][a] = c[a] - half[a], hi[kStill + i][a] = c[a] + half[a];
  };
  for (int i = 0; i < kDriving; ++i) place(i);
  long hits = 0;
  for (auto _ : state) {
    for (int i = 0; i < kDriving; ++i) {
      const std::array<float, 3> o{at[i] + 1.6f, 0.5f, 0}, d{1, 0, 0};
      float best = kScan;
      bool hit = false;
      for (int k = 0; k < n; ++k) {
        float tmin = 0.f, tmax = std::numeric_limits<float>::infinity();
        bool miss = false;
        for (int a = 0; a < 3 && !miss; ++a) {
          if (d[a] == 0.f) {
            miss = o[a] < lo[k][a] || o[a] > hi[k][a];
            continue;
          }
          float t0 = (lo[k][a] - o[a]) / d[a], t1 = (hi[k][a] - o[a]) / d[a];
          if (t0 > t1) std::swap(t0, t1);
          tmin = std::max(tmin, t0);
          tmax = std::min(tmax, t1);
          miss = tmin > tmax;
        }
        if (!miss && tmin > 0.f && tmin < best) best = tmin, hit = true;
      }
      if (hit) ++hits;
      at[i] = Wrap(at[i] + kSpeed * kStep);
      place(i);
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(hits);
  state.counters["rays_per_frame"] = kDriving;
  state.counters["colliders"] = n;
}
BENCHMARK(BM_LaneRaysFloor);

}  // namespace
