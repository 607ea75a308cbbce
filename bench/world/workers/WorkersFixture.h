#pragma once
// The workers scene of the workers benchmarks, shared with the world frame
// benchmark: 50 hired workers, 40 sources and 40 targets of four kinds; and
// the floor of the choosing frame, the same choices as a plain loop.

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/StackInteractor.h"
#include "world/workers/BatchWorkerSource.h"
#include "world/workers/ModelStackWorker.h"
#include "world/workers/ModelWorkerSpawner.h"
#include "world/workers/WorkerTargets.h"

namespace brio::bench::workers {

using engine::Vector3;
using World::Stacking::ModelStack;
using World::Stacking::ModelStackable;
using World::Stacking::ModelStackableBatch;
using World::Stacking::StackableDefinition;
using World::Stacking::StackInteractor;
using World::Workers::BatchWorkerSource;
using World::Workers::BatchWorkerTarget;
using World::Workers::ModelStackWorker;
using World::Workers::ModelWorkerSpawner;

inline constexpr int kWorkers = 50;
inline constexpr int kPiles = 40;  // sources, and as many targets
inline constexpr int kKinds = 4;
inline constexpr int kSourceCapacity = 10;
inline constexpr double kFrame = 1.0 / 60.0;

struct Scene {
  ModelWorkerSpawner* spawner = nullptr;
  std::vector<ModelStackableBatch*> sources, targets;
  std::vector<StackableDefinition*> kinds;
};

inline ModelStackableBatch& Pile(engine::World& world, const std::string& name, StackableDefinition* kind, Vector3 at,
                          float pointZ, const char* channel, int capacity) {
  auto* o = world.CreateObject(name);
  o->Tf().SetPosition(at);
  auto* point = world.CreateObject(name + "/Point", o);
  point->Tf().SetPosition(at + Vector3(0, 0, pointZ));
  auto& pile = o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
    b.definition = kind;
    b.anchor = &o->Tf();
    b.popPoint = &point->Tf();
    b.pushPoint = &point->Tf();
  });
  pile.Capacity.SetValue(capacity);
  point->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
  point->AddComponent<StackInteractor>([&](StackInteractor& i) { i.property = channel; });
  return pile;
}

// Sources in a row at z = 20, targets at z = -20, kinds in turn; the workers
// hired at the spawner between them.
inline Scene Build(engine::World& world, bool targetsFull) {
  engine::Random::InitState(7);
  auto* node = world.CreateAsset<Core::Progression::ProgressionNode>("level", [](auto& n) { n.guid = "level"; });
  auto* booster = world.CreateAsset<Modules::Boosters::Core::BoosterDefinition>("boost", [](auto&) {});
  Scene scene;
  for (int k = 0; k < kKinds; ++k) {
    auto* t = world.CreateTemplate("Kind" + std::to_string(k));
    auto* item = &t->AddComponent<ModelStackable>([](ModelStackable& m) { m.height = 0.4f; });
    scene.kinds.push_back(world.CreateAsset<StackableDefinition>(
        "Kind" + std::to_string(k), [&](StackableDefinition& d) { d.template_ = item; }));
  }
  for (int i = 0; i < kPiles; ++i) {
    StackableDefinition* kind = scene.kinds[static_cast<std::size_t>(i % kKinds)];
    const float x = static_cast<float>(i) * 3.f - 60.f;
    auto& source = Pile(world, "Source" + std::to_string(i), kind, {x, 0, 20}, -1.5f, "ChannelStackPop", kSourceCapacity);
    for (int n = 0; n < 3 + i % 7; ++n) source.Push(kind->Spawn(), false);
    source.Owner().AddComponent<BatchWorkerSource>([&](BatchWorkerSource& s) { s.priority = static_cast<float>(i % 3); });
    scene.sources.push_back(&source);
    auto& target = Pile(world, "Target" + std::to_string(i), kind, {x, 0, -20}, 1.5f, "ChannelStackPush",
                        targetsFull ? 0 : 1000);
    target.Owner().AddComponent<BatchWorkerTarget>();
    scene.targets.push_back(&target);
  }
  auto* prototype = world.CreateTemplate("Worker");
  prototype->AddComponent<ModelStack>([&](ModelStack& s) {
    s.anchor = &prototype->Tf();
    s.channelCapacity = {node, {5}};
    s.booster = booster;
  });
  auto* worker = &prototype->AddComponent<ModelStackWorker>([&](ModelStackWorker& w) {
    for (auto* k : scene.kinds) w.loadVariants.emplace_back(k);
    w.channelSpeed = {node, {8.f}};
  });
  auto* chill = world.CreateObject("Chill");
  chill->Tf().SetPosition({0, 0, 0});
  auto* recycle = world.CreateObject("Recycle");
  recycle->Tf().SetPosition({-70, 0, 0});
  node->SetProgress(kWorkers);
  auto* o = world.CreateObject("Spawner");
  scene.spawner = &o->AddComponent<ModelWorkerSpawner>([&](ModelWorkerSpawner& s) {
    s.node = node;
    s.template_ = worker;
    s.chillPoint = &chill->Tf();
    s.recyclePoint = &recycle->Tf();
  });
  world.Frame(kFrame);  // scene start: the spawner hires
  scene.spawner->SetEnabled(false);  // the benchmark runs its pass itself
  return scene;
}

