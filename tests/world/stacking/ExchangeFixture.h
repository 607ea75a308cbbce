#pragma once
// Carried stacks, piles and interactor areas on top of the goods fixture.

#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/Listener.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Physics.h"
#include "meta/boosters/BoosterDefinition.h"
#include "tests/world/stacking/StackingFixture.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/StackInteractor.h"

namespace stacking_test {

using Core::Progression::ProgressionNode;
using Modules::Boosters::Core::BoosterDefinition;
using World::Stacking::ModelStack;
using World::Stacking::ModelStackableBatch;
using World::Stacking::StackInteractor;

// A view model whose channel counts the stacks that reach it.
class Probe : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(Probe, Core::MVVM::AViewModel)
 public:
  Core::MVVM::ObservableCommand<ModelStack*> Channel;
  std::vector<ModelStack*> heard;
  Probe() { BRIO_EXPOSE(Channel); }

 protected:
  void OnCreate() override {
    Channel.AddListener(Core::MVVM::Listener<ModelStack*>(this, [this](ModelStack* const& s) { heard.push_back(s); }));
  }
};

class StackExchangeTest : public StackingTest {
 protected:
  void SetUp() override {
    StackingTest::SetUp();
    booster = World().CreateAsset<BoosterDefinition>("StackBooster", [](BoosterDefinition& b) { b.guid = "boost"; });
  }

  // A root node at the given level.
  ProgressionNode* Node(const std::string& guid, int level) {
    auto* n = World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& p) { p.guid = guid; });
    n->SetProgress(level);
    return n;
  }

  // A carried stack at the origin whose anchor is its own transform.
  ModelStack& Stack(int capacity, const std::string& name = "Carrier") {
    auto* node = Node(name + "_capacity", 0);
    auto* o = World().CreateObject(name);
    return o->AddComponent<ModelStack>([&](ModelStack& s) {
      s.anchor = &o->Tf();
      s.channelCapacity = {node, {capacity}};
      s.booster = booster;
    });
  }

  ModelStackableBatch& Pile(StackableDefinition* kind, int capacity, const engine::Vector3& at = {10, 0, 0},
                            const std::string& name = "Pile") {
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition(at);
    auto& pile = o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
      b.definition = kind;
      b.anchor = &o->Tf();
    });
    pile.Capacity.SetValue(capacity);
    return pile;
  }

  // An interactor area (a 2 x 2 x 2 box) under the view model's object, bound
  // to `channel`.
  StackInteractor& Area(engine::Object& owner, const std::string& channel, const engine::Vector3& at) {
    auto* o = World().CreateObject(owner.Name() + "/" + channel, &owner);
    o->Tf().SetPosition(at);
    o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
    return o->AddComponent<StackInteractor>([&](StackInteractor& i) { i.property = channel; });
  }

  // An item of the kind spawned at a point, outside every holder.
  ModelStackable* Loose(StackableDefinition* kind, const engine::Vector3& at = {}) {
    ModelStackable* item = kind->Spawn();
    item->Tf().SetPosition(at);
    return item;
  }

  // Lands `n` items of the kind on the stack (0.3 s flights).
  void Load(ModelStack& stack, StackableDefinition* kind, int n) {
    for (int i = 0; i < n; ++i) stack.Append(Loose(kind));
    World().Frames(25, 1.0 / 60.0);
  }

  // A probe with an interactor area of its own at `at`.
  Probe& ProbeArea(const engine::Vector3& at, const std::string& name = "Probe") {
    auto* o = World().CreateObject(name);
    auto& probe = o->AddComponent<Probe>();
    Area(*o, "Channel", at);
    return probe;
  }

  BoosterDefinition* booster = nullptr;
};

}  // namespace stacking_test
