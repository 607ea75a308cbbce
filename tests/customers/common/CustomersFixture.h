#pragma once
// A world with goods kinds of the customers' kind (GoodsDefinition), piles and
// a straight queue spline, the way content builds them.

#include <string>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "customers/common/Goods.h"
#include "engine/Object.h"
#include "engine/Spline.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace customers_test {

class CustomersTest : public brio::testing::EngineTest {
 protected:
  // A sellable kind whose items are bakeable (cost1 each) unless `plain`.
  Customers::Common::GoodsDefinition* Goods(const std::string& name, int tips = 0, int cost = 5, bool plain = false) {
    auto* t = World().CreateTemplate(name);
    World::Stacking::ModelStackable* item = nullptr;
    if (plain) {
      item = &t->AddComponent<World::Stacking::ModelStackable>();
    } else {
      item = &t->AddComponent<World::Stacking::ModelStackableUpgradeable>(
          [&](World::Stacking::ModelStackableUpgradeable& u) { u.cost1 = cost; });
    }
    return World().CreateAsset<Customers::Common::GoodsDefinition>(name, [&](Customers::Common::GoodsDefinition& d) {
      d.guid = name;
      d.template_ = item;
      d.tips = tips;
    });
  }

  // A bakeable item baked through its first stage, so its Cost is cost1.
  World::Stacking::ModelStackable* Baked(Customers::Common::GoodsDefinition* kind) {
    auto* item = kind->Spawn();
    if (auto* u = dynamic_cast<World::Stacking::ModelStackableUpgradeable*>(item))
      u->Process(World::Stacking::StackableUpgradeType::Bake1, 1.f);
    return item;
  }

  World::Stacking::ModelStackableBatch* Pile(const std::string& name, World::Stacking::StackableDefinition* kind,
                                             engine::Vector3 at = {0, 0, 0}) {
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition(at);
    return &o->AddComponent<World::Stacking::ModelStackableBatch>(
        [&](World::Stacking::ModelStackableBatch& b) {
          b.definition = kind;
          b.anchor = &o->Tf();
        });
  }

  // A straight spline of `length` along +x from `start`.
  engine::Spline* Line(const std::string& name, float length, engine::Vector3 start = {0, 0, 0}) {
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition(start);
    return &o->AddComponent<engine::Spline>([&](engine::Spline& s) {
      s.SetShape(engine::SplineShape::Linear);
      s.SetKnots(std::vector<engine::Vector3>{{0, 0, 0}, {length, 0, 0}});
    });
  }

  Modules::Boosters::Core::BoosterDefinition* Booster(const std::string& name) {
    return World().CreateAsset<Modules::Boosters::Core::BoosterDefinition>(name, [&](auto& b) { b.guid = name; });
  }

  // A money pile of a coin kind, with an income booster that is not running.
  World::Looting::ModelLootableBatch* Money(const std::string& name, engine::Vector3 at = {0, 0, 0}) {
    if (coins_ == nullptr) {
      auto* t = World().CreateTemplate("CoinItem");
      auto* coin = &t->AddComponent<World::Looting::ModelLootable>();
      coins_ = World().CreateAsset<World::Looting::LootableDefinition>("Coins", [&](auto& d) {
        d.guid = "coins";
        d.template_ = coin;
      });
      income_ = Booster("Income");
    }
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition(at);
    return &o->AddComponent<World::Looting::ModelLootableBatch>([&](World::Looting::ModelLootableBatch& b) {
      b.definition = coins_;
      b.incomeBooster = income_;
    });
  }

  Core::Progression::ProgressionNode* Node(const std::string& guid, int level) {
    auto* n = World().CreateAsset<Core::Progression::ProgressionNode>(guid, [&](auto& node) { node.guid = guid; });
    n->Progress.SetValue(level);  // exactly, lower than a stored level too
    return n;
  }

  // A new world on the same folders: the coin kind and its booster went with
  // the old one, so the next Money makes them again.
  void RestartWorld() {
    EngineTest::RestartWorld();
    coins_ = nullptr;
    income_ = nullptr;
  }

  World::Looting::LootableDefinition* coins_ = nullptr;
  Modules::Boosters::Core::BoosterDefinition* income_ = nullptr;
};

}  // namespace customers_test
