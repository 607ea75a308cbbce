#pragma once
// Piles that workers load from and unload at, bins, and workers built the way
// content builds them, on top of the stacking fixtures.

#include <string>
#include <vector>

#include "engine/Navigation.h"
#include "tests/world/stacking/ExchangeFixture.h"
#include "world/stacking/ModelShowcase.h"
#include "world/workers/BatchWorkerSource.h"
#include "world/workers/ModelStackWorker.h"
#include "world/workers/ModelWorkerSpawner.h"
#include "world/workers/WorkerTargets.h"

namespace workers_test {

using engine::Vector3;
using Core::Progression::ProgressionNode;
using World::Stacking::ModelStack;
using World::Stacking::ModelStackable;
using World::Stacking::StackableDefinition;
using World::Stacking::ModelStackableRecycler;
using World::Workers::BatchWorkerSource;
using World::Workers::BatchWorkerTarget;
using World::Workers::ModelStackWorker;
using World::Workers::ModelWorkerSpawner;
using World::Workers::RecyclerWorkerTarget;
using World::Workers::SWorkerCollect;
using World::Workers::SWorkerDeliver;

class WorkersTest : public stacking_test::StackExchangeTest {
 protected:
  static constexpr double kStep = 0.05;

  void SetUp() override {
    StackExchangeTest::SetUp();
    speedLevel = Node("worker_speed", 0);
  }

  engine::Transform& Point(const std::string& name, const Vector3& at, engine::Object* parent = nullptr) {
    auto* o = World().CreateObject(name, parent);
    o->Tf().SetPosition(at);
    return o->Tf();
  }

  // A pile of `amount` items at `at` with its pop point one unit towards the
  // origin on z and its give area there; a source for workers.
  BatchWorkerSource& Source(StackableDefinition* kind, int amount, int capacity, const Vector3& at,
                            float priority = 0.f, engine::Object* parent = nullptr) {
    auto& pile = Pile(kind, capacity, at, "Source");
    if (parent != nullptr) pile.Owner().SetParent(parent);
    const Vector3 pop = at + Vector3(0, 0, at.z > 0 ? -1.f : 1.f);
    pile.popPoint = &Point("Source/Pop", pop, &pile.Owner());
    Area(pile.Owner(), "ChannelStackPop", pop);
    for (int i = 0; i < amount; ++i) pile.Push(Loose(kind, at), false);
    return pile.Owner().AddComponent<BatchWorkerSource>([&](BatchWorkerSource& s) { s.priority = priority; });
  }

  // A pile workers unload at, its push point and take area one unit in front of it.
  BatchWorkerTarget& Target(StackableDefinition* kind, int capacity, const Vector3& at,
                            engine::Object* parent = nullptr) {
    auto& pile = Pile(kind, capacity, at, "Target");
    if (parent != nullptr) pile.Owner().SetParent(parent);
    const Vector3 push = at + Vector3(0, 0, at.z > 0 ? -1.f : 1.f);
    pile.pushPoint = &Point("Target/Push", push, &pile.Owner());
    Area(pile.Owner(), "ChannelStackPush", push);
    return pile.Owner().AddComponent<BatchWorkerTarget>();
  }

  // A bin for the kind with its mouth and area one unit in front of it.
  RecyclerWorkerTarget& Bin(StackableDefinition* kind, const Vector3& at) {
    auto* o = World().CreateObject("Bin");
    o->Tf().SetPosition(at);
    const Vector3 mouth = at + Vector3(0, 0, at.z > 0 ? -1.f : 1.f);
    auto& point = Point("Bin/Mouth", mouth, o);
    o->AddComponent<ModelStackableRecycler>([&](ModelStackableRecycler& r) {
      r.unstackPoint = &point;
      r.recyclable = {kind};
    });
    Area(*o, "ChannelStack", mouth);
    return o->AddComponent<RecyclerWorkerTarget>([&](RecyclerWorkerTarget& r) { r.requiredStackable = kind; });
  }

  // A worker template: a stack of `capacity` and the worker, its agent left to be added.
  ModelStackWorker& Template(std::vector<StackableDefinition*> kinds, int capacity, std::vector<float> speeds = {4.f}) {
    auto* t = World().CreateTemplate("Worker");
    t->AddComponent<ModelStack>([&](ModelStack& s) {
      s.anchor = &t->Tf();
      s.channelCapacity = {Node("worker_capacity", 0), {capacity}};
      s.booster = booster;
    });
    return t->AddComponent<ModelStackWorker>([&](ModelStackWorker& w) {
      for (auto* k : kinds) w.loadVariants.emplace_back(k);
      w.channelSpeed = {speedLevel, speeds};
    });
  }

  ModelWorkerSpawner& Spawner(ModelStackWorker& prototype, int level, const Vector3& at = {0, 0, 0}) {
    spawnerLevel = Node("spawner", level);
    chill = &Point("Chill", {0, 0, -8});
    recycle = &Point("Recycle", {-8, 0, 0});
    auto* o = World().CreateObject("Spawner");
    o->Tf().SetPosition(at);
    return o->AddComponent<ModelWorkerSpawner>([&](ModelWorkerSpawner& s) {
      s.node = spawnerLevel;
      s.template_ = &prototype;
      s.chillPoint = chill;
      s.recyclePoint = recycle;
    });
  }

  // A worker made outside any spawner and started at `at`; the test ticks it.
  ModelStackWorker& Loose(ModelStackWorker& prototype, const Vector3& at) {
    auto* w = engine::InstantiateComponent(&prototype, nullptr);
    auto& spawn = Point("Spawn", at);
    if (!chill) chill = &Point("Chill", {0, 0, -8});
    if (!recycle) recycle = &Point("Recycle", {-8, 0, 0});
    w->Init(spawn, chill, recycle);
    return *w;
  }
  using StackExchangeTest::Loose;

  static BatchWorkerSource* Claimed(ModelStackWorker& w) {
    auto* collect = dynamic_cast<SWorkerCollect*>(&w.Fsm().State());
    return collect != nullptr ? collect->Source() : nullptr;
  }
  static bool Collecting(ModelStackWorker& w) { return dynamic_cast<SWorkerCollect*>(&w.Fsm().State()) != nullptr; }
  static bool Delivering(ModelStackWorker& w) { return dynamic_cast<SWorkerDeliver*>(&w.Fsm().State()) != nullptr; }

  // Frames of kStep until `done` holds or `seconds` have passed; whether it held.
  template <class F>
  bool RunUntil(F done, double seconds) {
    for (double t = 0; t < seconds; t += kStep) {
      if (done()) return true;
      World().Frame(kStep);
    }
    return done();
  }

  ProgressionNode* speedLevel = nullptr;
  ProgressionNode* spawnerLevel = nullptr;
  engine::Transform* chill = nullptr;
  engine::Transform* recycle = nullptr;
};

}  // namespace workers_test
