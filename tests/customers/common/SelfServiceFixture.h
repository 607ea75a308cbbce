/*
 * Builds the floor that tests of self-service venues share: a happiness service, a money pile, a
 * cashbox with its queue and shelves of baked goods, plus templates for customers to walk it.
 * BuildFloor comes first in a test, since it clears the leftovers of an earlier world and fills
 * the pointers that tests read; shelves, unlocks, customer templates and spawn points are then
 * added as a test needs them. Until moves time on in steps of kDt.
 */
#pragma once
// The self-service venues' shared floor: a happiness service, the generic
// cashbox whose queue runs along +x from the origin, and shelves
// (CustomerCollectPoint over a pile) whose queues run along +x from their own
// start. Agents walk at 6 units a second and stop within 0.5.

#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "customers/common/CustomerPoints.h"
#include "customers/common/ModelCashbox.h"
#include "customers/common/ModelCustomerStack.h"
#include "customers/happiness/CustomerHappinessModel.h"
#include "customers/happiness/ServiceCustomersHappiness.h"
#include "engine/Navigation.h"
#include "tests/customers/common/CustomersFixture.h"

namespace selfservice_test {

// Carries the Count that Unlock raises to make a goods kind available to orders.
class UnlockLevel : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(UnlockLevel, Core::MVVM::AViewModel)

 public:
  Core::MVVM::ObservableData<int> Count{0};
  UnlockLevel() { BRIO_EXPOSE(Count); }
};

class SelfServiceTest : public customers_test::CustomersTest {
 protected:
  static constexpr double kDt = 0.1;

  void BuildFloor(int cashierLevel = 1, bool sleepAllowed = false, float cooldown = 0.5f, float activeTime = 20.f) {
    coins_ = nullptr;  // the world may have restarted
    // Unlocked kinds are kept for the whole process, so without this a kind unlocked by an earlier
    // test would still be unlocked here.
    Customers::Common::OrderVariantUnlocker::ResetForTests();
    happiness = &World().CreateObject("Happiness")->AddComponent<Customers::Happiness::ServiceCustomersHappiness>(
        [](Customers::Happiness::ServiceCustomersHappiness& s) {
          using Customers::Happiness::ApplyHappinessType;
          s._ranges = {{{0.5f, 1.f}, 0.1f, ApplyHappinessType::Add, {}},
                       {{0.f, 0.5f}, 0.2f, ApplyHappinessType::Remove, {}}};
          s._showViewSettings._checkForFailures = false;
          s._showViewSettings._chance = 0.f;
        });
    money = Money("Money", {0, 0, -3});
    cashierNode = Node("cashier", cashierLevel);
    auto* upgrade = Node("cashierUpgrade", 0);
    auto* spline = Line("CashQueue", 10.f);
    cashbox = &World().CreateObject("Cashbox")->AddComponent<Customers::Common::ModelCashbox>(
        [&](Customers::Common::ModelCashbox& c) {
          c.batch = money;
          c.nodeCashier = cashierNode;
          c.cashierSleepAllowed.node = cashierNode;
          // The last field inverts the range, so it is the negation of sleepAllowed: true keeps
          // the cashier awake at levels 0 to 100.
          c.cashierSleepAllowed.range = {0, 100, !sleepAllowed};
          c.nodeCashierUpgrade.node = upgrade;
          c.nodeCashierUpgrade.levels = {Customers::Common::CashboxLevel{cooldown}};
          c.queueSpline = spline;
          c.cashierActiveTime = {activeTime, activeTime};
        });
  }

  // A shelf of `kind` holding `items` baked items; its queue starts at `at`.
  Customers::Common::CustomerCollectPoint* Shelf(const std::string& name, Customers::Common::GoodsDefinition* kind,
                                                 int items, engine::Vector3 at) {
    auto* pile = Pile(name + "Pile", kind, at + engine::Vector3(0, 0, -1));
    // Items go in baked, so they carry the kind's cost, and without a flight, so the shelf is
    // stocked before the first frame.
    for (int i = 0; i < items; ++i) pile->Push(Baked(kind), false);
    auto* spline = Line(name + "Queue", 8.f, at);
    return &World().CreateObject(name)->AddComponent<Customers::Common::CustomerCollectPoint>(
        [&](Customers::Common::CustomerCollectPoint& p) {
          p.batch = pile;
          p.queueSpline = spline;
        });
  }

  void Unlock(Customers::Common::GoodsDefinition* kind) {
    auto* level = &World().CreateObject(std::string("Unlock") + kind->guid)->AddComponent<UnlockLevel>();
    World()
        .CreateObject(std::string("Unlocker") + kind->guid, &level->Owner())
        ->AddComponent<Customers::Common::OrderVariantUnlocker>([&](Customers::Common::OrderVariantUnlocker& u) {
          u.property = "Count";
          u.definition = kind;
        });
    // Raised last, once the unlocker exists under the level's object, so that it sees Count go
    // from 0 to 1.
    level->Count.SetValue(1);
  }

  // A customer template of model M with its agent, tower and patience.
  template <class M>
  M* CustomerTemplate(const std::string& name) {
    auto* t = World().CreateTemplate(name);
    t->AddComponent<engine::NavAgent>([](engine::NavAgent& a) {
      a.SetSpeed(6.f);
      a.SetStoppingDistance(0.5f);
    });
    // The tower is added before the customer, whose stack field needs its address; M must
    // therefore have such a field.
    auto* tower = &t->AddComponent<Customers::Common::ModelCustomerStack>(
        [&](Customers::Common::ModelCustomerStack& s) { s.anchor = &t->Tf(); });
    auto* customer = &t->AddComponent<M>([&](M& c) { c.stack = tower; });
    auto* h = World().CreateTemplateChild(t, "Happiness");
    auto* model = &h->AddComponent<Customers::Happiness::CustomerHappinessModel>(
        [](Customers::Happiness::CustomerHappinessModel& m) { m._smileRanges = {{{0.f, 1.f}, {}}}; });
    h->AddComponent<Customers::Happiness::CustomerHappinessPresenter>(
        [&](Customers::Happiness::CustomerHappinessPresenter& p) { p._model = model; });
    return customer;
  }

  template <class P>
  P* SpawnPointAt(engine::Vector3 at) {
    auto* p = World().CreateObject("Spawn");
    p->Tf().SetPosition(at);
    return &p->template AddComponent<P>();
  }

  // The division is cut to a whole number of steps, so one is added: 0.3 / 0.1 comes out just
  // under 3 and would give 2 steps, not 3. False means the time ran out first.
  bool Until(const std::function<bool()>& pred, double seconds) {
    return World().RunUntil(pred, static_cast<int>(seconds / kDt) + 1, kDt);
  }

  // Null until BuildFloor runs. What they point to belongs to the world, so after a restart
  // BuildFloor must run again.
  Customers::Happiness::ServiceCustomersHappiness* happiness = nullptr;
  World::Looting::ModelLootableBatch* money = nullptr;
  Core::Progression::ProgressionNode* cashierNode = nullptr;
  Customers::Common::ModelCashbox* cashbox = nullptr;
};

}  // namespace selfservice_test
