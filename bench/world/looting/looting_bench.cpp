// A venue's money frame: 20 money piles each with 99 coins flying in, 300 loose
// coins on the floor and one looter walking back and forth through them,
// collecting what it passes (goal: under 100 us a frame, no heap allocation in
// steady state). Collected coins fly to the looter and back to their pool; once
// a second the empty spots get a coin again, outside the timing and outside
// the allocation count. Beside it the floor: the same flight math, distance
// tests and box tests as a plain loop over contiguous arrays; and what a coin's
// trip back to its pool and out again allocates.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "core/mvvm/AViewModel.h"
#include "core/pooling/PrefabPool.h"
#include "core/utils/Helper.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/looting/ILooter.h"
#include "world/looting/LooterComponent.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ModelLootableBatch.h"

namespace looting_bench {

class Player : public Core::MVVM::AViewModel, public World::Looting::ILooter {
  BRIO_COMPONENT(Player, Core::MVVM::AViewModel)
 public:
  Player() { BRIO_EXPOSE(LootBubbleLabel, LootBubbleVisible, ChannelLoot, OnLootable); }
};

}  // namespace looting_bench

namespace {

using engine::Vector3;
using World::Looting::LootableDefinition;
using World::Looting::LooterComponent;
using World::Looting::ModelLootable;
using World::Looting::ModelLootableBatch;

constexpr int kPiles = 20;
constexpr int kShown = 99;
constexpr int kLoose = 300;
constexpr double kFrame = 1.0 / 60.0;

long g_looted = 0;

struct Venue {
  std::unique_ptr<engine::World> world;
  LootableDefinition* coins = nullptr;
  engine::Object* looter = nullptr;
  std::vector<Vector3> spots;
  std::vector<engine::Ref<ModelLootable>> onSpot;
  std::vector<ModelLootableBatch*> piles;
  float step = 0.05f;
};

Vector3 Spot(int i) { return {static_cast<float>(i % 30) * 1.5f, 0.f, static_cast<float>(i / 30) * 1.5f}; }

// Puts a coin on every spot whose coin was taken and has finished its flight.
void Refill(Venue& v) {
  auto& set = ModelLootable::Set();
  for (std::size_t i = 0; i < v.spots.size(); ++i) {
    ModelLootable* c = v.onSpot[i].TryGet();
    if (c != nullptr && (set.Contains(c) || c->Owner().ActiveSelf())) continue;
    ModelLootable* coin = v.coins->SpawnInactive();
    coin->Tf().SetLocalPosition(v.spots[i]);
    set.Add(coin);
    v.onSpot[i] = coin;
  }
}

std::unique_ptr<Venue> MakeVenue() {
  engine::WorldOptions options;
  options.persistentPreferences = false;
  auto v = std::make_unique<Venue>();
  v->world = std::make_unique<engine::World>(options);
  auto& world = *v->world;
  auto* booster = world.CreateAsset<Modules::Boosters::Core::BoosterDefinition>("Income", [](auto&) {});
  auto* t = world.CreateTemplate("Coin");
  auto* item = &t->AddComponent<ModelLootable>();
  v->coins = world.CreateAsset<LootableDefinition>("Coins", [&](LootableDefinition& d) {
    d.guid = "coins";
    d.template_ = item;
  });
  auto* source = world.CreateObject("Cashbox");
  source->Tf().SetPosition({20, 0, -10});
  // Piles in a row away from the walk: the looter tests every one, empties none.
  for (int p = 0; p < kPiles; ++p) {
    auto* o = world.CreateObject("Pile" + std::to_string(p));
    o->Tf().SetPosition({static_cast<float>(p) * 3.f, 0.f, -6.f});
    o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 1, 2}); });
    auto* pile = &o->AddComponent<ModelLootableBatch>([&](ModelLootableBatch& b) {
      b.incomeBooster = booster;
      b.definition = v->coins;
      b.appendDuration = 1e9f;  // the coins never land: 99 in flight, always
    });
    pile->Append(source->Tf(), 150);
    v->piles.push_back(pile);
  }
  for (int i = 0; i < kLoose; ++i) v->spots.push_back(Spot(i));
  v->onSpot.resize(v->spots.size());
  v->looter = world.CreateObject("Player");
  v->looter->Tf().SetPosition({0, 0, 7.5f});
  auto* player = &v->looter->AddComponent<looting_bench::Player>();
  player->ChannelLoot.AddListener(
      Core::MVVM::Listener<World::Looting::SignalLoot>(player, [](const World::Looting::SignalLoot& s) { g_looted += s.Amount; }));
  v->looter->AddComponent<LooterComponent>([](LooterComponent& l) {
    l.property = "ChannelLoot";
    l.lootDistance = 1.f;
  });
  Refill(*v);
  // Warm up: a few passes of the walk, so pools, queues and step records peak.
  for (int f = 0; f < 1200; ++f) {
    Vector3 p = v->looter->Tf().Position();
    p.x += v->step;
    if (p.x > 44.f || p.x < 0.f) v->step = -v->step;
    v->looter->Tf().SetPosition(p);
    world.Frame(kFrame);
    if (f % 60 == 0) Refill(*v);
  }
  return v;
}

