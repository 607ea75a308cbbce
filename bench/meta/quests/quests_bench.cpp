// The quest queue's frame with a counting quest whose 8 arrow targets are
// shown by the line system: the check (balance, progress, label), the Add of
// targets already shown, and the 8 lines redrawn; then the same with the mesh
// system's 8 arrows. Measured as the queue's and the system's frame work,
// beside the floor: the same arithmetic and label as a plain loop over plain
// records. The queue calls Add every frame, so it must stay cheap.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Rendering.h"
#include "engine/World.h"
#include "meta/quests/QuestArrows.h"
#include "meta/quests/QuestKinds.h"
#include "meta/quests/ServiceQuestQueue.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ServiceInventory.h"

namespace {

using namespace Modules::Quests;

constexpr int kTargets = 8;

struct Scene {
  std::unique_ptr<engine::World> world;
  ServiceQuestQueue* queue = nullptr;
  ServiceQuestArrowLine* lines = nullptr;
  ServiceQuestArrowMesh* mesh = nullptr;
};

Scene MakeScene(bool withMesh) {
  engine::WorldOptions options;
  options.persistentPreferences = false;
  Scene s;
  s.world = std::make_unique<engine::World>(options);
  auto& w = *s.world;
  auto* coins = w.CreateAsset<World::Looting::LootableDefinition>("Coins", [](auto& d) { d.guid = "c01"; });
  auto* inventory = &engine::CreateObject("Inventory")->AddComponent<World::Looting::ServiceInventory>();
  inventory->Receive(coins, 40, World::Looting::LootTransactionReason::Other);
  engine::CreateObject("Player")->AddComponent<ArrowAnchor>();
  if (withMesh) {
    auto* arrow = &w.CreateTemplate("Arrow")->Tf();
    s.mesh = &engine::CreateObject("Mesh")->AddComponent<ServiceQuestArrowMesh>(
        [&](ServiceQuestArrowMesh& m) { m.arrowPrefab = arrow; });
  } else {
    auto* line = &w.CreateTemplate("Line")->AddComponent<engine::LineRenderer>();
    s.lines = &engine::CreateObject("Lines")->AddComponent<ServiceQuestArrowLine>(
        [&](ServiceQuestArrowLine& l) { l.arrowPrefab = line; });
  }
  std::vector<engine::Ref<engine::Transform>> targets;
  for (int i = 0; i < kTargets; ++i) {
    auto* t = engine::CreateObject("Target" + std::to_string(i));
    t->Tf().SetPosition({static_cast<float>(i * 3), 0.f, 10.f});
    targets.emplace_back(&t->Tf());
  }
  auto* step = w.CreateAsset<Core::Progression::ProgressionNode>("Step", [](auto& n) { n.guid = "step"; });
  auto* queue = engine::CreateObject("Queue");
  engine::CreateObject("Save", queue)->AddComponent<QuestLootAmount>([&](QuestLootAmount& q) {
    q.type = coins;
    q.requiredAmount = 1000;
    q.arrowTargets = targets;
  });
  s.queue = &queue->AddComponent<ServiceQuestQueue>([&](ServiceQuestQueue& q) { q.step = step; });
  w.Frames(70, 1.0 / 60.0);  // past the start wait: the quest is current, its arrows shown
  return s;
}

void BM_QueueWithLines(benchmark::State& state) {
  Scene s = MakeScene(false);
  for (auto _ : state) {
    s.queue->Tick();
    s.lines->Tick();
  }
  benchmark::DoNotOptimize(s.lines->Shown().size());
}
BENCHMARK(BM_QueueWithLines);

void BM_QueueWithMesh(benchmark::State& state) {
  Scene s = MakeScene(true);
  for (auto _ : state) {
    s.queue->Tick();
    s.mesh->Tick();
  }
  benchmark::DoNotOptimize(s.mesh->Shown().size());
}
BENCHMARK(BM_QueueWithMesh);

// The floor: the count, the label and the 8 lines' points as plain records.
void BM_Floor(benchmark::State& state) {
  struct Line {
    engine::Vector3 target;
    engine::Vector3 a, b;
  };
  std::vector<Line> lines;
  for (int i = 0; i < kTargets; ++i) lines.push_back({{static_cast<float>(i * 3), 0.f, 10.f}, {}, {}});
  const engine::Vector3 anchor{0, 0, 0};
  int balance = 40;
  float progress = 0.f;
  std::string label;
  for (auto _ : state) {
    benchmark::DoNotOptimize(balance);
    progress = static_cast<float>(balance) / 1000.f;
    label = std::to_string(balance) + "/" + std::to_string(1000);
    for (auto& l : lines) {
      const engine::Vector3 raised = l.target + engine::Vector3(0, 3, 0);
      const float d = engine::Vectors::Distance(anchor, raised);
      l.a = d <= 1.f ? raised : anchor + (raised - anchor) / d;
      l.b = d <= 1.f ? anchor : raised + (anchor - raised) / d;
      l.a.y = l.b.y = 1.f;
    }
    benchmark::DoNotOptimize(lines.data());
    benchmark::DoNotOptimize(progress);
    benchmark::DoNotOptimize(label.data());
  }
}
BENCHMARK(BM_Floor);

}  // namespace
