#pragma once
// A bake conveyor on straight paths along x: raw goods in a pile, a bakeable
// product kind (costs 10, 20, 30, 40), and a levels map whose current venue
// pays in "cash". Frames are 0.25 s of game time; with a path of 16 units and a
// speed of 4 an item advances 1/16 of its path (one unit) per frame.

#include <memory>
#include <string>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Spline.h"
#include "engine/UI.h"
#include "meta/levelsmap/CafeData.h"
#include "meta/levelsmap/LevelMapPartModel.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "tests/world/stacking/StackingFixture.h"
#include "world/conveyor/ModelConveyor.h"
#include "world/conveyor/StackableUpgrader.h"
#include "world/looting/LootableDefinition.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace conveyor_test {

using Core::Progression::ProgressionNode;
using World::Conveyor::ConveyorBranch;
using World::Conveyor::ModelConveyor;
using World::Conveyor::StackableUpgrader;
using World::Stacking::ModelStackableBatch;
using World::Stacking::ModelStackableUpgradeable;
using World::Stacking::StackableDefinition;
using World::Stacking::StackableUpgradeType;

class ConveyorTest : public stacking_test::StackingTest {
 protected:
  static constexpr double kStep = 0.25;

  void SetUp() override {
    StackingTest::SetUp();
    raw = Kind("Dough");
    product = Bakeable("Bun");
  }

  ProgressionNode* Node(const std::string& guid, int level) {
    auto* n = World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& p) { p.guid = guid; });
    if (level >= 0) n->SetProgress(level);
    return n;
  }

  StackableDefinition* Bakeable(const std::string& name) {
    auto* t = World().CreateTemplate(name);
    auto* item = &t->AddComponent<ModelStackableUpgradeable>([](ModelStackableUpgradeable& m) {
      m.cost1 = 10;
      m.cost2 = 20;
      m.cost3 = 30;
      m.cost4 = 40;
    });
    return World().CreateAsset<StackableDefinition>(name, [&](StackableDefinition& d) {
      d.guid = name;
      d.template_ = item;
    });
  }

  // The levels map with the current venue; call before the first frame.
  void Map() {
    auto* cash = World().CreateAsset<World::Looting::LootableDefinition>("Cash", [](auto& d) {
      d.guid = "cash";
      d.iconLabel = "cash";
    });
    auto* cafe = World().CreateAsset<Modules::LevelsMap::CafeData>(
        "Cafe", [&](Modules::LevelsMap::CafeData& d) { d._passiveIncomeLevels = {{cash, 1.f, 10, 1}}; });
    auto& part = World().CreateObject("Spot")->AddComponent<Modules::LevelsMap::LevelMapPartModel>(
        [&](auto& p) { p._cafeData = cafe; });
    World().CreateObject("LevelsMap")->AddComponent<Modules::LevelsMap::LevelsMapModel>().CurrentLevelPart.SetValue(&part);
  }

  ModelStackableBatch& Pile(StackableDefinition* kind, int amount, const std::string& name,
                            const engine::Vector3& at = {0, 0, 10}) {
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition(at);
    auto& pile = o->AddComponent<ModelStackableBatch>([&](ModelStackableBatch& b) {
      b.definition = kind;
      b.anchor = &o->Tf();
    });
    pile.Capacity.SetValue(100);
    for (int i = 0; i < amount; ++i) pile.Spawn(o->Tf());
    return pile;
  }

  engine::Spline& Path(float length, float z, const std::string& name) {
    auto* o = World().CreateObject(name);
    auto& s = o->AddComponent<engine::Spline>();
    s.SetShape(engine::SplineShape::Linear);
    s.SetKnots(std::vector<engine::Vector3>{{0, 0, z}, {length, 0, z}});
    return s;
  }

  // A station whose hitbox spans x in [from, to] around the path at z.
  StackableUpgrader& Station(StackableUpgradeType stage, int level, float from, float to, float z,
                             const std::string& name) {
    auto* o = World().CreateObject(name);
    auto* box = World().CreateObject(name + "/Box", o);
    box->Tf().SetPosition({(from + to) * 0.5f, 0, z});
    auto& collider = box->AddComponent<engine::BoxCollider>([&](engine::BoxCollider& b) { b.SetSize({to - from, 2, 2}); });
    return o->AddComponent<StackableUpgrader>([&](StackableUpgrader& s) {
      s.node = Node(name, level);
      s.upgradeType = stage;
      s.hitbox = &collider;
    });
  }

  // A branch on its own path at z = 4 × index, unlocked at `unlock`.
  ConveyorBranch Branch(int index, int unlock = 1, float length = 16.f) {
    const std::string n = "Branch" + std::to_string(index);
    ConveyorBranch b;
    b.unlockNode = Node(n + "_unlock", unlock);
    b.path = &Path(length, 4.f * static_cast<float>(index), n + "/Path");
    b.resultBatch = &Pile(product, 0, n + "/Result", {40, 0, 4.f * static_cast<float>(index)});
    auto* labelObject = World().CreateObject(n + "/Cost");
    b.costLabel = &labelObject->AddComponent<engine::TextLabel>();
    return b;
  }

  ModelConveyor& Conveyor(std::vector<ConveyorBranch> branches, int rawAmount = 20, float speed = 4.f,
                          int capacity = 10, int level = 1) {
    srcPile = &Pile(raw, rawAmount, "Raw");
    auto* o = World().CreateObject("Conveyor");
    return o->AddComponent<ModelConveyor>([&](ModelConveyor& c) {
      c.node = Node("conveyor", level);
      c.branches = std::move(branches);
      c.src = srcPile;
      c.speed = {Node("conveyor_speed", 0), {speed}};
      c.capacity = {Node("conveyor_capacity", 0), {capacity}};
    });
  }

  void Frames(int n) { World().Frames(n, kStep); }
  // A new world on new folders, for the next case of a table.
  void Fresh() {
    TearDown();
    SetUp();
  }

  StackableDefinition* raw = nullptr;
  StackableDefinition* product = nullptr;
  ModelStackableBatch* srcPile = nullptr;
};

}  // namespace conveyor_test
