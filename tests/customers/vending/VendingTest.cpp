/*
 * Runs vending machines in a simulated world: customers go straight to a machine's queue, the one
 * at the head receives items while someone serves, and the sale then needs the machine awake.
 * Build makes a complete venue for a family tag and returns its parts, so the same code covers
 * both families, even in one world. Some tests let the spawner bring the customers; others shut it
 * with an unbought node, take customers from the pool and Init them in queue order. The fixture
 * caches pointers to world objects, which go stale on a restart and have to be reset before they
 * are used again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pooling/PoolingExt.h"
#include "customers/vending/Vending.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "tests/customers/common/CustomersFixture.h"
#include "world/triggers/SignalTrigger.h"
#include "world/triggers/TriggerInvoker.h"

namespace vending_test {

// Plays the player's side of the animations. The machine is given the strings "Serving" and "Hit"
// and reaches these members by the names exposed here, so renaming one means changing the matching
// string in Build.
class Visitor : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(Visitor, Core::MVVM::AViewModel)

 public:
  Core::MVVM::ObservableData<bool> Serving{false};
  Core::MVVM::ObservableCommand<> Hit;
  Visitor() { BRIO_EXPOSE(Serving, Hit); }
};

}  // namespace vending_test

namespace {

using namespace Modules::Customers;  // NOLINT: both families are under test
using engine::Vector3;
using vending_test::Visitor;
using World::Triggers::SignalTrigger;
using World::Triggers::TriggerState;

struct MachineOptions {
  int operatorLevel = 1;
  bool sleepAllowed = false;
  float activeTime = 20.f;
  float cooldown = 0.5f;
  int maxAmount = 1;
  // The upper bound is exclusive, so this is an order of exactly 3.
  Core::Utils::IntRange demand{3, 4};
  float spawnCooldown = 1000.f;
  int open = 1;
  bool waitSleep = false;
};

// The parts of one built venue. The world owns the objects, so a Venue must not be used after
// RestartWorld.
template <class Tag>
struct Venue {
  VendingFamily::CashboxVending<Tag>* machine = nullptr;
  VendingFamily::SpawnerVending<Tag>* spawner = nullptr;
  World::Looting::ModelLootableBatch* money = nullptr;
  Core::Progression::ProgressionNode* operatorNode = nullptr;
  Core::Progression::ProgressionNode* open = nullptr;

  // Returns a copy, so a caller's list does not shift while customers come and go. The set belongs
  // to the family and not to the venue: two venues with the same tag would see each other's
  // customers here.
  std::vector<VendingFamily::CustomerVending<Tag>*> Live() const {
    const auto& items = VendingFamily::CustomerVending<Tag>::Set().Items();
    return {items.begin(), items.end()};
  }
};

class VendingTest : public customers_test::CustomersTest {
 protected:
  static constexpr double kDt = 0.1;

  // A machine whose queue runs along +x from `origin`, with its spawn point 8
  // units behind it.
  template <class Tag>
  Venue<Tag> Build(const std::string& name, const MachineOptions& o = {}, Vector3 origin = {0, 0, 0}) {
    // Venues in one world share the soda. It is worth 9 while the machine charges 5 per item, so a
    // bill made from the value of the goods would show: 3 x 9 = 27 against 3 x 5 = 15.
    if (soda == nullptr) soda = Goods("Soda", 0, 9);
    Venue<Tag> v;
    v.money = Money(name + "Money", origin + Vector3(0, 0, -3));
    v.operatorNode = Node(name + "operator", o.operatorLevel);
    auto* upgrade = Node(name + "upgrade", 0);
    auto* spline = Line(name + "Queue", 10.f, origin);
    auto* out = World().CreateObject(name + "Out");
    out->Tf().SetPosition(origin + Vector3(0, 1, -1));
    v.machine = &World().CreateObject(name)->AddComponent<VendingFamily::CashboxVending<Tag>>([&](auto& m) {
      m.product = soda;
      m.productSpawnPoint = &out->Tf();
      m.batchLootable = v.money;
      m.nodeCashier = v.operatorNode;
      m.cashierSleepAllowed.node = v.operatorNode;
      // The operator levels used in these tests, 0 and 1, both lie within 0 to 100, so the third
      // value alone turns sleep on or off.
      m.cashierSleepAllowed.range = {0, 100, !o.sleepAllowed};
      m.nodeCashierUpgrade.node = upgrade;
      // The upgrade node stays at level 0, which selects this single entry; its value is the sale
      // time the tests vary.
      m.nodeCashierUpgrade.levels = {Customers::Common::CashboxLevel{o.cooldown}};
      m.queueSpline = spline;
      // Equal bounds leave nothing to chance in how long the operator stays awake; 0 puts it to
      // sleep at once where sleep is allowed.
      m.cashierActiveTime = {o.activeTime, o.activeTime};
      m.hitAnimation = "Hit";
      m.activatorAnimation = "Serving";
      m.waitSleep = o.waitSleep;
    });
    auto* p = World().CreateObject(name + "Spawn");
    p->Tf().SetPosition(origin + Vector3(8, 0, -8));
    p->AddComponent<VendingFamily::SpawnPointVending<Tag>>();
    auto* t = World().CreateTemplate(name + "Customer");
    t->AddComponent<engine::NavAgent>([](engine::NavAgent& a) {
      a.SetSpeed(6.f);
      // The nap test measures against this distance: a customer counts as arrived within 0.5 units
      // of its place.
      a.SetStoppingDistance(0.5f);
    });
    auto* tower = &t->AddComponent<Customers::Common::ModelCustomerStack>(
        [&](Customers::Common::ModelCustomerStack& s) { s.anchor = &t->Tf(); });
    auto* prototype = &t->AddComponent<VendingFamily::CustomerVending<Tag>>([&](auto& c) { c.stack = tower; });
    v.open = Node(name + "open", o.open);
    // The cap and the demand both read this node, and at level 0 each takes the single entry of
    // its own list.
    auto* capNode = Node(name + "cap", 0);
    v.spawner = &World().CreateObject(name + "Spawner")->AddComponent<VendingFamily::SpawnerVending<Tag>>([&](auto& s) {
      s.maxAmount.node = capNode;
      s.maxAmount.levels = {o.maxAmount};
      s.demand.node = capNode;
      s.demand.levels = {o.demand};
      s.timer.minCooldown = o.spawnCooldown;
      s.timer.noiseSpread = 0.f;
      s.template_ = prototype;
      // At level 0 this node keeps the spawner idle, which the tests use when they place customers
      // by hand.
      s.spawnAfterBuy = v.open;
    });
    return v;
  }

  // Creates the player on first use and returns the same one afterwards. It also fills visitor,
  // which stays null until this has run once.
  World::Triggers::TriggerInvoker* Player() {
    if (player_ == nullptr) {
      auto* o = World().CreateObject("Player");
      visitor = &o->AddComponent<Visitor>();
      player_ = &o->AddComponent<World::Triggers::TriggerInvoker>();
    }
    return player_;
  }
  template <class Tag>
  void Serve(Venue<Tag>& v, TriggerState state) {
    // Sends the signal straight to the machine's channel, so no test has to move the player or
    // rely on collisions.
    v.machine->ChannelTriggerServe.Emit(SignalTrigger({}, Player(), state));
  }

  bool Until(const std::function<bool()>& pred, double seconds) {
    // The extra frame makes up for the truncation to int, so the wait is not shorter than asked: 2
    // seconds become 21 frames of 0.1.
    return World().RunUntil(pred, static_cast<int>(seconds / kDt) + 1, kDt);
  }
  template <class C>
  static std::string StateOf(C* c) {
    return c->Fsm.State().Name();
  }

  Customers::Common::GoodsDefinition* soda = nullptr;
  World::Triggers::TriggerInvoker* player_ = nullptr;
  Visitor* visitor = nullptr;
};

TEST_F(VendingTest, ACustomerQueuesTakesItsItemsPaysTheFixedPriceAndReturnsToThePool) {
  auto v = Build<Vending::Family>("Machine");
  ExpectNoErrors();
  World().Frame(kDt);
  ASSERT_EQ(v.spawner->Spawned(), 1);
  auto* c = v.Live().at(0);
  EXPECT_EQ(StateOf(c), "Checkout");
  EXPECT_EQ(c->OrderAmount, 3);
  EXPECT_EQ(c->OrderLabel.Value(), "3");
  EXPECT_EQ(v.machine->IndexOf(*c), 0);
  ASSERT_TRUE(Until([&] { return c->OrderAmount == 0; }, 10));
  EXPECT_EQ(c->CartAmount.Value(), 3);
  EXPECT_EQ(c->CheckSum, 15);  // 3 x itemCost, whatever the soda is worth
  EXPECT_FALSE(c->OrderVisible.Value());
  // The purchase shows one frame after the last item; OrderAmount reaching 0 does not set IsBuying
  // by itself.
  World().Frame(kDt);
  EXPECT_TRUE(c->IsBuying.Value());
  ASSERT_TRUE(Until([&] { return StateOf(c) == "Exit"; }, 2));
  EXPECT_FALSE(c->IsBuying.Value());
  EXPECT_EQ(v.money->Amount.Value(), 15);
  EXPECT_EQ(v.machine->IndexOf(*c), -1);
  EXPECT_FALSE(v.machine->HasQueue.Value());
  ASSERT_TRUE(Until([&] { return !c->Owner().ActiveSelf(); }, 10));
  EXPECT_TRUE(c->stack->IsEmpty());
  ExpectNoErrors();
}

TEST_F(VendingTest, ItemsComeWhileSomeoneServesAndTheSaleNeedsTheMachineAwake) {
  struct Case {
    const char* name;
    int operatorLevel;
    bool sleepAllowed;
    bool player;
    float cooldown;
    bool items;
    bool sold;
  };
  // Items need an awake operator or a serving player. The player can stand in for a missing
  // operator up to the payment, but serving does not wake a sleeping one: that customer gets its
  // items and no sale.
  const Case cases[] = {
      {"awake operator", 1, false, false, 0.5f, true, true},
      {"awake operator, sale time 0", 1, false, false, 0.f, true, true},
      {"nobody", 0, false, false, 0.5f, false, false},
      {"player, no operator", 0, false, true, 0.5f, true, true},
      {"player, sleeping machine", 1, true, true, 0.5f, true, false},
      {"sleeping machine alone", 1, true, false, 0.5f, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RestartWorld();
    // These pointers refer to objects of the world just torn down. Build and Player create a new
    // object only where they find null, so a leftover would be used again.
    coins_ = nullptr;
    soda = nullptr;
    player_ = nullptr;
    auto v = Build<Vending::Family>(
        "Machine", {.operatorLevel = k.operatorLevel, .sleepAllowed = k.sleepAllowed, .activeTime = 0.f,
                    .cooldown = k.cooldown});
    World().Frame(kDt);
    if (k.player) {
      Serve(v, TriggerState::Enter);
      EXPECT_TRUE(visitor->Serving.Value());
    }
    auto* c = v.Live().at(0);
    // Both waits may time out, since some cases expect no items or no sale; the comparisons after
    // them decide.
    Until([&] { return c->OrderAmount == 0; }, 6);
    EXPECT_EQ(c->OrderAmount == 0, k.items);
    Until([&] { return StateOf(c) == "Exit"; }, 3);
    EXPECT_EQ(StateOf(c) == "Exit", k.sold);
    EXPECT_EQ(v.money->Amount.Value(), k.sold ? 15 : 0);
    // Rage means holding the items without being able to pay, so a customer that received nothing
    // does not rage.
    EXPECT_EQ(c->IsRaging.Value(), k.items && !k.sold);
  }
}

TEST_F(VendingTest, ARagingCustomerIsSoldToAtOnceWhenAVisitorWakesTheMachine) {
  auto v = Build<Vending::Family>("Machine", {.sleepAllowed = true, .activeTime = 0.f});
  World().Frame(kDt);
  // Also creates the visitor, which the listener below needs.
  Serve(v, TriggerState::Enter);
  auto* c = v.Live().at(0);
  ASSERT_TRUE(Until([&] { return c->OrderAmount == 0; }, 6));
  World().Frames(10, kDt);  // a second waited: more than the sale time
  EXPECT_TRUE(c->IsRaging.Value());
  EXPECT_FALSE(v.machine->CashierActive.Value());
  int hits = 0;
  visitor->Hit.AddListener([&] { ++hits; });
  int awake = 0;
  v.machine->CashierAwake.AddListener([&] { ++awake; });
  v.machine->activatorAnimation.clear();
  // The active time was 0 to have the machine asleep; the wake-up now gets a span of 20 seconds in
  // which to sell.
  v.machine->cashierActiveTime = {20.f, 20.f};
  // Serving and waking use separate channels: the earlier signal on the serve channel left the
  // machine asleep, this one wakes it.
  v.machine->ChannelTriggerCashier.Emit(SignalTrigger({}, Player(), TriggerState::Enter));
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(awake, 1);
  // One frame is enough because the second spent waiting already covers the sale time of 0.5
  // seconds. If that time started over on waking, the customer would need about five more frames.
  World().Frame(kDt);
  EXPECT_FALSE(c->IsRaging.Value());
  EXPECT_EQ(StateOf(c), "Exit");
  EXPECT_EQ(v.money->Amount.Value(), 15);
}

TEST_F(VendingTest, BothFamiliesRunSideBySideWithoutSeeingEachOther) {
  // Different demands make a mix-up visible in the money: 2 x 5 = 10 for this machine and 3 x 5 =
  // 15 for the other.
  auto a = Build<Vending::Family>("Machine", {.demand = {2, 3}}, {0, 0, 0});
  auto b = Build<VendingAlt::Family>("MachineAlt", {.demand = {3, 4}}, {0, 0, 20});
  // Containers and spawn point lists are kept per family, so each lookup has to find its own
  // machine and a single point although both venues share the world.
  EXPECT_EQ(Vending::ModelCashboxVending::Container().Resolve(), a.machine);
  EXPECT_EQ(VendingAlt::ModelCashboxVendingAlt::Container().Resolve(), b.machine);
  EXPECT_EQ(Vending::ServiceCustomerVendingSpawner::SpawnPoints().Count(), 1);
  EXPECT_EQ(VendingAlt::ServiceCustomerVendingAltSpawner::SpawnPoints().Count(), 1);
  EXPECT_NE(a.machine->TypeName(), b.machine->TypeName());
  World().Frame(kDt);
  ASSERT_EQ(a.Live().size(), 1u);
  ASSERT_EQ(b.Live().size(), 1u);
  EXPECT_EQ(a.machine->CustomerQueue().size(), 1u);
  EXPECT_EQ(b.machine->CustomerQueue().size(), 1u);
  // Taken while both customers are live; the pointers still serve after they have gone back to the
  // pool.
  auto* ca = a.Live()[0];
  auto* cb = b.Live()[0];
  ASSERT_TRUE(Until([&] { return !ca->Owner().ActiveSelf() && !cb->Owner().ActiveSelf(); }, 20));
  EXPECT_EQ(a.money->Amount.Value(), 10);
  EXPECT_EQ(b.money->Amount.Value(), 15);
  ExpectNoErrors();
}

TEST_F(VendingTest, AtTheCapTheNextCustomerComesOneFullCooldownAfterTheLastLeft) {
  auto v = Build<Vending::Family>("Machine", {.spawnCooldown = 2.f});
  World().Frame(kDt);
  auto* c = v.Live().at(0);
  ASSERT_TRUE(Until([&] { return !c->Owner().ActiveSelf(); }, 20));
  EXPECT_EQ(v.spawner->Spawned(), 1);
  // 18 frames are 1.8 of the 2 seconds. A cooldown that had run while the customer was still
  // around would have brought the next one by now.
  World().Frames(18, kDt);
  EXPECT_EQ(v.spawner->Spawned(), 1);
  ASSERT_TRUE(Until([&] { return v.spawner->Spawned() == 2; }, 0.5));

  RestartWorld();
  coins_ = nullptr;
  soda = nullptr;
  // With a cooldown of 0 the timer cannot be what holds the spawner back, which leaves the
  // unbought node.
  auto closed = Build<Vending::Family>("Machine", {.spawnCooldown = 0.f, .open = 0});
  World().Frames(5, kDt);
  EXPECT_EQ(closed.spawner->Spawned(), 0);
}

// Members behind the head nap once their tick changes nothing; every change
// their tick reads wakes them, and they then stand where a fresh tick puts them.
TEST_F(VendingTest, QueueMembersBehindTheHeadNapUntilSomethingTheyReadChanges) {
  using Customer = Vending::ModelCustomerVending;
  // Each change receives the venue and the three customers in queue order, head first, and alters
  // one thing that a napping member has to notice.
  struct Case {
    const char* what;
    std::function<void(Venue<Vending::Family>&, std::vector<Customer*>&)> change;
  };
  const Case cases[] = {
      {"nothing", [](auto&, auto&) {}},
      {"the one ahead leaves", [](auto& v, auto& q) { v.machine->Dequeue(*q[1]); }},
      {"the head moves up", [](auto&, auto& q) { q[0]->QueueOffset = 0.f; }},
      {"pushed off its place",
       [](auto&, auto& q) { q[2]->Tf().SetPosition(q[2]->Tf().Position() + Vector3(0, 0, 3)); }},
      {"the queue moves",
       [](auto& v, auto&) { v.machine->queueSpline->Owner().Tf().SetPosition({0, 0, 2}); }},
      {"the walkable area shrinks", [](auto&, auto&) { engine::Navigation::AddWalkableRect({-20, -20}, {20, -0.5f}); }},
      {"its place is held", [](auto&, auto& q) {
         // The hold has to come before the head moves: q[2] must then keep its old offset while
         // q[1] follows the head.
         q[2]->IsBlocking.SetValue(true);
         q[0]->QueueOffset = 0.f;
       }},
  };
  bool first = true;
  for (const Case& k : cases) {
    if (!first) RestartWorld();
    first = false;
    soda = nullptr;
    player_ = nullptr;
    // Without an operator nobody is served, so the head stays in place, and the unbought node
    // keeps the spawner from adding a fourth customer.
    auto v = Build<Vending::Family>("Machine", {.operatorLevel = 0, .open = 0});
    auto* prototype = v.spawner->template_.Get();
    const engine::Transform& spawn = Vending::ServiceCustomerVendingSpawner::SpawnPoints().Items().front()->Tf();
    std::vector<Customer*> q;
    for (int i = 0; i < 3; ++i) {
      auto* c = Core::Pooling::PoolingExt::SpawnPoolable(prototype);
      // Init joins the queue, so the order of these calls decides who stands at the head.
      c->Init(prototype, spawn, 3);
      q.push_back(c);
    }
    ASSERT_TRUE(Until([&] { return q[1]->Asleep() && q[2]->Asleep(); }, 20)) << k.what;
    EXPECT_FALSE(q[0]->Asleep()) << k.what;  // the head keeps ticking
    const float before = q[2]->QueueOffset;
    k.change(v, q);
    // Gives the members time to wake. Without these frames the wait below could end at once on a
    // nap from before the change.
    World().Frames(3, kDt);
    ASSERT_TRUE(Until([&] { return q[2]->Asleep(); }, 60)) << k.what;
    // Read again after the change: once q[1] has left, the queue holds two customers and q[2]
    // stands at index 1.
    const auto& queue = v.machine->CustomerQueue();
    for (std::size_t i = 1; i < queue.size(); ++i) {
      Customer* c = queue[i];
      EXPECT_TRUE(c->Asleep()) << k.what << " " << i;
      // A place is exactly one unit behind the one ahead, unless the customer blocks, in which
      // case it keeps the offset it had before the change.
      EXPECT_EQ(c->QueueOffset, c->IsBlocking.Value() ? before : queue[i - 1]->QueueOffset + 1.f) << k.what << " " << i;
      const Vector3 place = v.machine->EvaluateQueue(c->QueueOffset).position;
      const engine::NavAgent& agent = c->Agent();
      // The clamp matters where the area shrinks: the queue runs along z = 0, the walkable
      // rectangle ends at z = -0.5, so the customer heads for the nearest walkable point instead
      // of its place.
      EXPECT_EQ(agent.Destination(), engine::Navigation::ClampToArea(place)) << k.what << " " << i;
      EXPECT_LE(glm::length(c->Tf().Position() - agent.Destination()), agent.StoppingDistance() + 1e-3f)
          << k.what << " " << i;
    }
  }
}

TEST_F(VendingTest, TheBlockingCustomerKeepsItsSpotAndTheFlagEndsWithItsVisit) {
  auto v = Build<Vending::Family>("Machine", {.operatorLevel = 0, .open = 0, .waitSleep = true});
  auto* prototype = v.spawner->template_.Get();
  const engine::Transform& spawn = Vending::ServiceCustomerVendingSpawner::SpawnPoints().Items().front()->Tf();
  std::vector<Vending::ModelCustomerVending*> q;
  for (int i = 0; i < 3; ++i) {
    auto* c = Core::Pooling::PoolingExt::SpawnPoolable(prototype);
    c->Init(prototype, spawn, 3);
    q.push_back(c);
  }
  World().Frames(6, kDt);
  EXPECT_FALSE(q[2]->IsBlocking.Value());
  // The wait for a blocker runs on real time, so the clock is moved by 31 seconds without
  // simulating frames for them.
  World().AdvanceReal(31.0);
  World().Frame(kDt);
  EXPECT_TRUE(q[2]->IsBlocking.Value());  // index 2 to 4, clamped to the last
  // The flag is used up by choosing a blocker, so one request yields one blocking customer.
  EXPECT_FALSE(v.machine->waitSleep);
  const float kept = q[2]->QueueOffset;
  v.machine->Dequeue(*q[1]);
  World().Frames(6, kDt);
  EXPECT_FLOAT_EQ(q[2]->QueueOffset, kept);  // not closed up behind the head
  // Leaves the queue before going back to the pool, so the machine does not keep a pooled customer
  // in line.
  v.machine->Dequeue(*q[2]);
  q[2]->Unload();
  auto* again = Core::Pooling::PoolingExt::SpawnPoolable(prototype);
  // The pool must hand back the same object; a fresh one would have the flag unset anyway and
  // prove nothing.
  ASSERT_EQ(again, q[2]);
  again->Init(prototype, spawn, 3);
  EXPECT_FALSE(again->IsBlocking.Value());
  ASSERT_TRUE(v.machine->Dequeue(*again));
  EXPECT_FALSE(v.machine->Dequeue(*again));  // no longer queued: nothing changes
}

}  // namespace
