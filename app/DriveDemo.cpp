/*
 * Runs two vehicle lanes side by side, a drive-through and a courier lane, and tallies their
 * traffic and takings. Content creation makes the goods, money, nodes and vehicle templates; the
 * level build then places for each lane a goods pile, a money pile, a window, two roads and a
 * spawner, in that order, because each later piece refers to earlier ones. After that the code
 * just watches: once per frame it compares each vehicle's state and each money pile's count with
 * the frame before. The courier lane borrows the drive-through's money and income booster, so both
 * sets of content must exist before a level is built.
 */
#include "app/DriveDemo.h"

#include <ostream>
#include <string>
#include <unordered_map>

#include "app/Content.h"
#include "app/VisitTracker.h"
#include "core/mvvm/Listener.h"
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
namespace Courier = Runtime::Modules::Customers::Courier;

// Both windows stand at this x: the entry roads end here and the exit roads begin here.
constexpr float kX = 160.f;
// Applied to each lane separately, by visit number; later visits are still counted.
constexpr int kPrinted = 3;  // vehicles whose whole visit is printed

// Lives across level loads, unlike Run. `money` and `income` are also used by the courier lane,
// and `cars` holds components on templates, which the spawner is given as prefabs.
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

// Replaced as a whole by each level build, so the totals printed at the end cover the time since
// the last build.
struct Run {
  engine::Ref<ServiceCustomerDriveSpawner> spawner;
  engine::Ref<ModelCashboxDrive> window;
  engine::Ref<World::Looting::ModelLootableBatch> money;
  engine::Ref<World::Stacking::ModelStackableBatch> pile;
  VisitTracker<> visits;
  // `served` and `gone` count vehicles; `items` adds up the sizes of the orders handed over.
  int served = 0, gone = 0, items = 0;
  int lastMoney = 0;
  // `paid` gathers the rises of the money pile and `collected` the falls, both as positive
  // amounts.
  long paid = 0, collected = 0;
};
Run g_run;

// Builds a straight road from two world points. The object stands at `from`, so the knots are
// relative to it: the drive-through's entry, from x = 130 to x = 160, gets knots at 0 and at (30,
// 0, 0).
engine::Spline* Road(const std::string& name, Vector3 from, Vector3 to) {
  auto* o = engine::CreateObject(name);
  o->Tf().SetPosition(from);
  return &o->AddComponent<engine::Spline>([&](engine::Spline& s) {
    s.SetShape(engine::SplineShape::Linear);
    s.SetKnots(std::vector<Vector3>{{0, 0, 0}, to - from});
  });
}

// Gives "none" while the state machine is not set up, since there is no state to ask for a name
// yet. The observers match these names against "Wait" and "Checkout", so renaming a state would
// stop the counts without any error.
const char* StateOf(ModelCustomerDrive& v) { return v.Fsm.IsInitialized() ? v.Fsm.State().Name() : "none"; }

// --- the courier lane: 10 m beside the drive-through, priced by its node table ---

constexpr float kCourierZ = 10.f;
// Its pile stands 9 m past the lane: the workers' line and crew in front of
// the pile then keep clear of both roads, where they would stop the riders' rays.
constexpr float kCourierPileZ = kCourierZ + 9.f;

// The five nodes are created at step 1 except `premium`, which starts at 0 so that the price table
// has one locked row.
struct CourierContent {
  GoodsDefinition* cake = nullptr;  // what the workers bring its window, baked on its own branch
  ProgressionNode* window = nullptr;
  ProgressionNode* cashier = nullptr;
  ProgressionNode* upgrade = nullptr;
  ProgressionNode* demand = nullptr;
  ProgressionNode* premium = nullptr;  // its price row is not unlocked
  Courier::ModelCustomerCourier* riders[2] = {nullptr, nullptr};
};
CourierContent g_courierContent;

