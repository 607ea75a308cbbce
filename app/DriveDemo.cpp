#include "app/DriveDemo.h"

#include <ostream>
#include <string>
#include <unordered_map>

#include "app/Content.h"
#include "core/progression/ProgressionNode.h"
#include "customers/common/Goods.h"
#include "customers/drive/ModelCashboxDrive.h"
#include "customers/drive/ModelCustomerDrive.h"
#include "customers/drive/ServiceCustomerDriveSpawner.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Spline.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace brio::app {
namespace {

using Core::Progression::ProgressionNode;
using Customers::Common::GoodsDefinition;
using engine::Vector3;
using Modules::Customers::Drive::ModelCashboxDrive;
using Modules::Customers::Drive::ModelCustomerDrive;
using Modules::Customers::Drive::ServiceCustomerDriveSpawner;

constexpr float kX = 160.f;
constexpr int kPrinted = 3;  // vehicles whose whole visit is printed

struct Content {
  GoodsDefinition* cake = nullptr;
  World::Looting::LootableDefinition* money = nullptr;
  Modules::Boosters::Core::BoosterDefinition* income = nullptr;
  ProgressionNode* window = nullptr;
  ProgressionNode* cashier = nullptr;
  ProgressionNode* upgrade = nullptr;
  ModelCustomerDrive* cars[2] = {nullptr, nullptr};
};
Content g_content;

struct Visit {
  int number = 0;
  std::string state;
};

struct Run {
  engine::Ref<ServiceCustomerDriveSpawner> spawner;
  engine::Ref<ModelCashboxDrive> window;
  engine::Ref<World::Looting::ModelLootableBatch> money;
  engine::Ref<World::Stacking::ModelStackableBatch> pile;
  std::unordered_map<std::uint64_t, Visit> visits;
  int arrived = 0, served = 0, gone = 0, items = 0;
  int lastMoney = 0;
  long paid = 0, collected = 0;
};
Run g_run;

engine::Spline* Road(const std::string& name, Vector3 from, Vector3 to) {
  auto* o = engine::CreateObject(name);
  o->Tf().SetPosition(from);
  return &o->AddComponent<engine::Spline>([&](engine::Spline& s) {
    s.SetShape(engine::SplineShape::Linear);
    s.SetKnots(std::vector<Vector3>{{0, 0, 0}, to - from});
  });
}

const char* StateOf(ModelCustomerDrive& v) { return v.Fsm.IsInitialized() ? v.Fsm.State().Name() : "none"; }

}  // namespace

void CreateDriveContent(engine::World& world, std::ostream& /*out*/) {
  g_content = {};
  g_run = {};
  auto* item = &world.CreateTemplate("DriveCakeItem")->AddComponent<World::Stacking::ModelStackableUpgradeable>(
      [](World::Stacking::ModelStackableUpgradeable& u) { u.cost1 = 6; });
  g_content.cake = world.CreateAsset<GoodsDefinition>("DriveCake", [&](GoodsDefinition& d) {
    d.guid = "drive-cake";
    d.template_ = item;
  });
  auto* coin = &world.CreateTemplate("DriveCoin")->AddComponent<World::Looting::ModelLootable>();
  g_content.money = world.CreateAsset<World::Looting::LootableDefinition>("DriveMoney", [&](auto& d) {
    d.guid = "drive-money";
    d.template_ = coin;
  });
  g_content.income = world.CreateAsset<Modules::Boosters::Core::BoosterDefinition>(
      "DriveIncome", [](auto& b) { b.guid = "4e6a8c0f2b4d6e8a0c2f4b6d8e0a2c4f"; });
  auto node = [&](const char* name, const char* guid) {
    return world.CreateAsset<ProgressionNode>(name, [&](ProgressionNode& n) {
      n.guid = guid;
      n.initialStep = 1;
    });
  };
  g_content.window = node("DriveWindow", "5f7b9d1a3c5e7f9b1d3a5c7e9f1b3d5f");
  g_content.cashier = node("DriveCashier", "6a8c0e2b4d6f8a0c2e4b6d8f0a2c4e6a");
  g_content.upgrade = node("DriveCashierUpgrade", "7b9d1f3c5e7a9b1d3f5c7e9a1b3d5f7b");
  const char* names[2] = {"DriveCar", "DriveVan"};
  for (int i = 0; i < 2; ++i) {
    auto* t = world.CreateTemplate(names[i]);
    t->AddComponent<engine::BoxCollider>([&](engine::BoxCollider& b) { b.SetSize({1.5f, 1.5f, 3.f + i}); });
    auto* scanner = world.CreateTemplateChild(t, "Scanner");
    scanner->Tf().SetLocalPosition({0, 0.5f, 1.6f + 0.5f * static_cast<float>(i)});
    g_content.cars[i] = &t->AddComponent<ModelCustomerDrive>([&](ModelCustomerDrive& v) {
      v.queueScanner = &scanner->Tf();
      v.moveSpeed = 6.f;
    });
  }
}