void BM_LootingFrame(benchmark::State& state) {
  auto v = MakeVenue();
  long frames = 0;
  long allocations = 0;
  const long looted = g_looted;
  for (auto _ : state) {
    const long before = brio::bench::Allocations();
    Vector3 p = v->looter->Tf().Position();
    p.x += v->step;
    if (p.x > 44.f || p.x < 0.f) v->step = -v->step;
    v->looter->Tf().SetPosition(p);
    v->world->Frame(kFrame);
    allocations += brio::bench::Allocations() - before;
    if (++frames % 60 == 0) {
      state.PauseTiming();
      Refill(*v);
      state.ResumeTiming();
    }
  }
  int flying = 0;
  for (auto* pile : v->piles) flying += pile->Count();
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
  state.counters["looted_per_frame"] = static_cast<double>(g_looted - looted) / static_cast<double>(frames);
  state.counters["coins_flying_in"] = flying;
}

// The floor: the pile coins' flight step (arc, turned angles, scale) written to
// a contiguous array, each loose coin's floor distance to the looter and each
// pile's box against it.
void BM_FloorPlainLoop(benchmark::State& state) {
  struct Flight {
    Vector3 start, end;
    engine::Vectors::SlerpPath turn;  // worked out once per flight, as a coin's flight does
  };
  std::vector<Flight> flights(kPiles * kShown);
  for (std::size_t i = 0; i < flights.size(); ++i) {
    const float f = static_cast<float>(i);
    flights[i] = {{f, 1, -10}, {f * 0.1f, 0, -6}, engine::Vectors::SlerpPath({0.3f, 0.5f, 0.8f}, {0, f, 0})};
  }
  struct Pose {
    Vector3 position;
    engine::Quaternion rotation;
    Vector3 scale;
  };
  std::vector<Pose> poses(flights.size());
  std::vector<Vector3> loose(kLoose);
  for (int i = 0; i < kLoose; ++i) loose[static_cast<std::size_t>(i)] = Spot(i);
  std::vector<engine::Bounds> boxes;
  for (int p = 0; p < kPiles; ++p)
    boxes.push_back(engine::Bounds{{static_cast<float>(p) * 3.f, 0.f, -6.f}, {1.f, 0.5f, 1.f}, false});
  float t = 0.f;
  Vector3 looter(0, 0, 7.5f);
  for (auto _ : state) {
    t += 1e-6f;
    for (std::size_t i = 0; i < flights.size(); ++i) {
      const Flight& f = flights[i];
      poses[i].position = Core::Utils::Helper::LerpParabolic(f.start, f.end, t, 1.f);
      poses[i].rotation = engine::Rotations::FromEuler(f.turn.At(t));
      poses[i].scale = Vector3(1.f);
    }
    int near = 0;
    for (const Vector3& c : loose) near += Core::Utils::Helper::WithinRadius(c, looter, 1.f) ? 1 : 0;
    for (const engine::Bounds& b : boxes) near += b.Contains(looter) ? 1 : 0;
    benchmark::DoNotOptimize(near);
    benchmark::DoNotOptimize(poses.data());
  }
}

// What a coin costs on its way back to the pool and out again, beside a bare
// deactivation and reactivation of its object.
void BM_PoolRoundTrip(benchmark::State& state) {
  auto v = MakeVenue();
  ModelLootable* coin = v->coins->SpawnInactive();
  long rounds = 0, pooling = 0, activation = 0;
  for (auto _ : state) {
    long before = brio::bench::Allocations();
    v->coins->ReturnToPool(coin);
    coin = v->coins->SpawnInactive();
    pooling += brio::bench::Allocations() - before;
    before = brio::bench::Allocations();
    coin->Owner().SetActive(false);
    coin->Owner().SetActive(true);
    activation += brio::bench::Allocations() - before;
    ++rounds;
  }
  state.counters["allocs_pool_round_trip"] = static_cast<double>(pooling) / static_cast<double>(rounds);
  state.counters["allocs_set_active_pair"] = static_cast<double>(activation) / static_cast<double>(rounds);
}

BENCHMARK(BM_LootingFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorPlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoolRoundTrip);

}  // namespace
