/*
 * Builds a small working cafe in the engine world and keeps the pointers through which tests drive
 * it. Build turns a CafeOptions into goods, money, a cashbox with its queue, seats and a spawner;
 * later parts are wired to earlier ones, so its order matters. Tests then step frames of kDt,
 * usually through Until, and look at customers through Live and StateOf. The fixture never deletes
 * what it points to, and after a world restart the pointers are stale until Build runs again.
 * AddSeat also works on a cafe that is already running.
 */
#pragma once
// A cafe laid out on the floor: the queue runs along +x from the origin (the
// head's place at x = 0), the spawn point stands at (12, 0, -6), seats stand
// in a row at z = 6. Agents walk at 6 units a second and stop within 0.5.

#include <functional>
#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/utils/IntRange.h"
#include "customers/cafe/ModelCashboxCaffe.h"
#include "customers/cafe/ModelCustomerCaffe.h"
#include "customers/cafe/ModelSeatCaffe.h"
#include "customers/cafe/ServiceCustomerCaffeSpawner.h"
#include "customers/common/ModelCustomerStack.h"
#include "customers/happiness/CustomerHappinessModel.h"
#include "customers/happiness/ServiceCustomersHappiness.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "tests/customers/common/CustomersFixture.h"

namespace cafe_test {

using namespace Customers::Cafe;  // NOLINT: the whole cafe is under test
using Customers::Happiness::ApplyHappinessType;
using Customers::Happiness::ServiceCustomersHappiness;
using engine::Vector3;

// Tests fill this with designated initializers, which must follow the declaration order, so
// reordering fields breaks the callers. The defaults give a hired cashier who stays awake but an
// empty pile, so an order waits unless cakes is set.
struct CafeOptions {
  int cashierLevel = 1;
  bool sleepAllowed = false;
  // At 0, a cashier who is allowed to sleep serves nobody.
  float activeTime = 20.f;
  float cooldown = 0.5f;
  int seats = 1;
  int cakes = 0;
  // The upper end is exclusive: {2, 3} orders 2 and {1, 2} orders 1.
  std::vector<Core::Utils::IntRange> demand = {{2, 3}};
  int minCustomers = 1;
  float multiplier = 0.5f;
  float spawnCooldown = 1000.f;  // the first customer comes at once, the next much later
  bool spawnPoint = true;
  int open = 1;
  float timeToEat = 1.f;
};

class CafeTest : public customers_test::CustomersTest {
 protected:
  static constexpr double kDt = 0.1;

  void Build(const CafeOptions& o = {}) {
    coins_ = nullptr;  // the world may have restarted
    // AddSeat names seats by the size of this list and tests index into it, so leftovers from an
    // earlier world would shift both.
    seats.clear();
    happiness = &World().CreateObject("Happiness")->AddComponent<ServiceCustomersHappiness>(
        [](ServiceCustomersHappiness& s) {
          // A sale made with patience in the upper half raises happiness by 0.1; one in the lower
          // half costs 0.2.
          s._ranges = {{{0.5f, 1.f}, 0.1f, ApplyHappinessType::Add, {}},
                       {{0.f, 0.5f}, 0.2f, ApplyHappinessType::Remove, {}}};
          s._showViewSettings._checkForFailures = false;
          s._showViewSettings._chance = 0.f;
        });
    // The tip comes first, then the price: two cakes make a check of 10 and leave 4 in tips.
    cake = Goods("Cake", 2, 5);
    garbage = Goods("Garbage", 0, 0, true);
    goods = Pile("Goods", cake, {0, 0, -2});
    for (int i = 0; i < o.cakes; ++i) goods->Push(Baked(cake), false);
    money = Money("Money", {0, 0, -3});
    cashierNode = Node("cashier", o.cashierLevel);
    auto* spline = Line("Queue", 10.f);
    auto* upgrade = Node("cashierUpgrade", 0);
    cashbox = &World().CreateObject("Cashbox")->AddComponent<ModelCashboxCaffe>([&](ModelCashboxCaffe& c) {
      c.batch = goods;
      c.capacity = 20;
      c.batchLootable = money;
      c.nodeCashier = cashierNode;
      c.cashierSleepAllowed.node = cashierNode;
      // The last value is the negated option: with sleepAllowed false, a cashier at level 1 keeps
      // serving even when activeTime is 0.
      c.cashierSleepAllowed.range = {0, 100, !o.sleepAllowed};
      c.nodeCashierUpgrade.node = upgrade;
      c.nodeCashierUpgrade.levels = {Customers::Common::CashboxLevel{o.cooldown}};
      c.queueSpline = spline;
      // Equal ends leave no spread, so the time is exactly activeTime.
      c.cashierActiveTime = {o.activeTime, o.activeTime};
    });
    // Seats stand 3 apart starting at x = -4, so three of them are at -4, -1 and 2.
    for (int i = 0; i < o.seats; ++i) AddSeat(o.timeToEat, {-4.f + 3.f * static_cast<float>(i), 0, 6});
    if (o.spawnPoint) {
      auto* p = World().CreateObject("Spawn");
      p->Tf().SetPosition({12, 0, -6});
      p->AddComponent<CustomerCaffeSpawnPoint>();
    }
    open = Node("open", o.open);
    spawner = &World().CreateObject("Spawner")->AddComponent<ServiceCustomerCaffeSpawner>(
        [&](ServiceCustomerCaffeSpawner& s) {
          s.minCustomers = o.minCustomers;
          s.addCustomersMultiplier = o.multiplier;
          s.demandBySeats = o.demand;
          s.timer.minCooldown = o.spawnCooldown;
          s.timer.noiseSpread = 0.f;
          s.customer = Template();
          // Progress 0 on this node stops spawning. Tests write it before the first frame when
          // they want to fill the queue by hand.
          s.spawnAfterBuy = open;
        });
  }