void BuildDriveLevel() {
  g_run = {};
  auto* pileObject = engine::CreateObject("DriveWindowPile");
  pileObject->Tf().SetPosition({kX, 0, -3});
  auto* pile = &pileObject->AddComponent<World::Stacking::ModelStackableBatch>(
      [&](World::Stacking::ModelStackableBatch& b) {
        b.definition = g_content.cake;
        b.anchor = &pileObject->Tf();
      });
  auto* moneyObject = engine::CreateObject("DriveWindowMoney");
  moneyObject->Tf().SetPosition({kX + 2, 0, -3});
  g_run.money = &moneyObject->AddComponent<World::Looting::ModelLootableBatch>(
      [](World::Looting::ModelLootableBatch& b) {
        b.definition = g_content.money;
        b.incomeBooster = g_content.income;
        b.maxAmount = 1000000;
      });
  g_run.window = &engine::CreateObject("DriveWindow")->AddComponent<ModelCashboxDrive>([&](ModelCashboxDrive& c) {
    c.node = g_content.window;
    c.batch = pile;
    c.capacity = 12;
    c.batchLootable = g_run.money.Get();
    c.nodeCashier = g_content.cashier;
    c.nodeCashierUpgrade.node = g_content.upgrade;
    c.nodeCashierUpgrade.levels = {Customers::Common::CashboxLevel{1.5f}, Customers::Common::CashboxLevel{1.f}};
  });
  g_run.pile = pile;
  auto* enter = Road("DriveEntry", {kX - 30, 0, 0}, {kX, 0, 0});
  auto* leave = Road("DriveExit", {kX, 0, 0}, {kX + 25, 0, 0});
  g_run.spawner = &engine::CreateObject("DriveSpawner")->AddComponent<ServiceCustomerDriveSpawner>(
      [&](ServiceCustomerDriveSpawner& s) {
        s.demandBySeats = {{1, 3}, {2, 4}, {2, 5}};
        s.minCooldown = 2.f;
        s.maxCooldown = 5.f;
        s.prefabs = {g_content.cars[0], g_content.cars[1]};
        s.splineEnter = enter;
        s.splineLeave = leave;
        s.cashbox = g_run.window.Get();
      });
}

void ObserveDrive(std::ostream& out) {
  for (auto& [id, v] : g_run.visits) v.number = -v.number - 1;  // unseen so far
  for (ModelCustomerDrive* car : ModelCustomerDrive::Set().Items()) {
    auto [it, fresh] = g_run.visits.try_emplace(car->Id().Packed());
    Visit& v = it->second;
    if (!fresh) v.number = -v.number - 1;
    const std::string state = StateOf(*car);
    if (fresh) {
      v.number = ++g_run.arrived;
      if (v.number <= kPrinted)
        out << Stamp() << "drive: vehicle " << v.number << " enters the lane, ordering " << car->Amount << "\n";
    }
    if (state == v.state) continue;
    if (state == "Wait" && v.number <= kPrinted)
      out << Stamp() << "drive: vehicle " << v.number << " waits at the window at " << Vec(car->Tf().Position())
          << "\n";
    if (state == "Checkout") {
      ++g_run.served;
      g_run.items += car->Amount;
      if (v.number <= kPrinted) out << Stamp() << "drive: vehicle " << v.number << " is handed its order\n";
    }
    v.state = state;
  }
  for (auto it = g_run.visits.begin(); it != g_run.visits.end();) {
    if (it->second.number < 0) {
      const int number = -it->second.number - 1;
      ++g_run.gone;
      if (number <= kPrinted) out << Stamp() << "drive: vehicle " << number << " drove off\n";
      it = g_run.visits.erase(it);
    } else {
      ++it;
    }
  }
  if (auto* money = g_run.money.TryGet()) {
    const int now = money->Amount.Value();
    if (now > g_run.lastMoney) g_run.paid += now - g_run.lastMoney;
    if (now < g_run.lastMoney) g_run.collected += g_run.lastMoney - now;
    g_run.lastMoney = now;
  }
}

void SummariseDrive(std::ostream& out) {
  out << "drive: vehicles came " << g_run.arrived << ", served " << g_run.served << ", gone " << g_run.gone
      << "; items handed over " << g_run.items << "; money paid into the window's pile " << g_run.paid << "\n";
}

GoodsDefinition* DriveGoods() { return g_content.cake; }
World::Stacking::ModelStackableBatch* DriveWindowPile() { return g_run.pile.TryGet(); }

}  // namespace brio::app
