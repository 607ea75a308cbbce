#pragma once
// The bake conveyor scene of the conveyor benchmarks, shared with the world
// frame benchmark: three branches of two stations each (one with a rare look),
// a raw pile and a result pile per branch; and its floor, the same belt as a
// plain loop.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Spline.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "world/conveyor/ModelConveyor.h"
#include "world/conveyor/StackableUpgrader.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace brio::bench::conveyor {

using engine::Vector3;
using World::Conveyor::ConveyorBranch;
using World::Conveyor::ModelConveyor;
using World::Conveyor::StackableUpgrader;
using World::Stacking::ModelStackable;
using World::Stacking::ModelStackableBatch;
using World::Stacking::ModelStackableUpgradeable;
using World::Stacking::StackableDefinition;
using World::Stacking::StackableUpgradeType;

inline constexpr int kBranches = 3;
inline constexpr double kFrame = 1.0 / 60.0;
inline constexpr float kLength = 30.f;
// Distance per second: with the bake stretch, about 200 frames a trip at one
// product a frame, or 400 s at one every 2 s.
inline constexpr float kBusiestSpeed = kLength / 3.f;
inline constexpr float kPacedSpeed = kLength / 400.f;

// The conveyor whose step the benchmark drives itself.
class SteppedConveyor : public ModelConveyor {
  BRIO_COMPONENT(SteppedConveyor, ModelConveyor)

 protected:
  void OnUpdate() override {}
};

struct Scene {
  ModelConveyor* conveyor = nullptr;
  std::vector<ModelStackableBatch*> results;
  ModelStackableBatch* raw = nullptr;
};

inline Core::Progression::ProgressionNode* Node(engine::World& world, const std::string& guid, int level) {
  auto* n = world.CreateAsset<Core::Progression::ProgressionNode>(guid, [&](auto& p) { p.guid = guid; });
  n->SetProgress(level);
  return n;
}

inline ModelStackableBatch& Pile(engine::World& world, StackableDefinition* kind, const std::string& name, const Vector3& at) {
  auto* o = world.CreateObject(name);
  o->Tf().SetPosition(at);
  return o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
    b.definition = kind;
    b.anchor = &o->Tf();
  });
}

inline StackableUpgrader& Station(engine::World& world, const std::string& name, StackableUpgradeType stage, float from,
                           float to, float z) {
  auto* o = world.CreateObject(name);
  auto* box = world.CreateObject(name + "/Box", o);
  box->Tf().SetPosition({(from + to) * 0.5f, 0.f, z});
  auto& collider = box->AddComponent<engine::BoxCollider>([&](engine::BoxCollider& b) { b.SetSize({to - from, 2, 2}); });
  return o->AddComponent<StackableUpgrader>([&](StackableUpgrader& s) {
    s.node = Node(world, name, 1);
    s.upgradeType = stage;
    s.hitbox = &collider;
  });
}

template <class C>
Scene Build(engine::World& world, bool busiest) {
  auto* rawTemplate = world.CreateTemplate("Dough");
  auto* rawItem = &rawTemplate->AddComponent<ModelStackable>();
  auto* dough = world.CreateAsset<StackableDefinition>("Dough", [&](auto& d) { d.template_ = rawItem; });
  auto* bunTemplate = world.CreateTemplate("Bun");
  auto* bunItem = &bunTemplate->AddComponent<ModelStackableUpgradeable>([](ModelStackableUpgradeable& m) {
    m.cost1 = 10;
    m.cost2 = 20;
  });
  auto* bun = world.CreateAsset<StackableDefinition>("Bun", [&](auto& d) { d.template_ = bunItem; });

  Scene scene;
  std::vector<ConveyorBranch> branches;
  for (int k = 0; k < kBranches; ++k) {
    const std::string n = "Branch" + std::to_string(k);
    const float z = 4.f * static_cast<float>(k);
    ConveyorBranch b;
    b.unlockNode = Node(world, n + "_unlock", 1);
    auto* path = world.CreateObject(n + "/Path");
    auto& spline = path->AddComponent<engine::Spline>();
    spline.SetShape(engine::SplineShape::Linear);
    spline.SetKnots(std::vector<Vector3>{{0, 0, z}, {kLength * 0.5f, 0, z}, {kLength, 0, z}});
    b.path = &spline;
    auto& oven = Station(world, n + "/Oven", StackableUpgradeType::Bake1, 0.f, 8.f, z);
    auto& glazer = Station(world, n + "/Glazer", StackableUpgradeType::Bake2, 20.f, 24.f, z);
    if (k == 0) glazer.SkinId.SetValue(3);
    b.upgraders = {&oven, &glazer};
    b.resultBatch = &Pile(world, bun, n + "/Result", {kLength + 5.f, 0, z});
    b.costLabel = &world.CreateObject(n + "/Cost")->AddComponent<engine::TextLabel>();
    scene.results.push_back(b.resultBatch.Get());
    branches.push_back(std::move(b));
  }
  scene.raw = &Pile(world, dough, "Raw", {0, 0, -5});
  auto* o = world.CreateObject("Conveyor");
  scene.conveyor = &o->AddComponent<C>([&](C& c) {
    c.node = Node(world, "conveyor", 1);
    if (busiest) c.spawnCooldown = 0.f;  // a product every frame
    c.branches = std::move(branches);
    c.src = scene.raw;
    c.speed = {Node(world, "speed", 0), {busiest ? kBusiestSpeed : kPacedSpeed}};
    c.capacity = {Node(world, "capacity", 0), {50}};
  });
  for (int i = 0; i < 20; ++i) scene.raw->Spawn(scene.raw->Owner().Tf());
  return scene;
}

