/*
 * Runs the restaurant from a customer's arrival to its departure, then the bot that clears the
 * dishes. A spawned customer locks a table, walks there, eats what the test serves, pays at the
 * table, may stop at the tips jar and leaves dishes that keep the table from being ready. Build
 * puts a whole venue into the current world and must be called again after each restart. The bot
 * tests reuse that venue without its tables and add dirty ones by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "customers/restaurant/ModelSeatRestaurant.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "tests/customers/common/SelfServiceFixture.h"

namespace {

using namespace Customers::Restaurant;  // NOLINT: the whole venue is under test
using Customers::Common::GoodsDefinition;
using engine::Vector3;

// Settings for one venue; tests name only the ones they change and leave the rest at these
// defaults.
struct RestaurantOptions {
  int seats = 1;
  // Rows of order sizes whose upper end is excluded: {2, 3} orders 2, and {1, 2} orders 1. One
  // step between the ends makes the random order fixed.
  std::vector<engine::Vector2Int> amount = {{2, 3}};
  float tipsChance = 0.f;
  bool unlock = true;
  int minCustomers = 1;
  float eatSeconds = 0.5f;
};

// Tables stand in a row at z = 6, 3 units apart; the spawn point at (12, 0, -6),
// the tips jar's customer place at (-6, 0, 0).
class RestaurantTest : public selfservice_test::SelfServiceTest {
 protected:
  void Build(const RestaurantOptions& o = {}) {
    BuildFloor();
    // Steak has a price of 6, which the payment checks multiply by the order size.
    steak = Goods("Steak", 0, 6);
    salad = Goods("Salad", 0, 0, true);
    dish = Goods("Dish", 0, 0, true);
    if (o.unlock) Unlock(steak);
    // A test may build again after restarting the world; the old pointers belong to the earlier
    // world and must go first. The list's size also numbers the new tables.
    seats.clear();
    for (int i = 0; i < o.seats; ++i) AddSeat({-4.f + 3.f * static_cast<float>(i), 0, 6}, o.eatSeconds);
    SpawnPointAt<RestaurantCustomerSpawnPoint>({12, 0, -6});
    auto* jarAt = World().CreateObject("JarPlace");
    jarAt->Tf().SetPosition({-6, 0, 0});
    jarMoney = Money("Jar", {-6, 0, -1});
    World().CreateObject("Tips")->AddComponent<Customers::Common::ModelTipsCollector>(
        [&](Customers::Common::ModelTipsCollector& t) {
          t.tipsAmount = 3;
          t.customerAnchor = &jarAt->Tf();
          t.tipsBatch = jarMoney;
        });
    auto* t = World().CreateTemplate("Customer");
    t->AddComponent<engine::NavAgent>([](engine::NavAgent& a) {
      a.SetSpeed(6.f);
      a.SetStoppingDistance(0.5f);
    });
    auto* prototype = &t->AddComponent<ModelCustomerRestaurant>(
        [&](ModelCustomerRestaurant& c) { c.tipsChance = o.tipsChance; });
    auto* h = World().CreateTemplateChild(t, "Happiness");
    // A single range over the whole span from 0 to 1 gives every happiness value a match.
    auto* model = &h->AddComponent<Customers::Happiness::CustomerHappinessModel>(
        [](Customers::Happiness::CustomerHappinessModel& m) { m._smileRanges = {{{0.f, 1.f}, {}}}; });
    h->AddComponent<Customers::Happiness::CustomerHappinessPresenter>(
        [&](Customers::Happiness::CustomerHappinessPresenter& p) { p._model = model; });
    spawner = &World().CreateObject("Spawner")->AddComponent<ServiceCustomerRestaurantSpawner>(
        [&](ServiceCustomerRestaurantSpawner& s) {
          s.minCustomers = o.minCustomers;
          s.template_ = prototype;
          s.orderVariants = {steak};
          s.amountData = o.amount;
          // The first customer comes in the first frame, and this long cooldown then keeps a
          // second one out unless a test lowers it. Zero spread keeps the wait exact.
          s.timer.minCooldown = 1000.f;
          s.timer.noiseSpread = 0.f;
        });
  }

  // Sets up a table with three separate stores: food, dishes and money. Tables added after Build
  // work too, which the bot tests rely on.
  ModelSeatRestaurant* AddSeat(Vector3 at, float eatSeconds) {
    const std::string n = "Table" + std::to_string(seats.size());
    auto* o = World().CreateObject(n);
    o->Tf().SetPosition(at);
    // The food pile starts without a kind; it takes the ordered one when the customer sits down.
    auto* food = Pile(n + "Food", nullptr, at + Vector3(0, 1, 1));
    auto* dishes = Pile(n + "Dishes", dish, at + Vector3(1, 1, 1));
    auto* cash = Money(n + "Money", at + Vector3(-1, 0, 1));
    seats.push_back(&o->AddComponent<ModelSeatRestaurant>([&](ModelSeatRestaurant& s) {
      s.anchor = &o->Tf();
      s.batchFood = food;
      s.batchDish = dishes;
      s.batchMoney = cash;
      s.eatSeconds = eatSeconds;
    }));
    return seats.back();
  }

  // What the player carries to a table.
  void Serve(ModelSeatRestaurant* seat, GoodsDefinition* kind, int n) {
    // Steak has to be baked before it goes on the table, while other goods are spawned directly
    // from their definition.
    for (int i = 0; i < n; ++i) seat->batchFood->Push(kind == steak ? Baked(kind) : kind->Spawn(), false);
  }

  // The last entry of the shared set is the latest customer. Calling this with no customer present
  // is undefined, so tests run a frame first.
  ModelCustomerRestaurant* Newest() { return ModelCustomerRestaurant::Set().Items().back(); }
  static std::string StateOf(ModelCustomerRestaurant* c) { return c->FSM.State().Name(); }

  GoodsDefinition* steak = nullptr;
  GoodsDefinition* salad = nullptr;
  GoodsDefinition* dish = nullptr;
  World::Looting::ModelLootableBatch* jarMoney = nullptr;
  std::vector<ModelSeatRestaurant*> seats;
  ServiceCustomerRestaurantSpawner* spawner = nullptr;
};

// The full path of one customer with an order of 2: Enter, Eat, Leave. Each stage also checks what
// the table holds at that moment.
TEST_F(RestaurantTest, ACustomerIsSeatedServedEatsPaysAndLeavesItsDishesBehind) {
  Build();
  ExpectNoErrors();
  World().Frame(kDt);
  ASSERT_EQ(spawner->Spawned(), 1);
  ModelCustomerRestaurant* c = Newest();
  EXPECT_EQ(StateOf(c), "Enter");
  EXPECT_EQ(c->OrderAmount, 2);
  EXPECT_EQ(c->Order.TryGet(), steak);
  // The table is locked at the spawn, before the customer arrives, so it is not ready for anybody
  // else.
  EXPECT_EQ(seats[0]->LockCustomer(), c);
  EXPECT_FALSE(seats[0]->Ready());
  ASSERT_TRUE(Until([&] { return StateOf(c) == "Eat"; }, 10));
  EXPECT_EQ(seats[0]->batchFood->definition.TryGet(), steak);
  // The pile accepts exactly the ordered amount; once the meal is over the capacity goes back to 0
  // and no more food fits.
  EXPECT_EQ(seats[0]->batchFood->Capacity.Value(), 2);
  EXPECT_TRUE(c->IsSitting.Value());
  EXPECT_TRUE(c->OrderVisible.Value());
  World().Frames(10, kDt);
  EXPECT_EQ(c->OrderAmount, 2);  // nothing on the table yet: it waits
  Serve(seats[0], steak, 2);
  ASSERT_TRUE(Until([&] { return c->OrderAmount == 1; }, 2));
  EXPECT_EQ(c->OrderLabel.Value(), "1");
  // Each portion eaten lowers the order by one and leaves one dish behind.
  EXPECT_EQ(seats[0]->batchDish->Amount.Value(), 1);
  ASSERT_TRUE(Until([&] { return StateOf(c) == "Leave"; }, 2));
  // Two steaks at 6 each make 12, all of it put into the table's own money pile.
  EXPECT_EQ(c->Duty, 12);
  EXPECT_EQ(seats[0]->batchMoney->Amount.Value(), 12);
  EXPECT_EQ(seats[0]->batchFood->Capacity.Value(), 0);
  EXPECT_TRUE(c->Agent().Enabled());
  // The customer's object is switched off rather than destroyed, so the pointer can still be read
  // inside this wait.
  ASSERT_TRUE(Until([&] { return !c->Owner().ActiveSelf(); }, 10));
  EXPECT_EQ(seats[0]->LockCustomer(), nullptr);
  EXPECT_FALSE(seats[0]->Ready());  // two dishes still on it
  EXPECT_TRUE(seats[0]->Dirty());
  // Takes dishes until none is left, which null signals. With the lock already gone, the dishes
  // were the last thing keeping the table from being ready.
  while (seats[0]->PopGarbage() != nullptr) {
  }
  EXPECT_TRUE(seats[0]->Ready());
  EXPECT_EQ(jarMoney->Amount.Value(), 0);
  ExpectNoErrors();
}

TEST_F(RestaurantTest, TipsChanceSendsEveryOrNoCustomerToTheJar) {
  struct Case {
    float chance;
    bool tips;
  };
  // Chances of 0 and 1 take the randomness out: one never visits the jar, the other always does.
  for (const Case k : {Case{0.f, false}, Case{1.f, true}}) {
    SCOPED_TRACE(k.chance);
    RestartWorld();
    Build({.amount = {{1, 2}}, .tipsChance = k.chance});
    World().Frame(kDt);
    ModelCustomerRestaurant* c = Newest();
    ASSERT_TRUE(Until([&] { return StateOf(c) == "Eat"; }, 10));
    Serve(seats[0], steak, 1);
    ASSERT_TRUE(Until([&] { return StateOf(c) != "Eat"; }, 3));
    EXPECT_EQ(StateOf(c), k.tips ? "Tips" : "Leave");
    // The limit is longer than in the other tests because a tipping customer walks to the jar at x
    // = -6 before it leaves.
    ASSERT_TRUE(Until([&] { return !c->Owner().ActiveSelf(); }, 20));
    EXPECT_EQ(jarMoney->Amount.Value(), k.tips ? 3 : 0);
  }
}

TEST_F(RestaurantTest, CapsFollowSeatsHappinessAndTheFloor) {
  struct Case {
    int seats;
    int minCustomers;
    float happiness;
    int max;
    int view;
  };
  // The cap is seats times happiness, raised to minCustomers but never above the seats. Six seats
  // at 0.5 give 3; two seats with a minimum of 3 give 2; no seats give 0. The shown number ignores
  // happiness and is the larger of seats and minimum, so the last row shows 2.
  const Case cases[] = {{6, 2, 0.5f, 3, 6}, {2, 2, 0.1f, 2, 2}, {2, 3, 1.f, 2, 3}, {0, 2, 1.f, 0, 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.seats);
    RestartWorld();
    Build({.seats = k.seats, .minCustomers = k.minCustomers});
    happiness->GlobalHappiness.SetValue(k.happiness);
    EXPECT_EQ(spawner->MaxCustomers(), k.max);
    EXPECT_EQ(spawner->MaxCustomersForView(), k.view);
  }
  RestartWorld();
  Build({.seats = 6, .minCustomers = 2});
  happiness->GlobalHappiness.SetValue(0.5f);
  // Without a cooldown only the cap can hold customers back, and ten frames would be enough to
  // fill all six tables.
  spawner->timer.minCooldown = 0.f;
  World().Frames(10, kDt);
  EXPECT_EQ(spawner->CurrentCustomers(), 3);  // although six tables are free
}

// The row {0, 1} yields an order of 0, which is raised to 1 so the customer has something to eat.
// The meal costs nothing, yet it still leaves a dish.
TEST_F(RestaurantTest, GoodsOfNoValueAreEatenForNothingAndLowRowsOrderOneDish) {
  Build({.amount = {{0, 1}}, .unlock = false});
  // Variants are replaced before the first frame, as the customer takes its order when it spawns.
  spawner->orderVariants = {salad};  // its items are not bakeable: they have no cost
  Unlock(salad);
  World().Frame(kDt);
  ModelCustomerRestaurant* c = Newest();
  EXPECT_EQ(c->OrderAmount, 1);  // raised from 0
  int warnings = 0;
  // Exactly one warning is expected for the low row, so both a missing and a repeated message fail
  // the test.
  for (const auto& e : engine::Console::Entries())
    if (e.text.find("amountData row 0") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
  ASSERT_TRUE(Until([&] { return StateOf(c) == "Eat"; }, 10));
  Serve(seats[0], salad, 1);
  ASSERT_TRUE(Until([&] { return StateOf(c) == "Leave"; }, 3));
  EXPECT_EQ(c->Duty, 0);
  EXPECT_EQ(seats[0]->batchDish->Amount.Value(), 1);
}

// A failed attempt must not use up the cooldown of 1000; otherwise the customer would not appear
// in the frame right after the unlock.
TEST_F(RestaurantTest, NoUnlockedDishSpawnsNobodyUntilOneUnlocks) {
  Build({.unlock = false});
  World().Frames(5, kDt);
  EXPECT_EQ(spawner->Spawned(), 0);
  Unlock(steak);
  World().Frame(kDt);
  EXPECT_EQ(spawner->Spawned(), 1);
}

TEST_F(RestaurantTest, ASeatedCustomerLandsOnItsAnchorInALongFrame) {
  Build();
  World().Frame(kDt);
  ModelCustomerRestaurant* c = Newest();
  ASSERT_TRUE(Until([&] { return StateOf(c) == "Eat"; }, 10));
  // Moves the seated customer half a unit off, so the next frame has a distance to close.
  c->Tf().SetPosition(seats[0]->Anchor().Position() + Vector3(0.5f, 0, 0));
  // One frame now covers fifteen times the usual time. The move towards the anchor must end on it
  // and not overshoot.
  engine::Time::SetTimeScale(15.f);
  World().Frame(kDt);
  // The scale is global, so it is restored before the check and cannot leak into later tests.
  engine::Time::SetTimeScale(1.f);
  EXPECT_NEAR(glm::length(c->Tf().Position() - seats[0]->Anchor().Position()), 0.f, 1e-4f);
}

// The dish bot parks at (0, 0, -10) and unloads at (8, 0, -10); its tower
// holds four dishes.
class DishBotTest : public RestaurantTest {
 protected:
  // Builds the venue with no tables, so the bot tests start with nothing to clean and place each
  // dirty table themselves.
  void SetUp() override {
    RestaurantTest::SetUp();
    Build({.seats = 0});
    booster = Booster("Dishes");
    auto* spot = World().CreateObject("Parking");
    spot->Tf().SetPosition({0, 0, -10});
    auto* drop = World().CreateObject("Unstack");
    drop->Tf().SetPosition({8, 0, -10});
    auto* o = World().CreateObject("Bot");
    o->Tf().SetPosition({0, 0, -10});
    agent = &o->AddComponent<engine::NavAgent>([](engine::NavAgent& a) { a.SetSpeed(6.f); });
    // Level 0 picks the only entry in the capacity levels, which is 4.
    auto* capacity = Node("botCapacity", 0);
    tower = &o->AddComponent<World::Stacking::ModelStack>([&](World::Stacking::ModelStack& s) {
      s.anchor = &o->Tf();
      s.booster = Booster("TowerBoost");
      s.channelCapacity.node = capacity;
      s.channelCapacity.levels = {4};
    });
    bot = &o->AddComponent<ModelRestaurantCleaner>([&](ModelRestaurantCleaner& c) {
      c.definition = booster;
      c.stack = tower;
      c.agent = agent;
      c.parking = &spot->Tf();
      c.unstackPoint = &drop->Tf();
    });
  }

  // Puts the dishes straight into the table's pile, so no customer has to sit and eat first.
  ModelSeatRestaurant* DirtyTable(Vector3 at, int dishes) {
    ModelSeatRestaurant* seat = AddSeat(at, 1.f);
    for (int i = 0; i < dishes; ++i) seat->batchDish->Spawn(seat->Anchor());
    return seat;
  }

  Modules::Boosters::Core::BoosterDefinition* booster = nullptr;
  engine::NavAgent* agent = nullptr;
  World::Stacking::ModelStack* tower = nullptr;
  ModelRestaurantCleaner* bot = nullptr;
};

// From its parking place the bot is 5 units from the near table and 20 from the far one. Their 3 +
// 1 dishes fill the tower exactly, so it visits both before unloading.
TEST_F(DishBotTest, WhileItsBoosterRunsTheBotCarriesDishesFromTheNearestTable) {
  ModelSeatRestaurant* far = DirtyTable({0, 0, 10}, 1);
  ModelSeatRestaurant* near = DirtyTable({3, 0, -6}, 3);
  World().Frames(5, kDt);
  EXPECT_EQ(bot->Seat(), nullptr);  // no booster: parked whatever is dirty
  booster->AddSeconds(100.f);
  World().Frame(kDt);
  EXPECT_EQ(bot->Seat(), near);
  // The tower is restricted to the kind of dish found on the chosen table.
  EXPECT_EQ(tower->Allowed.TryGet(), dish);
  ASSERT_TRUE(Until([&] { return !near->Dirty(); }, 10));
  EXPECT_EQ(bot->DishesTaken(), 3);
  ASSERT_TRUE(Until([&] { return bot->Seat() == far; }, 2));
  ASSERT_TRUE(Until([&] { return !far->Dirty(); }, 10));
  World().Frame(kDt);
  EXPECT_TRUE(bot->IsUnstack);  // four dishes: a full tower goes to unload
  EXPECT_NEAR(agent->Destination().x, 8.f, 1e-4f);
}

// The booster stops after one of two dishes, leaving a part-filled tower. The bot first keeps its
// last target, then goes to unload, and parks only once the tower is empty.
TEST_F(DishBotTest, WhenTheBoosterEndsWithDishesOnBoardItWaitsThenUnloadsThenParks) {
  ModelSeatRestaurant* table = DirtyTable({3, 0, -6}, 2);
  booster->AddSeconds(100.f);
  ASSERT_TRUE(Until([&] { return bot->DishesTaken() == 1; }, 10));
  booster->SetEndTime(engine::Time::GameTime());  // over
  World().Frame(kDt);
  const Vector3 last = agent->Destination();
  EXPECT_NEAR(last.x, table->Anchor().Position().x, 1e-4f);
  // Twenty-five more frames still fall within the wait, so unloading must not have started and the
  // destination must not have moved.
  World().Frames(25, kDt);
  EXPECT_FALSE(bot->IsUnstack);
  EXPECT_NEAR(glm::length(agent->Destination() - last), 0.f, 1e-4f);  // still its last target
  ASSERT_TRUE(Until([&] { return bot->IsUnstack; }, 1));
  World().Frame(kDt);
  EXPECT_NEAR(agent->Destination().x, 8.f, 1e-4f);
  // The area at the unstack point empties the tower.
  World::Stacking::ModelStackable* item = nullptr;
  while (tower->TryExtractAny(std::vector<World::Stacking::StackableDefinition*>{dish}, item)) item->Remove();
  // The first frame notices the empty tower and ends the unloading; the new destination is checked
  // only after the next one.
  World().Frame(kDt);
  EXPECT_FALSE(bot->IsUnstack);
  World().Frame(kDt);
  EXPECT_NEAR(agent->Destination().z, -10.f, 1e-4f);
  // Parking and unloading points share z = -10, so x is what tells them apart: 0 for parking, 8
  // for unloading.
  EXPECT_NEAR(agent->Destination().x, 0.f, 1e-4f);
}

}  // namespace