struct CourierRun {
  engine::Ref<Courier::ServiceCustomerCourierSpawner> spawner;
  engine::Ref<Courier::ModelCashboxCourier> window;
  engine::Ref<World::Looting::ModelLootableBatch> money;
  engine::Ref<World::Stacking::ModelStackableBatch> pile;
  VisitTracker<> visits;
  // Keyed by the rider's packed id and kept when a visit ends, so that a rider coming round again
  // is not given a second listener.
  std::unordered_map<std::uint64_t, bool> listened;
  // `items` adds a rider's whole order at checkout, while `looted` goes up by one for each
  // ItemLooted event, so the two are separate measures of the same handover.
  int served = 0, gone = 0, items = 0, looted = 0;
  int lastMoney = 0;
  long paid = 0;
};
CourierRun g_courier;

void CreateCourierContent(engine::World& world) {
  g_courierContent = {};
  g_courier = {};
  // The item itself costs 6 at its first level, but the summary prints the window's itemCost,
  // which is set up from the node table instead.
  g_courierContent.cake = PricedGoods(world, "CourierCake", "courier-cake", 6);
  auto node = [&](const char* name, const char* guid, int initialStep) { return DemoNode(world, name, guid, initialStep); };
  g_courierContent.window = node("CourierWindow", "8c0e2a4f6b8d0e2a4c6f8b0d2e4a6c8e", 1);
  g_courierContent.cashier = node("CourierCashier", "9d1f3b5a7c9e1f3b5d7a9c1e3f5b7d9f", 1);
  g_courierContent.upgrade = node("CourierCashierUpgrade", "0e2a4c6b8d0f2a4c6e8b0d2f4a6c8e0a", 1);
  g_courierContent.demand = node("CourierDemand", "1f3b5d7c9e1a3b5d7f9c1e3a5b7d9f1b", 1);
  g_courierContent.premium = node("CourierPremium", "2a4c6e8d0f2b4c6e8a0d2f4b6c8e0a2c", 0);
  const char* names[2] = {"CourierScooter", "CourierBike"};
  for (int i = 0; i < 2; ++i) {
    auto* t = world.CreateTemplate(names[i]);
    t->AddComponent<engine::BoxCollider>([&](engine::BoxCollider& b) { b.SetSize({1.f, 1.5f, 2.f}); });
    auto* scanner = world.CreateTemplateChild(t, "Scanner");
    // The box is 2 long, so its front face is 1 ahead of the centre. At 1.1 the scanner starts
    // just outside the rider's own collider.
    scanner->Tf().SetLocalPosition({0, 0.5f, 1.1f});
    g_courierContent.riders[i] = &t->AddComponent<Courier::ModelCustomerCourier>([&](Courier::ModelCustomerCourier& v) {
      v.queueScanner = &scanner->Tf();
      // The scooter gets 7 and the bike 8, so the riders differ in pace.
      v.moveSpeed = 7.f + static_cast<float>(i);
    });
  }
}

