/*
 * Runs the eatery's customers through a live world a frame at a time and checks where each one
 * stands, what it holds and what it has paid. Each test calls Build first, which lays out a
 * counter, seats, a spawner and the node that gates it, then steps frames or waits with Until for
 * a state name. A full visit goes Collect, CollectDelay, Checkout, WalkToSeat, Exit, and a
 * customer with nothing to pay or no counter to go to skips to Exit. The cashbox, money and
 * happiness checked along the way come from the shared fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "customers/cafe/ModelSeatCaffe.h"
#include "customers/eatery/ModelCustomerEatery.h"
#include "customers/eatery/ServiceCustomerEaterySpawner.h"
#include "engine/Object.h"
#include "tests/customers/common/SelfServiceFixture.h"
#include "world/stacking/ModelShowcase.h"

namespace {

using namespace Customers::Eatery;  // NOLINT: the whole eatery is under test
using Customers::Cafe::ModelSeatCaffe;
using Customers::Common::CustomerCollectPoint;
using Customers::Common::GoodsDefinition;
using engine::Vector3;

// The defaults give one customer a full visit with fixed numbers: 2 cakes at 5 each make a bill of
// 10. A test names just the options it changes.
struct EateryOptions {
  int cakes = 10;
  int cost = 5;
  // The upper end is left out, so {2, 3} always rolls 2 and {0, 1} always rolls 0; this keeps the
  // expected sums exact.
  std::vector<Core::Utils::IntRange> demand = {{2, 3}};
  int seats = 1;
  int open = 1;
  bool unlock = true;
  int minCustomers = 1;
  // Far longer than a test runs, so one spawn is the last; 0 lets a customer come every frame
  // while the cap has room.
  float spawnCooldown = 1000.f;
};

class EateryTest : public selfservice_test::SelfServiceTest {
 protected:
  void Build(const EateryOptions& o = {}) {
    BuildFloor();
    cake = Goods("Cake", 2, o.cost);
    garbage = Goods("Garbage", 0, 0, true);
    shelf = Shelf("Counter", cake, o.cakes, {0, 0, -8});
    for (int i = 0; i < o.seats; ++i) AddSeat({-4.f + 3.f * static_cast<float>(i), 0, 6});
    SpawnPointAt<CustomerEaterySpawnPoint>({12, 0, -6});
    if (o.unlock) Unlock(cake);
    // The spawner holds this same node as its cashbox, so a test can open a closed eatery later by
    // raising its progress.
    open = Node("open", o.open);
    auto* prototype = CustomerTemplate<ModelCustomerEatery>("Customer");
    spawner = &World().CreateObject("Spawner")->AddComponent<ServiceCustomerEaterySpawner>(
        [&](ServiceCustomerEaterySpawner& s) {
          s.minCustomers = o.minCustomers;
          s.demandBySeats = o.demand;
          s.timer.minCooldown = o.spawnCooldown;
          s.timer.noiseSpread = 0.f;
          s.customer = prototype;
          s.cashbox = open;
          s.orderVariants = {cake};
        });
  }

  ModelSeatCaffe* AddSeat(Vector3 at) {
    // The name is taken from the seats added so far, so the push_back below must follow for the
    // next seat to get a different one.
    const std::string n = "Seat" + std::to_string(seats.size());
    auto* o = World().CreateObject(n);
    o->Tf().SetPosition(at);
    auto* pile = Pile(n + "Garbage", garbage, at + Vector3(0, 1, 0));
    auto* tips = Money(n + "Tips", at + Vector3(1, 0, 0));
    auto* seat = &o->AddComponent<ModelSeatCaffe>([&](ModelSeatCaffe& s) {
      s.timeToEat = 1.f;
      s.tipsBatch = tips;
      s.garbageBatch = pile;
      s.anchor = &o->Tf();
    });
    seats.push_back(seat);
    return seat;
  }

  // A copy of the live set, so stepping frames, which can add or remove customers, doesn't disturb
  // a list a test is holding.
  std::vector<ModelCustomerEatery*> Live() {
    const auto& items = ModelCustomerEatery::Set().Items();
    return {items.begin(), items.end()};
  }
  static std::string StateOf(ModelCustomerEatery* c) { return c->Fsm.State().Name(); }

  GoodsDefinition* cake = nullptr;
  GoodsDefinition* garbage = nullptr;
  CustomerCollectPoint* shelf = nullptr;
  Core::Progression::ProgressionNode* open = nullptr;
  ServiceCustomerEaterySpawner* spawner = nullptr;
  std::vector<ModelSeatCaffe*> seats;
};

TEST_F(EateryTest, OneCustomerFromSpawnThroughCounterCashboxSeatAndMealBackToThePool) {
  Build();
  ExpectNoErrors();
  // One frame is enough: the first spawn doesn't wait for the cooldown, and the customer has its
  // order and queue place by the end of it.
  World().Frame(kDt);
  ASSERT_EQ(spawner->Spawned(), 1);
  ModelCustomerEatery* c = Live().at(0);
  EXPECT_EQ(StateOf(c), "Collect");
  EXPECT_EQ(c->Demand, 2);
  EXPECT_EQ(c->Order.TryGet(), cake);
  EXPECT_TRUE(c->OrderVisible.Value());
  EXPECT_EQ(shelf->IndexOf(*c), 0);

  ASSERT_TRUE(Until([&] { return StateOf(c) == "CollectDelay"; }, 10));
  EXPECT_EQ(c->CheckSum, 10);
  EXPECT_EQ(shelf->batch->Amount.Value(), 8);
  EXPECT_FALSE(c->BubbleVisible.Value());
  // Still at the head of the counter's queue for a second of game time.
  World().Frames(9, kDt);
  EXPECT_EQ(StateOf(c), "CollectDelay");
  EXPECT_EQ(shelf->IndexOf(*c), 0);
  // Nine frames of 0.1 s fall short of the one-second wait and eleven pass it, so the checks sit
  // on both sides of its end.
  World().Frames(2, kDt);
  EXPECT_EQ(StateOf(c), "Checkout");
  EXPECT_EQ(shelf->IndexOf(*c), -1);
  EXPECT_EQ(cashbox->IndexOf(*c), 0);
  EXPECT_TRUE(c->CheckoutVisible.Value());

  // Read before the payment, since the 0.1 is added on the way from Checkout to WalkToSeat.
  const float before = happiness->Value();
  ASSERT_TRUE(Until([&] { return StateOf(c) == "WalkToSeat"; }, 10));
  EXPECT_EQ(money->Amount.Value(), 10);
  EXPECT_FLOAT_EQ(happiness->Value(), before + 0.1f);
  EXPECT_EQ(cashbox->IndexOf(*c), -1);
  // The seat is taken as soon as the walk begins, not on arrival.
  EXPECT_EQ(seats[0]->Customer(), c);

  ASSERT_TRUE(Until([&] { return StateOf(c) == "Exit"; }, 10));
  EXPECT_TRUE(c->ExitVisible.Value());
  EXPECT_TRUE(seats[0]->IsDirty.Value());
  EXPECT_EQ(seats[0]->tipsBatch->Amount.Value(), 4);  // 2 cakes x 2 tips
  ASSERT_TRUE(Until([&] { return !c->Owner().ActiveSelf(); }, 10));
  EXPECT_EQ(spawner->CurrentCustomers(), 0);
  EXPECT_TRUE(c->stack->IsEmpty());
  ExpectNoErrors();
}

// Both cases come to a bill of 0, by 2 x 0 and by 0 x 5, yet the first customer still carries its
// two cakes out.
TEST_F(EateryTest, NothingToPayForLeavesAtOnceAndAppliesTheUntouchedHappiness) {
  struct Case {
    const char* name;
    int cost;
    std::vector<Core::Utils::IntRange> demand;
    int carried;
  };
  const Case cases[] = {
      {"goods of cost 0", 0, {{2, 3}}, 2},
      {"demand 0", 5, {{0, 1}}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case needs its own world: the spawner's cooldown would hold back a second customer, and
    // Live().at(0) must be this case's.
    RestartWorld();
    Build({.cost = k.cost, .demand = k.demand});
    const float before = happiness->Value();
    World().Frame(kDt);
    ModelCustomerEatery* c = Live().at(0);
    ASSERT_TRUE(Until([&] { return StateOf(c) == "Exit"; }, 10));
    // Counted at Exit, because the stack is emptied by the time the customer is back in the pool.
    EXPECT_EQ(static_cast<int>(c->stack->Items.size()), k.carried);
    EXPECT_EQ(cashbox->IndexOf(*c), -1);
    EXPECT_FLOAT_EQ(happiness->Value(), before + 0.1f);  // the row that holds 1
    ASSERT_TRUE(Until([&] { return !c->Owner().ActiveSelf(); }, 10));
    EXPECT_EQ(money->Amount.Value(), 0);
    EXPECT_TRUE(c->stack->IsEmpty());
  }
}

TEST_F(EateryTest, NoUnlockedKindSpawnsNobodyUntilTheFirstFrameOneUnlocks) {
  Build({.unlock = false});
  World().Frames(5, kDt);
  EXPECT_EQ(spawner->Spawned(), 0);
  Unlock(cake);
  // With a cooldown of 1000 s, a spawn on this very frame also shows that the five fruitless
  // frames didn't start it.
  World().Frame(kDt);
  EXPECT_EQ(spawner->Spawned(), 1);
}

TEST_F(EateryTest, CapsCountOpenShowcasesWhetherOrNotTheCashboxIsBoughtAndAClosedCashboxSpawnsNobody) {
  Build({.open = 0, .minCustomers = 2});
  // Two showcases at level 1 count as open and the one at level 0 doesn't, hence the 2 in the sum
  // below.
  for (int level : {1, 1, 0}) {
    auto* o = World().CreateObject("Showcase");
    o->AddComponent<World::Stacking::ModelShowcase>(
        [&](World::Stacking::ModelShowcase& s) { s.node = Node("showcase" + std::to_string(level), level); });
  }
  EXPECT_EQ(spawner->MaxCustomersForView(), 3);  // ceil(2 + 0.5 x 2)
  happiness->GlobalHappiness.SetValue(1.f);
  EXPECT_EQ(spawner->MaxCustomers(), 3);
  // Happiness scales the cap before rounding up: 3 x 0.5 is 1.5, which gives 2, while the cap for
  // the view stays at 3.
  happiness->GlobalHappiness.SetValue(0.5f);
  EXPECT_EQ(spawner->MaxCustomers(), 2);  // ceil(1.5)
  World().Frames(5, kDt);
  EXPECT_EQ(spawner->Spawned(), 0);
  open->Progress.SetValue(1);
  World().Frame(kDt);
  EXPECT_EQ(spawner->Spawned(), 1);
}

TEST_F(EateryTest, EveryCustomerQueuesAtTheFirstCounterOfItsKindAndTheSecondWaitsBehindTheHeadsDelay) {
  Build({.minCustomers = 2, .spawnCooldown = 0.f});
  // Stocked just like the first counter, so only the order in which they were built sets the two
  // apart.
  auto* later = Shelf("Later", cake, 10, {0, 0, -12});
  World().Frames(2, kDt);
  ASSERT_EQ(spawner->Spawned(), 2);
  auto live = Live();
  ModelCustomerEatery* head = live[0];
  ModelCustomerEatery* second = live[1];
  EXPECT_EQ(shelf->IndexOf(*head), 0);
  EXPECT_EQ(shelf->IndexOf(*second), 1);
  EXPECT_EQ(later->IndexOf(*second), -1);
  ASSERT_TRUE(Until([&] { return StateOf(head) == "CollectDelay"; }, 10));
  // Half a second, well inside the head's one-second wait, so the second customer has had time to
  // take cakes if it were allowed to.
  World().Frames(5, kDt);
  EXPECT_EQ(second->Demand, 2);  // nothing taken while the head stands there
  EXPECT_NEAR(glm::length(second->Tf().Position() - shelf->GetQueuePoint(*second)), 0.f, 0.6f);
  ASSERT_TRUE(Until([&] { return StateOf(head) == "Checkout"; }, 2));
  ASSERT_TRUE(Until([&] { return StateOf(second) == "CollectDelay"; }, 10));
}

TEST_F(EateryTest, AVisitsOneSecondWaitEndsWithTheVisit) {
  // Two cakes are exactly one order: the first visit empties the counter, and the next can leave
  // Collect only through a wait left over from it.
  Build({.cakes = 2, .spawnCooldown = 0.f});
  World().Frame(kDt);
  ModelCustomerEatery* c = Live().at(0);
  ASSERT_TRUE(Until([&] { return StateOf(c) == "CollectDelay"; }, 10));
  c->Unload();  // the level takes it back mid-wait
  EXPECT_EQ(shelf->IndexOf(*c), -1);
  World().Frame(kDt);
  ASSERT_EQ(spawner->Spawned(), 2);
  ModelCustomerEatery* again = Live().at(0);
  ASSERT_EQ(again, c);  // the pool hands the same object out again
  // Two seconds, twice the wait, so a leftover one would have run out by now.
  World().Frames(20, kDt);
  EXPECT_EQ(StateOf(again), "Collect");  // the empty counter keeps it waiting
  EXPECT_EQ(again->Demand, 2);
}

TEST_F(EateryTest, WithoutACounterForItsKindTheCustomerLeavesAtOnce) {
  Build();
  // Only the counter is switched off; the cake stays unlocked, so the spawner still sends a
  // customer, which finds nowhere to queue.
  shelf->Owner().SetActive(false);
  World().Frame(kDt);
  ModelCustomerEatery* c = Live().at(0);
  World().Frame(kDt);
  EXPECT_EQ(StateOf(c), "Exit");
  ExpectNoErrors();
}

}  // namespace