// What the rest of the game does between two steps: takes the landed products
// away and brings raw goods.
inline void Serve(Scene& scene) {
  for (ModelStackableBatch* pile : scene.results)
    while (pile->Amount.Value() > 2) pile->Pop()->Remove();
  while (scene.raw->Amount.Value() < 20) scene.raw->Spawn(scene.raw->Owner().Tf());
}


// The floor: the same belt as contiguous arrays. Per entry and frame: the
// speed factor reset, per station the level, stage and point-in-box tests and
// the stage's progress, the progress step with the branch boost, the position
// on a two-segment polyline, and at the end the stages completed and the entry
// erased in place (the ones behind still advance); a new entry every frame at
// the busiest pace, else one every spawnEvery frames.
class ConveyorFloor {
 public:
  explicit ConveyorFloor(float speed, int spawnEvery = 1) : spawnEvery_(spawnEvery) {
    for (int k = 0; k < kBranches; ++k) {
      const float z = 4.f * static_cast<float>(k);
      Branch& b = branches_[static_cast<std::size_t>(k)];
      b.knots[0] = {0, 0, z};
      b.knots[1] = {kLength * 0.5f, 0, z};
      b.knots[2] = {kLength, 0, z};
      b.speed = speed / kLength;
      b.stations[0] = {engine::Bounds{{4.f, 0, z}, {4.f, 1, 1}, false}, 1, 0, 0.5f, 1.f, 0.f};
      b.stations[1] = {engine::Bounds{{22.f, 0, z}, {2.f, 1, 1}, false}, 1, 1, 0.5f, 1.f, k == 0 ? 0.1f : 0.f};
    }
    entries_.reserve(512);
  }

  void Step(float dt) {
    for (std::size_t i = 0; i < entries_.size();) {
      Entry& e = entries_[i];
      const Branch& b = branches_[static_cast<std::size_t>(e.branch)];
      e.multiplier = 1.f;
      float boost = 1.f;
      for (const Station& s : b.stations) {
        boost += s.level > 0 ? s.boost : 0.f;
        if (s.level <= 0 || e.stage[s.stage] >= 1.f || !s.box.Contains(e.position)) continue;
        e.stage[s.stage] = std::clamp(e.stage[s.stage] + dt / s.duration, 0.f, 1.f);
        e.multiplier = s.multiplier;
      }
      e.progress += dt * b.speed * e.multiplier * boost;
      const float t = std::clamp(e.progress, 0.f, 1.f) * 2.f;
      const int seg = std::min(static_cast<int>(t), 1);
      e.position = b.knots[seg] + (b.knots[seg + 1] - b.knots[seg]) * (t - static_cast<float>(seg));
      if (e.progress <= 1.f) {
        ++i;
        continue;
      }
      for (const Station& s : b.stations)
        if (s.level > 0) e.stage[s.stage] = 1.f;
      ++landed_;
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (++sinceSpawn_ < spawnEvery_) return;
    sinceSpawn_ = 0;
    stepper_ = (stepper_ + 1) % kBranches;
    entries_.push_back(Entry{0.f, stepper_, {0.f, 0.f}, 1.f, branches_[static_cast<std::size_t>(stepper_)].knots[0]});
  }

  std::size_t Size() const { return entries_.size(); }
  const void* Data() const { return entries_.data(); }
  long Landed() const { return landed_; }

 private:
  struct Entry {
    float progress;
    int branch;
    float stage[2];
    float multiplier;
    engine::Vector3 position;
  };
  struct Station {
    engine::Bounds box;
    int level;
    int stage;
    float multiplier;
    float duration;
    float boost;
  };
  struct Branch {
    engine::Vector3 knots[3];
    float speed;
    Station stations[2];
  };
  Branch branches_[kBranches];
  std::vector<Entry> entries_;
  int spawnEvery_;
  int sinceSpawn_ = 0;
  int stepper_ = 0;
  long landed_ = 0;
};

}  // namespace brio::bench::conveyor