// Outside the timed part: sources are topped up and targets emptied, so the
// trips go on for as long as the benchmark runs.
inline void Replenish(Scene& scene) {
  for (ModelStackableBatch* s : scene.sources)
    if (s->Amount.Value() < kSourceCapacity / 2) s->Push(s->definition->Spawn(), false);
  for (ModelStackableBatch* t : scene.targets)
    if (t->Amount.Value() > 20 && t->IsPushing() == 0)
      if (ModelStackable* item = t->Pop()) item->Remove();
}

// The floor of the choosing frame: for each worker, every source is tested
// against the same filters (claimed, empty, kind loaded, weight, wanted by a
// target with room, worked out once per kind and pass) over contiguous arrays,
// then the same per-worker step (speed ratio, turn, destination). With
// `claimed`, every source is taken, as for the workers waiting beside them.
class WorkersFloor {
 public:
  explicit WorkersFloor(bool claimed = false) {
    for (int i = 0; i < kPiles; ++i) {
      sources_.push_back({{static_cast<float>(i) * 3.f - 60.f, 0, 18.5f}, i % kKinds, 3 + i % 7,
                          kSourceCapacity - (3 + i % 7), static_cast<float>(i % 3), claimed ? i : -1});
      targets_.push_back({i % kKinds, 0});
    }
    // Walking, as the workers of the choosing frame are (towards their chill spot).
    workers_.assign(kWorkers, WorkerRow{{0, 0, 0}, {0, 0, 8}, {0, 0, 1}, {0, 0, 0}, 8.f, 0.f, 5.f, 0xF});
    candidates_.reserve(kPiles);
  }

  void Choose() {
    const float weight = 1.f;
    int wanted[kKinds] = {-1, -1, -1, -1};  // shared by the pass, as the spawner's
    for (std::size_t w = 0; w < workers_.size(); ++w) {
      WorkerRow& me = workers_[w];
      const float v = std::sqrt(me.velocity.x * me.velocity.x + me.velocity.z * me.velocity.z);
      me.ratio = me.speed > 0.f ? v / me.speed : 0.f;
      if (v > 0.5f) {
        const Vector3 f = me.forward + (Vector3(me.velocity.x, 0, me.velocity.z) - me.forward) * 0.1f;
        me.forward = f / std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
      }
      int fewest = std::numeric_limits<int>::max();
      float highest = -std::numeric_limits<float>::infinity();
      candidates_.clear();
      for (int s = kPiles - 1; s >= 0; --s) {
        const SourceRow& src = sources_[static_cast<std::size_t>(s)];
        if (src.claimedBy >= 0 || src.amount <= 0 || !(me.loads & (1u << src.kind)) || weight > me.capacity) continue;
        if (wanted[src.kind] < 0) {
          wanted[src.kind] = 0;
          for (int t = kPiles - 1; t >= 0 && wanted[src.kind] == 0; --t)
            if (targets_[static_cast<std::size_t>(t)].kind == src.kind && targets_[static_cast<std::size_t>(t)].freeSlots > 0)
              wanted[src.kind] = 1;
        }
        if (wanted[src.kind] == 0) continue;
        if (src.freeSlots > fewest || (src.freeSlots == fewest && src.priority < highest)) continue;
        if (src.freeSlots < fewest || src.priority > highest) candidates_.clear();
        fewest = src.freeSlots;
        highest = src.priority;
        candidates_.push_back(s);
      }
      chosen_ += static_cast<int>(candidates_.size());
      me.destination = me.position + Vector3(1, 0, 0);
    }
  }

  const void* Data() const { return workers_.data(); }
  int Chosen() const { return chosen_; }

 private:
  struct SourceRow {
    Vector3 point;
    int kind;
    int amount;
    int freeSlots;
    float priority;
    int claimedBy;
  };
  struct TargetRow {
    int kind;
    int freeSlots;
  };
  struct WorkerRow {
    Vector3 position, velocity, forward, destination;
    float speed, ratio;
    float capacity;
    unsigned loads;  // bit per kind
  };
  std::vector<SourceRow> sources_;
  std::vector<TargetRow> targets_;
  std::vector<WorkerRow> workers_;
  std::vector<int> candidates_;
  int chosen_ = 0;
};

}  // namespace brio::bench::workers