// Needs g_content.money and g_content.income as well as the courier content. The pile stands at z
// = 19, the lane itself at z = 10.
void BuildCourierLane() {
  g_courier = {};
  auto* pileObject = engine::CreateObject("CourierWindowPile");
  pileObject->Tf().SetPosition({kX, 0, kCourierPileZ});
  auto* pile = &pileObject->AddComponent<World::Stacking::ModelStackableBatch>(
      [&](World::Stacking::ModelStackableBatch& b) {
        b.definition = g_courierContent.cake;
        b.anchor = &pileObject->Tf();
      });
  g_courier.pile = pile;
  auto* moneyObject = engine::CreateObject("CourierWindowMoney");
  // The money lies 2 to the side of the goods, so the two piles do not share a spot.
  moneyObject->Tf().SetPosition({kX + 2, 0, kCourierPileZ});
  g_courier.money = &moneyObject->AddComponent<World::Looting::ModelLootableBatch>(
      [](World::Looting::ModelLootableBatch& b) {
        b.definition = g_content.money;
        b.incomeBooster = g_content.income;
      });
  g_courier.window = &engine::CreateObject("CourierWindow")->AddComponent<Courier::ModelCashboxCourier>(
      [&](Courier::ModelCashboxCourier& c) {
        c.node = g_courierContent.window;
        c.batch = pile;
        c.capacity = 12;
        // The money pile must exist by now, because the window is given its plain pointer rather
        // than the reference.
        c.batchLootable = g_courier.money.Get();
        c.nodeCashier = g_courierContent.cashier;
        c.nodeCashierUpgrade.node = g_courierContent.upgrade;
        // Two cashier levels, the second with the smaller value: 1.2, then 0.8.
        c.nodeCashierUpgrade.levels = {Customers::Common::CashboxLevel{1.2f}, Customers::Common::CashboxLevel{0.8f}};
        // 4 for the bought window, 1 for the hired cashier; the premium row stays locked.
        c.itemCost.entries = {{g_courierContent.window, 1, 4}, {g_courierContent.cashier, 1, 1},
                              {g_courierContent.premium, 1, 10}};
      });
  // Ends exactly where the exit road starts, at (160, 0, 10), so a rider changes roads without a
  // jump. Keep the two points equal when moving the window.
  auto* enter = Road("CourierEntry", {kX - 15, 0, kCourierZ}, {kX, 0, kCourierZ});
  auto* leave = Road("CourierExit", {kX, 0, kCourierZ}, {kX + 25, 0, kCourierZ});
  g_courier.spawner = &engine::CreateObject("CourierSpawner")->AddComponent<Courier::ServiceCustomerCourierSpawner>(
      [&](Courier::ServiceCustomerCourierSpawner& s) {
        s.demandBySeats.node = g_courierContent.demand;
        s.demandBySeats.levels = {{1, 2}, {1, 3}};
        s.minCooldown = 2.f;
        s.maxCooldown = 4.f;
        s.prefabs = {g_courierContent.riders[0], g_courierContent.riders[1]};
        s.splineEnter = enter;
        s.splineLeave = leave;
        // Ties the spawner to this lane's window; hence the window is built before the spawner.
        s.cashbox = g_courier.window.Get();
      });
}

void ObserveCourier(std::ostream& out) {
  // Begin and End frame one pass over the living riders. A visit that gets no look between them
  // counts as over, so each rider in the set must be looked at on every pass, even when nothing
  // about it is printed.
  g_courier.visits.Begin();
  for (Courier::ModelCustomerCourier* rider : Courier::ModelCustomerCourier::Set().Items()) {
    const std::uint64_t id = rider->Id().Packed();
    const auto look = g_courier.visits.SeeLiteral(id, StateOf(*rider));
    if (!look.Changed() && !look.began) continue;  // the usual look: its visit is not read
    // A rider first seen begins a visit: that look gives it its listener, once
    // (a pooled rider keeps its one listener).
    if (look.began && g_courier.listened.try_emplace(id, true).second)
      rider->ItemLooted.AddListener(Core::MVVM::Listener<>(rider, [] { ++g_courier.looted; }));
    // Visits are numbered as they begin, and a pooled rider that comes back starts a new visit
    // with a number of its own.
    const int number = look.visit.number;
    if (look.began && number <= kPrinted)
      out << Stamp() << "courier lane: rider " << number << " enters the lane, ordering " << rider->Amount << "\n";
    // A visit that has just begun without a change of state has been announced above and has
    // nothing more to count.
    if (!look.Changed()) continue;
    if (look.now == "Checkout") {
      // Reached on the change into Checkout, not on every frame spent there, so a rider is counted
      // once per handover.
      ++g_courier.served;
      g_courier.items += rider->Amount;
      if (number <= kPrinted) out << Stamp() << "courier lane: rider " << number << " is handed its order\n";
    }
  }
  // Called once for each visit that ended in this pass.
  g_courier.visits.End([](const auto&) { ++g_courier.gone; });
  if (auto* money = g_courier.money.TryGet()) {
    const int now = money->Amount.Value();
    // Adds rises and ignores falls. A pile going 10, 15, 0, 5 adds 5 for the first step, nothing
    // for the second and 5 for the last; lastMoney follows the pile down so that the last rise is
    // measured from 0.
    if (now > g_courier.lastMoney) g_courier.paid += now - g_courier.lastMoney;
    g_courier.lastMoney = now;
  }
}