  ModelSeatCaffe* AddSeat(float timeToEat, Vector3 at) {
    const std::string n = "Seat" + std::to_string(seats.size());
    auto* o = World().CreateObject(n);
    o->Tf().SetPosition(at);
    // Anything lying in this pile makes the seat dirty and locked, with or without a customer
    // having eaten there.
    auto* pile = Pile(n + "Garbage", garbage, at + Vector3(0, 1, 0));
    auto* tips = Money(n + "Tips", at + Vector3(1, 0, 0));
    auto* seat = &o->AddComponent<ModelSeatCaffe>([&](ModelSeatCaffe& s) {
      s.timeToEat = timeToEat;
      s.tipsBatch = tips;
      s.garbageBatch = pile;
      s.anchor = &o->Tf();
    });
    seats.push_back(seat);
    return seat;
  }

  ModelCustomerCaffe* Template() {
    auto* t = World().CreateTemplate("Customer");
    t->AddComponent<engine::NavAgent>([](engine::NavAgent& a) {
      a.SetSpeed(6.f);
      a.SetStoppingDistance(0.5f);
    });
    auto* tower = &t->AddComponent<Customers::Common::ModelCustomerStack>(
        [&](Customers::Common::ModelCustomerStack& s) { s.anchor = &t->Tf(); });
    auto* customer = &t->AddComponent<ModelCustomerCaffe>([&](ModelCustomerCaffe& c) { c.stack = tower; });
    auto* h = World().CreateTemplateChild(t, "Happiness");
    // A single range over 0 to 1 covers the whole scale, so there is always a match.
    auto* model = &h->AddComponent<Customers::Happiness::CustomerHappinessModel>(
        [](Customers::Happiness::CustomerHappinessModel& m) { m._smileRanges = {{{0.f, 1.f}, {}}}; });
    h->AddComponent<Customers::Happiness::CustomerHappinessPresenter>(
        [&](Customers::Happiness::CustomerHappinessPresenter& p) { p._model = model; });
    return customer;
  }

  // Newest first, as the spawner ticks them.
  std::vector<ModelCustomerCaffe*> Live() {
    // The result is a reversed copy, so it stays usable while frames add or remove customers.
    // front() is the newest and back() the oldest.
    const auto& items = ModelCustomerCaffe::Set().Items();
    return {items.rbegin(), items.rend()};
  }
  // Callers must compare the text, with STREQ or through std::string, because == on the result
  // would compare addresses.
  static const char* StateOf(ModelCustomerCaffe* c) { return c->Fsm.State().Name(); }

  // Frames until pred holds; false after `seconds` of game time.
  bool Until(const std::function<bool()>& pred, double seconds) {
    // The extra frame makes up for truncation: a quotient that lands just under a whole number
    // would otherwise lose its last frame. One second gives 11 frames.
    return World().RunUntil(pred, static_cast<int>(seconds / kDt) + 1, kDt);
  }

  ServiceCustomersHappiness* happiness = nullptr;
  Customers::Common::GoodsDefinition* cake = nullptr;
  Customers::Common::GoodsDefinition* garbage = nullptr;
  // World:: names the namespace here even though World() is also a function of the fixture, since
  // lookup before :: ignores functions.
  World::Stacking::ModelStackableBatch* goods = nullptr;
  World::Looting::ModelLootableBatch* money = nullptr;
  Core::Progression::ProgressionNode* cashierNode = nullptr;
  Core::Progression::ProgressionNode* open = nullptr;
  ModelCashboxCaffe* cashbox = nullptr;
  ServiceCustomerCaffeSpawner* spawner = nullptr;
  std::vector<ModelSeatCaffe*> seats;
};

}  // namespace cafe_test
