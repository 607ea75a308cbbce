/*
 * Runs the self-service store in a simulated world: a spawner sends customers to wait spots at a
 * shelf, where they collect their order, then queue at the cashbox, pay and go back to the pool.
 * Build lays out the floor, shelf, spots, spawn point and spawner from one options struct; the
 * tests then step frames and read state names, counters and money. Tests that loop over cases
 * restart the world before building again, so no case inherits customers, stock or money from the
 * one before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "customers/store/ModelCustomerStore.h"
#include "customers/store/ServiceCustomerStoreSpawner.h"
#include "engine/Object.h"
#include "tests/customers/common/SelfServiceFixture.h"
#include "world/stacking/ModelShowcase.h"
#include "world/triggers/SignalTrigger.h"
#include "world/triggers/TriggerInvoker.h"

namespace {

using namespace Customers::Store;  // NOLINT: the whole store is under test
using Customers::Common::CustomerCollectPoint;
using Customers::Common::GoodsDefinition;
using engine::Vector3;

// The defaults describe a run with one customer: the demand {2, 3} gives an order of 2, as the
// upper bound is exclusive, and a cooldown of 1000 seconds keeps a second customer away.
struct StoreOptions {
  int cashierLevel = 1;
  bool sleepAllowed = false;
  int items = 10;
  int cost = 5;
  // Rows are chosen by the number of open showcases and clamped to the last, so a single row
  // serves any number of them.
  std::vector<Core::Utils::IntRange> demand = {{2, 3}};
  int spots = 1;
  int open = 1;
  int minCustomers = 1;
  float spawnCooldown = 1000.f;
  bool spawnPoint = true;
};

class StoreTest : public selfservice_test::SelfServiceTest {
 protected:
  void Build(const StoreOptions& o = {}) {
    // Allowing sleep also turns the last argument from 20 to 0. The payment test relies on that
    // pair to have the cashier asleep by the time the customer reaches the checkout.
    BuildFloor(o.cashierLevel, o.sleepAllowed, 0.5f, o.sleepAllowed ? 0.f : 20.f);
    milk = Goods("Milk", 0, o.cost);
    shelf = Shelf("Shelf", milk, o.items, {0, 0, -8});
    // The vector outlives a world restart, so without this spots[0] would still point into the
    // world of the previous case.
    spots.clear();
    for (int i = 0; i < o.spots; ++i) {
      // Being a child of the shelf is the one link set up here between spot and shelf, and the
      // first test expects Point() to return that shelf.
      auto* w = World().CreateObject("Spot" + std::to_string(i), &shelf->Owner());
      w->Tf().SetPosition({2.f * static_cast<float>(i), 0, -7});
      spots.push_back(&w->AddComponent<CustomerWaitPoint>());
    }
    if (o.spawnPoint) SpawnPointAt<CustomerStoreSpawnPoint>({12, 0, -6});
    open = Node("open", o.open);
    auto* prototype = CustomerTemplate<ModelCustomerStore>("Customer");
    spawner = &World().CreateObject("Spawner")->AddComponent<ServiceCustomerStoreSpawner>(
        [&](ServiceCustomerStoreSpawner& s) {
          s.minCustomers = o.minCustomers;
          s.demandByShowcases = o.demand;
          s.timer.minCooldown = o.spawnCooldown;
          // Without noise the cooldown is exact, which lets the tests assert spawns by counting
          // frames.
          s.timer.noiseSpread = 0.f;
          s.template_ = prototype;
          s.spawnAfterBuy = open;
        });
  }

  // Open showcases get the lower numbers and a node at level 1, closed ones follow at level 0.
  void Showcases(int open, int closed) {
    for (int i = 0; i < open + closed; ++i) {
      auto* o = World().CreateObject("Showcase" + std::to_string(i));
      o->AddComponent<World::Stacking::ModelShowcase>([&](World::Stacking::ModelShowcase& s) {
        s.node = Node("showcase" + std::to_string(i), i < open ? 1 : 0);
      });
    }
  }

  // Needs at least one live customer, because back() on an empty list is undefined; the tests step
  // a frame first.
  ModelCustomerStore* Newest() { return ModelCustomerStore::Set().Items().back(); }
  static std::string StateOf(ModelCustomerStore* c) { return c->Fsm.State().Name(); }

  GoodsDefinition* milk = nullptr;
  CustomerCollectPoint* shelf = nullptr;
  std::vector<CustomerWaitPoint*> spots;
  Core::Progression::ProgressionNode* open = nullptr;
  ServiceCustomerStoreSpawner* spawner = nullptr;
};

TEST_F(StoreTest, OneCustomerFromSpawnThroughShelfAndCashboxBackToThePool) {
  Build();
  ExpectNoErrors();
  // One frame covers the spawn, the order and the locking of the single spot.
  World().Frame(kDt);
  ASSERT_EQ(spawner->Spawned(), 1);
  ModelCustomerStore* c = Newest();
  EXPECT_EQ(StateOf(c), "Collect");
  EXPECT_EQ(c->OrderProduct.TryGet(), milk);
  EXPECT_EQ(c->OrderAmount, 2);
  EXPECT_EQ(c->OrderEstimateLabel.Value(), "2");
  EXPECT_EQ(spots[0]->CustomerStore(), c);
  EXPECT_TRUE(spawner->AllPointsLocked());
  EXPECT_EQ(spots[0]->Point(), shelf);

  // Read while the customer is still collecting, so the later comparison catches the 0.1 gained on
  // joining the queue.
  const float before = happiness->Value();
  ASSERT_TRUE(Until([&] { return StateOf(c) == "Checkout"; }, 10));
  EXPECT_EQ(c->CartAmount.Value(), 2);
  EXPECT_EQ(c->OrderEstimateLabel.Value(), "0");
  EXPECT_EQ(c->CheckSum, 10);
  EXPECT_FALSE(spots[0]->Locked());  // the next customer may take the spot
  EXPECT_EQ(cashbox->IndexOf(*c), 0);
  EXPECT_FLOAT_EQ(happiness->Value(), before + 0.1f);  // applied on joining the queue

  ASSERT_TRUE(Until([&] { return StateOf(c) == "Exit"; }, 10));
  EXPECT_EQ(money->Amount.Value(), 10);
  EXPECT_EQ(cashbox->IndexOf(*c), -1);
  // Going back to the pool deactivates the object but does not destroy it, so c can still be read
  // afterwards.
  ASSERT_TRUE(Until([&] { return !c->Owner().ActiveSelf(); }, 10));
  EXPECT_EQ(spawner->CurrentCustomers(), 0);
  EXPECT_TRUE(c->stack->IsEmpty());
  ExpectNoErrors();
}

TEST_F(StoreTest, TheBillIsPaidOnlyWhileTheCashierIsAwakeOrThePlayerServes) {
  struct Case {
    const char* name;
    int cashierLevel;
    bool sleepAllowed;
    bool player;
    bool paid;
  };
  const Case cases[] = {
      {"awake cashier", 1, false, false, true},
      {"sleeping cashier", 1, true, false, false},
      {"sleeping cashier, player serving", 1, true, true, true},
      {"no cashier", 0, false, false, false},
      {"no cashier, player serving", 0, false, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RestartWorld();
    Build({.cashierLevel = k.cashierLevel, .sleepAllowed = k.sleepAllowed});
    if (k.player) {
      auto* visitor = World().CreateObject("Player");
      visitor->AddComponent<selfservice_test::UnlockLevel>();
      auto* invoker = &visitor->AddComponent<World::Triggers::TriggerInvoker>();
      // Emitting the signal by hand stands in for the player walking into the serving area.
      cashbox->ChannelTriggerServe.Emit(
          World::Triggers::SignalTrigger({}, invoker, World::Triggers::TriggerState::Enter));
    }
    World().Frame(kDt);
    ModelCustomerStore* c = Newest();
    ASSERT_TRUE(Until([&] { return StateOf(c) == "Checkout"; }, 10));
    // The result is ignored because the unpaid cases are expected to time out here; the next line
    // compares the outcome with the case.
    Until([&] { return StateOf(c) == "Exit"; }, 5);
    EXPECT_EQ(StateOf(c) == "Exit", k.paid);
    EXPECT_EQ(money->Amount.Value(), k.paid ? 10 : 0);
  }
}

TEST_F(StoreTest, CapsFollowOpenShowcasesAndHappiness) {
  struct Case {
    const char* name;
    int bought;
    float happiness;
    int view;
    int max;
  };
  // Happiness scales the view cap and minCustomers bounds the result from below: 4 x 0.5 = 2,
  // while 4 x 0.1 = 0.4 is lifted to 2. An unbought store has a view cap of 0 yet still a maximum
  // of 2.
  const Case cases[] = {
      {"not bought", 0, 1.f, 0, 2},
      {"happy", 1, 1.f, 4, 4},
      {"half happy", 1, 0.5f, 4, 2},
      {"unhappy, the floor", 1, 0.1f, 4, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RestartWorld();
    Build({.open = k.bought, .minCustomers = 2});
    Showcases(3, 1);
    happiness->GlobalHappiness.SetValue(k.happiness);
    EXPECT_EQ(spawner->MaxCustomersForView(), k.view);  // ceil(2 + 0.5 x 3)
    EXPECT_EQ(spawner->MaxCustomers(), k.max);
  }
  // As the maximum does not drop to 0 for an unbought store, the purchase gate has to be checked
  // by running frames.
  RestartWorld();
  Build({.open = 0});
  World().Frames(5, kDt);
  EXPECT_EQ(spawner->Spawned(), 0);
}

TEST_F(StoreTest, TheCooldownPausesWhileEverySpotIsLocked) {
  // A minimum of 5 customers keeps the cap out of play, so it is the one locked spot that holds
  // back the second spawn.
  Build({.items = 0, .minCustomers = 5, .spawnCooldown = 2.f});
  World().Frame(kDt);
  ASSERT_EQ(spawner->Spawned(), 1);
  ModelCustomerStore* first = Newest();
  World().Frames(40, kDt);  // far longer than the cooldown; the empty shelf keeps the spot locked
  ASSERT_EQ(StateOf(first), "Collect");
  EXPECT_EQ(spawner->Spawned(), 1);
  // Two units fill the order of 2 from the default demand, which lets the customer move on and
  // free the spot.
  shelf->batch->Push(Baked(milk), false);
  shelf->batch->Push(Baked(milk), false);
  ASSERT_TRUE(Until([&] { return StateOf(first) != "Collect"; }, 2));
  // Had the cooldown run during the lock, it would have expired long ago and a second customer
  // would be here already.
  World().Frames(15, kDt);
  EXPECT_EQ(spawner->Spawned(), 1);  // the whole cooldown still to run
  ASSERT_TRUE(Until([&] { return spawner->Spawned() == 2; }, 1));
}

TEST_F(StoreTest, ABillOfZeroStandsFiveSecondsAndAnOrderOfZeroStillTakesOneItem) {
  struct Case {
    const char* name;
    int cost;
    std::vector<Core::Utils::IntRange> demand;
    bool standsEmpty;
    int taken;
    const char* label;
    int paid;
  };
  // Free goods make a bill of 2 x 0 = 0, so that customer skips the queue. The order of 0 still
  // takes one item: the label shows 0 - 1 = -1 and the bill is 1 x 5 = 5.
  const Case cases[] = {
      {"free goods", 0, {{2, 3}}, true, 2, "0", 0},
      {"order of 0", 5, {{0, 1}}, false, 1, "-1", 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RestartWorld();
    Build({.cost = k.cost, .demand = k.demand});
    World().Frame(kDt);
    ModelCustomerStore* c = Newest();
    const float before = happiness->Value();
    ASSERT_TRUE(Until([&] { return StateOf(c) != "Collect"; }, 10));
    EXPECT_EQ(c->CartAmount.Value(), k.taken);
    EXPECT_EQ(c->OrderEstimateLabel.Value(), k.label);
    if (k.standsEmpty) {
      EXPECT_EQ(StateOf(c), "ExitEmpty");
      EXPECT_EQ(cashbox->IndexOf(*c), -1);
      const Vector3 at = c->Tf().Position();
      World().Frames(49, kDt);
      EXPECT_EQ(StateOf(c), "ExitEmpty");
      EXPECT_NEAR(glm::length(c->Tf().Position() - at), 0.f, 1e-3f);
      // 49 frames and then 2 more bracket the five seconds, so the check does not hang on the
      // exact frame of the switch.
      World().Frames(2, kDt);
      EXPECT_EQ(StateOf(c), "Exit");
      EXPECT_FLOAT_EQ(happiness->Value(), before);  // nothing applied
    }
    ASSERT_TRUE(Until([&] { return !c->Owner().ActiveSelf(); }, 20));
    EXPECT_EQ(money->Amount.Value(), k.paid);
  }
}

TEST_F(StoreTest, TheOrderSizeUsesTheRowOfTheOpenShowcasesClampedToTheLast) {
  Build({.demand = {{1, 2}, {2, 3}, {3, 4}}});
  // Four open showcases reach past the three rows, so the last row {3, 4} applies and gives 3.
  Showcases(4, 0);
  World().Frame(kDt);
  EXPECT_EQ(Newest()->OrderAmount, 3);
}

TEST_F(StoreTest, WithoutASpawnPointNothingSpawnsUntilOneIsThere) {
  Build({.spawnPoint = false});
  World().Frames(5, kDt);
  EXPECT_EQ(spawner->Spawned(), 0);
  SpawnPointAt<CustomerStoreSpawnPoint>({12, 0, -6});
  // The spawn follows at once despite the cooldown of 1000 seconds, so the attempts without a
  // spawn point must not have started it.
  World().Frame(kDt);
  EXPECT_EQ(spawner->Spawned(), 1);
  ExpectNoErrors();
}

}  // namespace