void SummariseCourier(std::ostream& out) {
  const auto* window = g_courier.window.TryGet();
  // The counts are kept outside the scene and can still be printed when the window is gone; the
  // price then shows as 0.
  out << "courier lane: riders came " << g_courier.visits.Count() << ", served " << g_courier.served << ", gone " << g_courier.gone
      << "; items handed over " << g_courier.items << " (looted " << g_courier.looted << "), each priced "
      << (window != nullptr ? window->itemCost.Value() : 0) << " by the node table; money paid into the courier window's pile "
      << g_courier.paid << "\n";
}

}  // namespace

void CreateDriveContent(engine::World& world, std::ostream& /*out*/) {
  g_content = {};
  g_run = {};
  g_content.cake = PricedGoods(world, "DriveCake", "drive-cake", 6);
  // The coin's template is made first because the money definition right after it stores its
  // address.
  auto* coin = &world.CreateTemplate("DriveCoin")->AddComponent<World::Looting::ModelLootable>();
  g_content.money = world.CreateAsset<World::Looting::LootableDefinition>("DriveMoney", [&](auto& d) {
    d.guid = "drive-money";
    d.template_ = coin;
  });
  g_content.income = world.CreateAsset<Modules::Boosters::Core::BoosterDefinition>(
      "DriveIncome", [](auto& b) { b.guid = "4e6a8c0f2b4d6e8a0c2f4b6d8e0a2c4f"; });
  // Leaves the initial step to DemoNode's default of 1, so the window, the cashier and the
  // cashier's upgrade all start there.
  auto node = [&](const char* name, const char* guid) { return DemoNode(world, name, guid); };
  g_content.window = node("DriveWindow", "5f7b9d1a3c5e7f9b1d3a5c7e9f1b3d5f");
  g_content.cashier = node("DriveCashier", "6a8c0e2b4d6f8a0c2e4b6d8f0a2c4e6a");
  g_content.upgrade = node("DriveCashierUpgrade", "7b9d1f3c5e7a9b1d3f5c7e9a1b3d5f7b");
  const char* names[2] = {"DriveCar", "DriveVan"};
  for (int i = 0; i < 2; ++i) {
    auto* t = world.CreateTemplate(names[i]);
    // The car is 3 long and the van 4, so the two take up different lengths of the queue.
    t->AddComponent<engine::BoxCollider>([&](engine::BoxCollider& b) { b.SetSize({1.5f, 1.5f, 3.f + i}); });
    auto* scanner = world.CreateTemplateChild(t, "Scanner");
    // Moves forward with the vehicle's length: 1.6 for the car, whose front is at 1.5, and 2.1 for
    // the van, whose front is at 2. Either way the scanner starts 0.1 outside its own collider, so
    // a change of box length has to be matched here.
    scanner->Tf().SetLocalPosition({0, 0.5f, 1.6f + 0.5f * static_cast<float>(i)});
    g_content.cars[i] = &t->AddComponent<ModelCustomerDrive>([&](ModelCustomerDrive& v) {
      v.queueScanner = &scanner->Tf();
      v.moveSpeed = 6.f;
    });
  }
  CreateCourierContent(world);
}

