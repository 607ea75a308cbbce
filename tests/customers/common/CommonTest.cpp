/*
 * Tests the parts that customer venues share: the spawn timer, the tower of carried items, the
 * cashbox with its queue and cashier, the collect point, the order unlocker and the look-rotation
 * cache. The fixture's helpers wire a component to nodes, splines and piles inside the test world,
 * and a test then steps frames of a chosen length, so flights, layout and cashier sleep run on
 * simulated seconds. Small view models play the player and a level, and are reached through their
 * exposed member names. The unlocker's record outlives a world, so its test clears it before and
 * after.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/BrioBehaviour.h"
#include "customers/common/CustomerBody.h"
#include "customers/common/CustomerPoints.h"
#include "customers/common/Goods.h"
#include "customers/common/ModelCashbox.h"
#include "customers/common/ModelCustomerStack.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Spline.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "tests/customers/common/CustomersFixture.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/triggers/SignalTrigger.h"
#include "world/triggers/TriggerInvoker.h"
#include "world/units/IQueueable.h"

namespace common_test {

// Gives a queue the transform and agent that IQueueable asks for and nothing more, so queue tests
// need no customer with states of its own.
class Walker : public Core::MVVM::BrioBehaviour, public World::Units::IQueueable {
  BRIO_COMPONENT(Walker, Core::MVVM::BrioBehaviour)

 public:
  engine::Transform& Tf() const override { return BrioBehaviour::Tf(); }
  engine::NavAgent& Agent() override { return *ResolveComponent<engine::NavAgent>(true); }
};

// A visitor with the animation members a cashbox drives by name.
class Visitor : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(Visitor, Core::MVVM::AViewModel)

 public:
  Core::MVVM::ObservableData<bool> Serving{false};
  Core::MVVM::ObservableCommand<> Hit;
  // These exposed names must match the strings that Cashbox() puts in activatorAnimation and
  // hitAnimation; renaming a member here means changing them there too.
  Visitor() { BRIO_EXPOSE(Serving, Hit); }
};

// The unlocker test watches Count by name; 0 is the locked starting value.
class Level : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(Level, Core::MVVM::AViewModel)

 public:
  Core::MVVM::ObservableData<int> Count{0};
  Level() { BRIO_EXPOSE(Count); }
};

}  // namespace common_test

namespace {

using common_test::Level;
using common_test::Visitor;
using common_test::Walker;
using Customers::Common::CashboxLevel;
using Customers::Common::CustomerCollectPoint;
using Customers::Common::CustomerSpawnTimer;
using Customers::Common::ModelCashbox;
using Customers::Common::ModelCustomerStack;
using Customers::Common::OrderVariantUnlocker;
using engine::Vector3;
using World::Triggers::SignalTrigger;
using World::Triggers::TriggerState;

class CommonTest : public customers_test::CustomersTest {
 protected:
  Walker* MakeWalker(const std::string& name, Vector3 at = {0, 0, 0}) {
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition(at);
    o->AddComponent<engine::NavAgent>([](engine::NavAgent& a) { a.SetStoppingDistance(0.5f); });
    return &o->AddComponent<Walker>();
  }

  ModelCustomerStack* Stack() {
    auto* o = World().CreateObject("Customer");
    return &o->AddComponent<ModelCustomerStack>([&](ModelCustomerStack& s) { s.anchor = &o->Tf(); });
  }

  // A cashbox with a hired cashier (level 1) whose sleep is allowed at level >= 0.
  ModelCashbox* Cashbox(float cooldown, int cashierLevel = 1, float splineLength = 10.f) {
    auto* cashier = Node("cashier", cashierLevel);
    auto* upgrade = Node("cashierUpgrade", 0);
    auto* spline = Line("Queue", splineLength);
    auto* money = &World().CreateObject("Money")->AddComponent<World::Looting::ModelLootableBatch>();
    auto* o = World().CreateObject("Cashbox");
    return &o->AddComponent<ModelCashbox>([&](ModelCashbox& c) {
      c.nodeCashier = cashier;
      c.cashierSleepAllowed.node = cashier;
      // The last field turns the range around: false allows sleep at levels inside it, while true
      // would forbid it there.
      c.cashierSleepAllowed.range = {0, 100, false};
      c.nodeCashierUpgrade.node = upgrade;
      // The single row belongs to upgrade level 0, where the node above is set, so the cooldown
      // passed in applies whatever level the cashier has.
      c.nodeCashierUpgrade.levels = {CashboxLevel{cooldown}};
      c.queueSpline = spline;
      c.batch = money;
      c.activatorAnimation = "Serving";
      c.hitAnimation = "Hit";
      // Equal bounds take chance out of the active time: the cashier stays awake 20 s, which the
      // sleep test relies on.
      c.cashierActiveTime = {20.f, 20.f};
    });
  }

  // Puts the view model and the invoker on one object, because the cashbox gets just the invoker
  // in a signal and has to find Serving and Hit from there. The view model comes back through vm
  // so the test can watch it.
  World::Triggers::TriggerInvoker* VisitorInvoker(Visitor** vm) {
    auto* o = World().CreateObject("Visitor");
    *vm = &o->AddComponent<Visitor>();
    return &o->AddComponent<World::Triggers::TriggerInvoker>();
  }
};

TEST_F(CommonTest, SpawnTimerStartsExpiredAndResetsWithinItsBounds) {
  struct Case {
    float minCooldown;
    float spread;
  };
  // With no spread the reset value is exact. Otherwise the spread counts squared: the other rows
  // allow 1 to 10 (1 + 3 x 3) and 0 to 100 (0 + 10 x 10).
  for (const Case c : {Case{2.f, 0.f}, Case{1.f, 3.f}, Case{0.f, 10.f}}) {
    SCOPED_TRACE(c.spread);
    CustomerSpawnTimer timer;
    timer.minCooldown = c.minCooldown;
    timer.noiseSpread = c.spread;
    World().Frame();
    EXPECT_FALSE(timer.IsWaiting());
    for (int i = 0; i < 20; ++i) {
      timer.Reset();
      if (c.spread == 0.f) {
        EXPECT_EQ(timer.Timer, c.minCooldown);
      }
      EXPECT_GE(timer.Timer, c.minCooldown);
      EXPECT_LE(timer.Timer, c.minCooldown + c.spread * c.spread);
    }
  }
}

TEST_F(CommonTest, TowerCountsAnItemOnlyOnceItsFlightLandsAndSumsTips) {
  auto* cake = Goods("Cake", 3);
  auto* plain = World().CreateAsset<World::Stacking::StackableDefinition>("Plain", [&](auto& d) {
    d.guid = "plain";
    d.template_ = &World().CreateTemplate("PlainItem")->AddComponent<World::Stacking::ModelStackable>();
  });
  ModelCustomerStack* stack = Stack();
  stack->Append(cake->Spawn());
  stack->Append(plain->Spawn());
  // At 0.25 s both items are still in the air and the tower reads as empty; four more frames, 0.45
  // s in all, see them landed. A new flight time has to stay between these two marks, or the marks
  // must move.
  World().Frames(5, 0.05);
  EXPECT_TRUE(stack->IsEmpty());
  EXPECT_FALSE(stack->IsHolding.Value());
  World().Frames(4, 0.05);
  ASSERT_EQ(stack->Items.size(), 2u);
  EXPECT_TRUE(stack->IsHolding.Value());
  EXPECT_EQ(stack->TotalTips(), 3);  // the plain kind tips nothing
  EXPECT_NEAR(stack->TopPoint(0.f).y, 1.f, 1e-5f);

  // Layout settles the upper item one item height above the anchor.
  World().Frames(60, 0.05);
  EXPECT_NEAR(stack->Items[1]->Tf().Position().y, 0.5f, 1e-3f);

  EXPECT_TRUE(stack->TryRemoveLast());
  EXPECT_TRUE(stack->TryRemoveLast());
  EXPECT_FALSE(stack->TryRemoveLast());
  EXPECT_FALSE(stack->IsHolding.Value());
}

TEST_F(CommonTest, ClearedTowerSendsLateLandingsBackToTheirPool) {
  auto* cake = Goods("Cake");
  ModelCustomerStack* stack = Stack();
  auto* item = cake->Spawn();
  stack->Append(item);
  World().Frame(0.1);
  stack->Clear();  // the customer was unloaded mid-flight
  World().Frames(6, 0.1);
  EXPECT_TRUE(stack->IsEmpty());
  EXPECT_FALSE(item->Owner().ActiveSelf());
  EXPECT_EQ(stack->Flights(), 0);
}

TEST_F(CommonTest, TowerDestroyedMidFlightSendsItsItemsBack) {
  auto* cake = Goods("Cake");
  ModelCustomerStack* stack = Stack();
  auto* item = cake->Spawn();
  stack->Append(item);
  World().Frame(0.1);
  engine::Destroy(&stack->Owner());
  World().Frames(6, 0.1);
  EXPECT_FALSE(item->Owner().ActiveSelf());

  ExpectNoErrors();
  EXPECT_TRUE(Logged(engine::LogType::Warning).empty());

  // The world's end takes the item with the tower: nothing is handed back to
  // a pool that is going too.
  Stack()->Append(cake->Spawn());
  // Puts the second item in mid-flight before the world ends. The warning log was empty just
  // above, so an entry found after the reset comes from the teardown.
  World().Frame(0.1);
  world_.reset();
  EXPECT_TRUE(Logged(engine::LogType::Warning).empty());
  RestartWorld();
}

// Later flights reuse the records of landed ones: each still takes its full
// flight and lands once, on top of the ones before.
TEST_F(CommonTest, FlightsAfterLandingsTakeTheirFullTimeAndLandOnce) {
  auto* cake = Goods("Cake");
  ModelCustomerStack* stack = Stack();
  for (int wave = 1; wave <= 3; ++wave) {
    SCOPED_TRACE(wave);
    stack->Append(cake->Spawn());
    // Each wave is checked on both sides of its landing: 0.25 s after the append the count is
    // still wave - 1, at 0.45 s it is wave. A reused record that kept its old elapsed time would
    // land before the first mark.
    World().Frames(5, 0.05);
    EXPECT_EQ(stack->Items.size(), static_cast<std::size_t>(wave - 1));
    World().Frames(4, 0.05);
    EXPECT_EQ(stack->Items.size(), static_cast<std::size_t>(wave));
    EXPECT_EQ(stack->Flights(), 0);
  }
  stack->Append(cake->Spawn());  // landing and appending in the same frame as the one before
  stack->Append(cake->Spawn());
  World().Frames(9, 0.05);
  EXPECT_EQ(stack->Items.size(), 5u);
}

// A settled tower skips its layout; each change below must still bring every
// item onto its place over the anchor, as a fresh layout puts it.
TEST_F(CommonTest, SettledTowerFollowsWhatMovesItsPlaces) {
  auto* cake = Goods("Cake", 1);
  struct Case {
    const char* name;
    double pause;  // frames of no time right after the change
    void (*apply)(ModelCustomerStack& stack, engine::World& world);
  };
  const Case cases[] = {
      {"anchor moved and turned", 0,
       [](ModelCustomerStack& s, engine::World&) {
         s.anchor->SetPositionAndRotation({3, 1, -2}, engine::Rotations::LookRotation({1, 0, 0}, {0, 1, 0}));
       }},
      {"anchor moved during a pause", 5,
       [](ModelCustomerStack& s, engine::World&) { s.anchor->SetPosition({-4, 0, 1}); }},
      {"item pushed away", 0,
       [](ModelCustomerStack& s, engine::World&) { s.Items[1]->Tf().SetPosition({9, 9, 9}); }},
      {"item grown", 0, [](ModelCustomerStack& s, engine::World&) { s.Items[0]->height = 1.5f; }},
      {"item destroyed", 0,
       [](ModelCustomerStack& s, engine::World& w) { w.Destroy(&s.Items[1]->Owner()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelCustomerStack* stack = Stack();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(stack->Append(cake->Spawn()));
    // Six seconds let the three items land and settle first, so the change below meets a tower
    // that has stopped laying itself out.
    World().Frames(120, 0.05);
    ASSERT_EQ(stack->Items.size(), 3u);
    c.apply(*stack, World());
    // In frames of no time the items cannot glide to their places. A tower that took the new
    // anchor pose as handled here would leave them behind once time runs again.
    if (c.pause > 0) World().Frames(static_cast<int>(c.pause), 0.0);
    World().Frames(200, 0.05);
    const engine::Transform& a = *stack->anchor;
    // Rebuilds the expected places from the bottom up, adding heights on the way. With the first
    // item grown to 1.5 and the others 0.5 high, the second belongs at 1.5 and the third at 2.
    float h = 0.f;
    for (const auto& item : stack->Items) {
      const World::Stacking::ModelStackable* it = item.TryGet();
      // A destroyed item adds no height, so the one above it must come down by one place: the
      // third item is expected at 0.5, not 1.
      if (it == nullptr) continue;
      const Vector3 want = a.Position() + a.Up() * h;
      EXPECT_LT(glm::length(it->Tf().Position() - want), 1e-3f) << h;
      // A quaternion and its negative are the same rotation, so the sign of the dot product is
      // dropped.
      EXPECT_GT(std::abs(glm::dot(it->Tf().Rotation(), a.Rotation())), 0.9999f) << h;
      h += it->height;
    }
  }
}

// Each ask in turn, against a fresh rotation: the cache hands back the one made
// for the same direction only.
TEST(LookRotationCacheTest, EachDirectionGetsItsOwnRotation) {
  Customers::Common::LookRotationCache cache;
  // The list repeats a pair, changes just the look or just the up, and later returns to an earlier
  // direction. The last two differ only in the sign of a zero, which == treats as equal though the
  // resulting bits may differ.
  const std::pair<Vector3, Vector3> asks[] = {
      {{0, 0, 1}, {0, 1, 0}},  {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}},
      {{-1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}}, {{0.f, 0, -1}, {0, 1, 0}}, {{-0.f, 0, -1}, {0, 1, 0}},
  };
  for (const auto& [look, up] : asks) {
    const engine::Quaternion fresh = engine::Rotations::LookRotation(look, up);
    const engine::Quaternion got = cache.For(look, up);
    // Bits are compared rather than values, so a cached answer with 0 where a fresh one has -0
    // fails too.
    EXPECT_EQ(std::memcmp(&got, &fresh, sizeof got), 0) << look.x << " " << look.z << " up " << up.z;
  }
}

TEST_F(CommonTest, TowerRefusesItemsBeyondItsPositions) {
  auto* cake = Goods("Cake");
  ModelCustomerStack* stack = Stack();
  // No frame runs between these appends, so items still in flight must already take up positions;
  // otherwise the extra one would get in.
  for (int i = 0; i < ModelCustomerStack::kPositions; ++i) ASSERT_TRUE(stack->Append(cake->Spawn()));
  auto* extra = cake->Spawn();
  EXPECT_FALSE(stack->Append(extra));
  EXPECT_FALSE(extra->Owner().ActiveSelf());
  EXPECT_EQ(Logged(engine::LogType::Warning).size(), 1u);
  World().Frames(10, 0.05);
  EXPECT_EQ(stack->Items.size(), static_cast<std::size_t>(ModelCustomerStack::kPositions));
}

TEST_F(CommonTest, ServiceCompletesOnlyPastItsCooldownAndOnlyWithACashier) {
  struct Case {
    const char* name;
    float cooldown;
    int cashierLevel;
    float serviceTime;
    bool done;
    float sellCooldown;
    bool working;
  };
  // SellCooldown is service time over cooldown and is not capped: 2.5 / 2 = 1.25. With a positive
  // cooldown the service ends strictly past it, so 2 of 2 is not done. A cooldown of 0 or less
  // reads as a full 1 instead of a ratio, and is done at once.
  const Case cases[] = {
      {"no cashier", 2.f, 0, 5.f, false, 0.f, false},
      {"half way", 2.f, 1, 1.f, false, 0.5f, true},
      {"exactly the cooldown", 2.f, 1, 2.f, false, 1.f, true},
      {"past it", 2.f, 1, 2.5f, true, 1.25f, true},
      {"cooldown 0", 0.f, 1, 0.f, true, 1.f, true},
      {"negative cooldown", -1.f, 1, 0.5f, true, 1.f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelCashbox* box = Cashbox(c.cooldown, c.cashierLevel);
    World().Frame();
    EXPECT_EQ(box->RunService(c.serviceTime), c.done);
    EXPECT_FLOAT_EQ(box->SellCooldown.Value(), c.sellCooldown);
    EXPECT_EQ(box->IsWorking.Value(), c.working);
    World().DestroyNow(&box->Owner());
  }
}

TEST_F(CommonTest, OnlyTheHeadLeavesTheQueueAndPlacesLieOneUnitApart) {
  ModelCashbox* box = Cashbox(1.f);
  auto* a = MakeWalker("A");
  auto* b = MakeWalker("B");
  auto* stranger = MakeWalker("Stranger");
  box->Enqueue(*a);
  box->Enqueue(*b);
  EXPECT_NEAR(box->GetQueueMemberValues(*b).position.x, 1.f, 1e-4f);
  EXPECT_NEAR(box->GetQueueMemberValues(*b).look.x, -1.f, 1e-4f);
  EXPECT_EQ(box->GetQueueMemberValues(*stranger).position, Vector3(0, 0, 0));  // index -1 clamps to the start
  World().Frame();
  // Half of the cooldown of 1 is served, which leaves IsWorking set and SellCooldown at 0.5; the
  // refused Dequeue calls below must keep both.
  box->RunService(0.5f);

  EXPECT_TRUE(box->CanService(*stranger));
  EXPECT_FALSE(box->Dequeue(*stranger));  // not queued: nothing changes
  EXPECT_FALSE(box->Dequeue(*b));         // not the head
  EXPECT_TRUE(box->IsWorking.Value());
  EXPECT_FLOAT_EQ(box->SellCooldown.Value(), 0.5f);
  // Taking out the head ends its service: the progress drops to 0, so B, now at index 0, does not
  // inherit the half already served.
  EXPECT_TRUE(box->Dequeue(*a));
  EXPECT_FALSE(box->IsWorking.Value());
  EXPECT_EQ(box->SellCooldown.Value(), 0.f);
  EXPECT_EQ(box->IndexOf(*b), 0);
  EXPECT_TRUE(box->HasQueue.Value());
}

TEST_F(CommonTest, ZeroLengthQueueSplinePutsEveryPlaceAtItsStart) {
  ModelCashbox* box = Cashbox(1.f, 1, 0.f);
  auto* a = MakeWalker("A");
  auto* b = MakeWalker("B");
  box->Enqueue(*a);
  box->Enqueue(*b);
  const Vector3 p = box->GetQueueMemberValues(*b).position;
  // Dividing a place's distance by the length of this curve would mean dividing by 0. A NaN from
  // that is caught here by name, before the two places are compared.
  EXPECT_FALSE(std::isnan(p.x));
  EXPECT_EQ(p, box->GetQueueMemberValues(*a).position);
}

// The remembered places follow every change that moves the curve: each row
// changes one thing after the places were read, and every place must then
// read as a fresh evaluation does.
TEST_F(CommonTest, CashierSleepsAfterItsActiveTimeAndAVisitorWakesIt) {
  ModelCashbox* box = Cashbox(1.f);
  int awake = 0;
  box->CashierAwake.AddListener(Core::MVVM::Listener<>(box, [&] { ++awake; }));
  World().Frame();
  EXPECT_TRUE(box->CashierActive.Value());
  // 84 frames of 0.25 s make 21 s, just past the 20 s of active time. The cashier node is still at
  // level 1, so HasCashier turns false because of the sleep alone.
  World().Frames(21 * 4, 0.25);
  EXPECT_FALSE(box->CashierActive.Value());
  EXPECT_FALSE(box->HasCashier());

  Visitor* vm = nullptr;
  auto* invoker = VisitorInvoker(&vm);
  int hits = 0;
  vm->Hit.AddListener(Core::MVVM::Listener<>(vm, [&] { ++hits; }));
  const double before = box->CashierSleepTime();
  box->ChannelTriggerCashier.Emit(SignalTrigger({}, invoker, TriggerState::Exit));
  EXPECT_EQ(box->CashierSleepTime(), before);  // leaving changes nothing
  box->ChannelTriggerCashier.Emit(SignalTrigger({}, invoker, TriggerState::Enter));
  // The wake-up is read after a frame; counts of exactly 1 show that the Exit signal before raised
  // neither CashierAwake nor Hit.
  World().Frame();
  EXPECT_TRUE(box->CashierActive.Value());
  EXPECT_EQ(awake, 1);
  EXPECT_EQ(hits, 1);
}

TEST_F(CommonTest, ThePlayerInTheServeAreaCountsAsACashier) {
  ModelCashbox* box = Cashbox(1.f, 0);
  int checkouts = 0;
  box->PlayerCheckout.AddListener(Core::MVVM::Listener<>(box, [&] { ++checkouts; }));
  Visitor* vm = nullptr;
  auto* invoker = VisitorInvoker(&vm);
  World().Frame();
  EXPECT_FALSE(box->HasCashier());
  box->ChannelTriggerServe.Emit(SignalTrigger({}, invoker, TriggerState::Enter));
  EXPECT_TRUE(vm->Serving.Value());
  EXPECT_TRUE(box->RunService(1.5f));
  EXPECT_EQ(checkouts, 1);
  box->ChannelTriggerServe.Emit(SignalTrigger({}, invoker, TriggerState::Exit));
  EXPECT_FALSE(vm->Serving.Value());
  EXPECT_FALSE(box->HasCashier());
}

TEST_F(CommonTest, CollectPointPlacesByStepLooksUnscaledAndPopsOnlyBakeableGoods) {
  auto* cake = Goods("Cake");
  auto* pile = Pile("Shelf", cake);
  auto* spline = Line("Queue", 10.f);
  auto* point = &World().CreateObject("Point")->AddComponent<CustomerCollectPoint>([&](CustomerCollectPoint& p) {
    p.batch = pile;
    p.queueSpline = spline;
    p.step = 2.f;
  });
  std::vector<Walker*> w = {MakeWalker("A", {0.2f, 0, 0}), MakeWalker("B"), MakeWalker("C")};
  for (Walker* x : w) point->Enqueue(*x);
  // The third walker has index 2, and 2 x a step of 2 puts it at x = 4. The look direction keeps
  // length 1 and is not stretched by the step.
  EXPECT_NEAR(point->GetQueuePoint(*w[2]).x, 4.f, 1e-4f);
  EXPECT_NEAR(point->GetLookDirection(*w[2]).x, -1.f, 1e-4f);
  EXPECT_FALSE(point->CanService(*w[0]));  // empty pile
  pile->Push(cake->Spawn(), false);
  EXPECT_TRUE(point->CanService(*w[0]));
  EXPECT_FALSE(point->CanService(*w[1]));
  EXPECT_EQ(point->Product(), cake);
  World::Stacking::ModelStackableUpgradeable* item = nullptr;
  EXPECT_TRUE(point->TryPop(item));

  auto* plain = Goods("Plain", 0, 0, true);
  auto* plainPile = Pile("PlainShelf", plain);
  plainPile->Push(plain->Spawn(), false);
  point->batch = plainPile;
  // These items are plain ModelStackable, which Pop does not hand out. The pile keeps its item,
  // and asking twice logs the error once, so a customer that keeps asking does not flood the log.
  EXPECT_EQ(point->Pop(), nullptr);
  EXPECT_EQ(point->Pop(), nullptr);
  EXPECT_EQ(plainPile->Amount.Value(), 1);  // nothing taken out and dropped
  EXPECT_EQ(Logged(engine::LogType::Error).size(), 1u);
}

TEST_F(CommonTest, UnlockedVariantsStayUnlockedForTheProcess) {
  OrderVariantUnlocker::ResetForTests();
  auto* cake = Goods("Cake");
  auto* level = &World().CreateObject("Level")->AddComponent<Level>();
  World().CreateObject("Unlocker", &level->Owner())->AddComponent<OrderVariantUnlocker>([&](OrderVariantUnlocker& u) {
    u.property = "Count";
    u.definition = cake;
  });
  EXPECT_FALSE(OrderVariantUnlocker::Unlocked(cake));
  level->Count.SetValue(2);
  EXPECT_TRUE(OrderVariantUnlocker::Unlocked(cake));
  level->Count.SetValue(0);
  EXPECT_TRUE(OrderVariantUnlocker::Unlocked(cake));

  RestartWorld();
  // The old definition went with its world, so this is a new object that shares just the name and
  // guid. That it reads as unlocked shows the record does not hang on the old object.
  auto* again = Goods("Cake");
  EXPECT_TRUE(OrderVariantUnlocker::Unlocked(again));
  // Clears the process-wide record so that tests run later in this process start with Cake locked.
  OrderVariantUnlocker::ResetForTests();
}

}  // namespace
