// A venue's meta frame: one walker standing still inside 100 overlapping
// upgrade zones, so every zone hears a stay report each frame and fills, and 20
// booster cards counting down timed boosters. Measured as whole frames of a
// world holding only that (goal: under 50 us a frame, no heap allocation in
// steady state), beside the floor: the same per-zone and per-card arithmetic
// as a plain loop over plain records.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "core/bindings/ScriptableBool.h"
#include "core/progression/ProgressionNode.h"
#include "core/progression/prices/NodeLevelInfo.h"
#include "core/services/startup/ServiceBrioHaptic.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "meta/boosters/ModelBoosterCard.h"
#include "meta/upgrades/ModelUpgradeTrigger.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ServiceInventory.h"
#include "world/triggers/TriggerArea.h"
#include "world/triggers/TriggerInvoker.h"

namespace {

using Modules::Boosters::Core::BoosterDefinition;
using Modules::Boosters::UICard::ModelBoosterCard;
using Modules::Progression::UpgradeTrigger::ModelUpgradeTrigger;

constexpr int kZones = 100;
constexpr int kCards = 20;

struct Venue {
  std::unique_ptr<engine::World> world;
  std::vector<ModelUpgradeTrigger*> zones;
  std::vector<BoosterDefinition*> boosters;
};

Venue MakeVenue() {
  engine::WorldOptions options;
  options.persistentPreferences = false;
  Venue v;
  v.world = std::make_unique<engine::World>(options);
  auto& w = *v.world;
  auto* haptics = w.CreateAsset<Core::MVVM::Bindings::Sounds::ScriptableBool>("Haptics", [](auto& s) {
    s.guid = "haptics";
    s.initialValue = false;
  });
  engine::CreateObject("Haptic")->AddComponent<Core::Haptic::ServiceBrioHaptic>(
      [&](Core::Haptic::ServiceBrioHaptic& h) { h.hapticEnabled = haptics; });
  auto* coins = w.CreateAsset<World::Looting::LootableDefinition>("Coins", [](auto& d) { d.guid = "c01"; });
  auto* inventory = &engine::CreateObject("Inventory")->AddComponent<World::Looting::ServiceInventory>();
  inventory->Account().Receive(coins, 1'000'000);
  for (int i = 0; i < kZones; ++i) {
    const std::string guid = "node" + std::to_string(i);
    auto* node = w.CreateAsset<Core::Progression::ProgressionNode>(guid, [&](auto& n) { n.guid = guid; });
    node->SetProgress(0);
    Core::Progression::Prices::NodeLevelInfo level;
    level.price = std::vector<Core::Progression::Prices::PriceEntry>{{coins, 10}};
    auto* owner = engine::CreateObject("Zone" + std::to_string(i));
    v.zones.push_back(&owner->AddComponent<ModelUpgradeTrigger>([&](ModelUpgradeTrigger& z) {
      z.node = node;
      z.duration = 1e9f;  // fills for ever: the steady state of a still player
      z.upgrades = {level};
    }));
    auto* area = engine::CreateObject("Area", owner);
    area->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
    area->AddComponent<World::Triggers::TriggerArea>([](auto& a) { a.property = "ChannelTrigger"; });
  }
  for (int i = 0; i < kCards; ++i) {
    auto* b = w.CreateAsset<BoosterDefinition>("Booster" + std::to_string(i), [](auto&) {});
    b->AddSeconds(1e6f);
    v.boosters.push_back(b);
    engine::CreateObject("Card" + std::to_string(i))->AddComponent<ModelBoosterCard>([&](auto& c) { c.booster = b; });
  }
  auto* walker = engine::CreateObject("Walker");
  walker->Tf().SetPosition({0.5f, 0, 0});
  walker->AddComponent<World::Triggers::TriggerInvoker>();
  w.Frames(90);  // starts, entries, and every zone past its first pulses
  return v;
}

void BM_Frame100ZonesAnd20Cards(benchmark::State& state) {
  Venue v = MakeVenue();
  long frames = 0;
  const long before = brio::bench::Allocations();
  for (auto _ : state) {
    v.world->Frame();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(brio::bench::Allocations() - before) / static_cast<double>(frames);
  if (v.zones.front()->Accumulation.Value() <= 0.f) state.SkipWithError("the zones did not fill");
}

// The floor: per zone the stillness test, the pulse timer and the fill; per
// card the time left, its "mm:ss" and the percent.
void BM_FloorPlainLoop(benchmark::State& state) {
  struct Zone {
    float x = 0, z = 0, timer = 0, fill = 0;
  };
  struct Card {
    float end = 1e6f, total = 1e6f, percent = 0;
    char text[6] = {};
  };
  std::vector<Zone> zones(kZones);
  std::vector<Card> cards(kCards);
  const float px = 0.5f, pz = 0.f;
  float now = 0.f;
  const float dt = 1.f / 60.f;
  for (auto _ : state) {
    now += dt;
    for (Zone& z : zones) {
      const float dx = px - z.x, dz = pz - z.z;
      z.x = px;
      z.z = pz;
      if (dx * dx + dz * dz >= 0.0001f) continue;
      z.timer += dt;
      if (z.timer > 0.5f) z.timer = 0.f;
      z.fill += dt / 1e9f;
    }
    for (Card& c : cards) {
      const float left = c.end - now;
      const long long s = static_cast<long long>(std::floor(left)) % 3600;
      c.text[0] = static_cast<char>('0' + s / 600);
      c.text[1] = static_cast<char>('0' + s / 60 % 10);
      c.text[2] = ':';
      c.text[3] = static_cast<char>('0' + s % 60 / 10);
      c.text[4] = static_cast<char>('0' + s % 10);
      c.percent = left / c.total;
    }
    benchmark::DoNotOptimize(zones.data());
    benchmark::DoNotOptimize(cards.data());
  }
}

BENCHMARK(BM_Frame100ZonesAnd20Cards);
BENCHMARK(BM_FloorPlainLoop);

}  // namespace