void BuildDriveLevel() {
  // Drops the references to the previous level's objects and zeroes the tallies before anything
  // new is built.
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
      });
  // The window is given the goods pile, the money pile and its cashier nodes in one setup
  // callback. Unlike the courier window it is given no price table here.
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
  // The entry is 30 long, twice the courier lane's, and meets the exit at (160, 0, 0). The longer
  // vehicles thus have more room to line up.
  auto* enter = Road("DriveEntry", {kX - 30, 0, 0}, {kX, 0, 0});
  auto* leave = Road("DriveExit", {kX, 0, 0}, {kX + 25, 0, 0});
  g_run.spawner = &engine::CreateObject("DriveSpawner")->AddComponent<ServiceCustomerDriveSpawner>(
      [&](ServiceCustomerDriveSpawner& s) {
        // Three rows here against the courier lane's two, and given directly rather than through a
        // node.
        s.demandBySeats = {{1, 3}, {2, 4}, {2, 5}};
        s.minCooldown = 2.f;
        s.maxCooldown = 5.f;
        s.prefabs = {g_content.cars[0], g_content.cars[1]};
        s.splineEnter = enter;
        s.splineLeave = leave;
        s.cashbox = g_run.window.Get();
      });
  // Comes after the drive-through's own objects and resets its own state, so the order of the two
  // lanes does not matter to it.
  BuildCourierLane();
}

void ObserveDrive(std::ostream& out) {
  g_run.visits.Begin();
  for (ModelCustomerDrive* car : ModelCustomerDrive::Set().Items()) {
    // The look is taken before any early exit, since it is what keeps the visit alive and what
    // notes the state for the next frame's comparison.
    const auto look = g_run.visits.SeeLiteral(car->Id().Packed(), StateOf(*car));
    if (!look.Changed() && !look.began) continue;  // the usual look: its visit is not read
    const int number = look.visit.number;
    if (look.began && number <= kPrinted)
      out << Stamp() << "drive: vehicle " << number << " enters the lane, ordering " << car->Amount << "\n";
    if (!look.Changed()) continue;
    if (look.now == "Wait" && number <= kPrinted)
      out << Stamp() << "drive: vehicle " << number << " waits at the window at " << Vec(car->Tf().Position()) << "\n";
    if (look.now == "Checkout") {
      ++g_run.served;
      // The order size is read on the change into Checkout, the same moment the vehicle is counted
      // as served.
      g_run.items += car->Amount;
      if (number <= kPrinted) out << Stamp() << "drive: vehicle " << number << " is handed its order\n";
    }
  }
  g_run.visits.End([&](const auto& visit) {
    ++g_run.gone;
    // The vehicle may already be out of the set here, so the line uses the number kept in the
    // visit and does not touch the vehicle.
    if (visit.number <= kPrinted) out << Stamp() << "drive: vehicle " << visit.number << " drove off\n";
  });
  if (auto* money = g_run.money.TryGet()) {
    const int now = money->Amount.Value();
    if (now > g_run.lastMoney) g_run.paid += now - g_run.lastMoney;
    // A fall means money was taken from the pile. Going from 20 to 5 adds 15 here and leaves
    // `paid` as it was.
    if (now < g_run.lastMoney) g_run.collected += g_run.lastMoney - now;
    g_run.lastMoney = now;
  }
  ObserveCourier(out);
}

void SummariseDrive(std::ostream& out) {
  // Vehicles still in the lane at the end are in the first number but not in `gone`, so the two
  // need not match.
  out << "drive: vehicles came " << g_run.visits.Count() << ", served " << g_run.served << ", gone " << g_run.gone
      << "; items handed over " << g_run.items << "; money paid into the window's pile " << g_run.paid << "\n";
  SummariseCourier(out);
}

// Null until the content is created; after that the same goods are returned across level loads.
GoodsDefinition* DriveGoods() { return g_content.cake; }
// Null until a level is built, so callers have to check. Ask again after a level load rather than
// keep the pointer, because each build makes a new pile.
World::Stacking::ModelStackableBatch* DriveWindowPile() { return g_run.pile.TryGet(); }
GoodsDefinition* CourierGoods() { return g_courierContent.cake; }
World::Stacking::ModelStackableBatch* CourierWindowPile() { return g_courier.pile.TryGet(); }

}  // namespace brio::app
