/*
 * Plays the cafe through whole customer visits and through single rules of the cashbox, queue,
 * seats and spawner. Each test calls Build with the few options it needs, steps frames and checks
 * the models' state. Two ways of getting customers are used: the spawner brings them, or the test
 * closes it and takes them from the pool itself, calling Init with a chosen order. The
 * parameterized suite at the end lets queue members fall asleep, disturbs one thing and checks
 * that they return to the places the queue gives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/pooling/PoolingExt.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Random.h"
#include "tests/customers/cafe/CafeFixture.h"
#include "world/triggers/SignalTrigger.h"
#include "world/triggers/TriggerInvoker.h"

namespace cafe_test {

// Has no behaviour of its own. It is put on the visitor object next to the TriggerInvoker that the
// serve signals carry.
class Player : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(Player, Core::MVVM::AViewModel)
};

}  // namespace cafe_test

namespace {

using namespace cafe_test;  // NOLINT
using World::Triggers::SignalTrigger;
using World::Triggers::TriggerState;

// Follows one customer through all its states in order, so each wait starts from the state the
// previous one reached.
TEST_F(CafeTest, OneCustomerFromSpawnThroughQueueSeatAndMealBackToThePool) {
  Build({.cakes = 3});
  ExpectNoErrors();
  World().Frame(kDt);
  ASSERT_EQ(spawner->Spawned(), 1);
  ModelCustomerCaffe* c = Live().at(0);
  EXPECT_STREQ(StateOf(c), "Checkout");
  EXPECT_EQ(c->OrderAmount, 2);  // row 0 of demandBySeats... with one seat, row 1 clamps to it
  EXPECT_EQ(c->OrderLabel.Value(), "2");
  EXPECT_EQ(cashbox->IndexOf(*c), 0);

  ASSERT_TRUE(Until([&] { return c->OrderAmount == 0; }, 10));
  EXPECT_EQ(c->CheckSum, 10);
  EXPECT_EQ(c->CartAmount.Value(), 2);
  EXPECT_FALSE(c->OrderVisible.Value());
  // Three cakes less the two ordered.
  EXPECT_EQ(goods->Amount.Value(), 1);
  // Read after the order is filled but before payment, because the happiness change is expected
  // with the payment.
  const float before = happiness->Value();

  ASSERT_TRUE(Until([&] { return std::string(StateOf(c)) == "WalkToSeat"; }, 5));
  EXPECT_EQ(money->Amount.Value(), 10);
  EXPECT_FLOAT_EQ(happiness->Value(), before + 0.1f);  // served with patience left
  EXPECT_EQ(cashbox->IndexOf(*c), -1);
  // The seat is reserved as soon as the customer sets out, not when it arrives.
  EXPECT_TRUE(seats[0]->Locked());
  EXPECT_EQ(seats[0]->Customer(), c);

  ASSERT_TRUE(Until([&] { return std::string(StateOf(c)) == "Eat"; }, 5));
  // Cakes fly to the tower and count in Items once they land, which may be after the customer has
  // sat down.
  ASSERT_TRUE(Until([&] { return c->stack->Items.size() == 2; }, 1));  // the last flight landed
  ASSERT_TRUE(Until([&] { return std::string(StateOf(c)) == "Exit"; }, 5));
  EXPECT_FALSE(c->IsSitting.Value());
  EXPECT_TRUE(c->ExitVisible.Value());
  EXPECT_TRUE(seats[0]->IsDirty.Value());
  // A dirty seat stays locked after its customer has let go of it, so nobody can be sent to it
  // before it is cleared.
  EXPECT_TRUE(seats[0]->Locked());
  EXPECT_EQ(seats[0]->Customer(), nullptr);
  EXPECT_EQ(seats[0]->tipsBatch->Amount.Value(), 4);  // 2 cakes x 2 tips

  // Leaving deactivates the pooled object and does not destroy it, which is why c can still be
  // read below.
  ASSERT_TRUE(Until([&] { return !c->Owner().ActiveSelf(); }, 10));
  EXPECT_EQ(spawner->CurrentCustomers(), 0);
  EXPECT_TRUE(c->stack->IsEmpty());
  ExpectNoErrors();
}

// With activeTime 0 the permission to sleep alone decides whether the hired cashier works. The
// player's presence must be enough on its own in both cases without a working cashier.
TEST_F(CafeTest, GoodsAreHandedOverOnlyWhileACashierIsPresent) {
  struct Case {
    const char* name;
    int cashierLevel;
    bool sleepAllowed;
    bool player;
    bool served;
  };
  const Case cases[] = {
      {"awake hired cashier", 1, false, false, true},
      {"no cashier", 0, false, false, false},
      {"no cashier, player serving", 0, false, true, true},
      {"sleeping cashier", 1, true, false, false},
      {"sleeping cashier, player serving", 1, true, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case needs its own world, or the previous cashbox, customers and seats would take part
    // in it.
    RestartWorld();
    Build({.cashierLevel = k.cashierLevel, .sleepAllowed = k.sleepAllowed, .activeTime = 0.f, .cakes = 3});
    World().Frame(kDt);
    if (k.player) {
      auto* visitor = World().CreateObject("Player");
      visitor->AddComponent<Player>();
      auto* invoker = &visitor->AddComponent<World::Triggers::TriggerInvoker>();
      // The signal goes straight to the channel, so no collider or walking visitor is needed.
      cashbox->ChannelTriggerServe.Emit(SignalTrigger({}, invoker, TriggerState::Enter));
    }
    ModelCustomerCaffe* c = Live().at(0);
    // The result is dropped on purpose: in the unserved cases this wait has to run out, and the
    // expectations below decide.
    Until([&] { return c->OrderAmount == 0; }, 6);
    EXPECT_EQ(c->OrderAmount == 0, k.served);
    // The order is 2, so a served customer leaves 1 of the 3 cakes and an unserved one leaves all
    // 3.
    EXPECT_EQ(goods->Amount.Value(), k.served ? 1 : 3);
  }
}

// Filling the order and taking the payment are separate steps, and both need someone serving. The
// test removes the player between them.
TEST_F(CafeTest, HeadThatCompletedWhileThePlayerLeftIsPaidOnceACashierIsBack) {
  Build({.cashierLevel = 0, .cakes = 2, .demand = {{1, 2}}});
  World().Frame(kDt);
  auto* visitor = World().CreateObject("Player");
  visitor->AddComponent<Player>();
  auto* invoker = &visitor->AddComponent<World::Triggers::TriggerInvoker>();
  cashbox->ChannelTriggerServe.Emit(SignalTrigger({}, invoker, TriggerState::Enter));
  ModelCustomerCaffe* c = Live().at(0);
  ASSERT_TRUE(Until([&] { return c->OrderAmount == 0; }, 6));
  // Sent before another frame runs, so the order is complete but not yet paid.
  cashbox->ChannelTriggerServe.Emit(SignalTrigger({}, invoker, TriggerState::Exit));
  // 2 seconds, four times the checkout cooldown of 0.5, so the cooldown cannot be what holds the
  // payment back.
  World().Frames(20, kDt);
  EXPECT_STREQ(StateOf(c), "Checkout");  // nobody serves: it waits
  EXPECT_EQ(money->Amount.Value(), 0);
  cashierNode->SetProgress(1);  // a hired cashier, awake
  World().Frame(kDt);
  World().Frame(kDt);
  EXPECT_STRNE(StateOf(c), "Checkout");
  // One cake at a price of 5.
  EXPECT_EQ(money->Amount.Value(), 5);
}

// QueueOffset is the place assigned on the line, not the distance walked. After 6 frames an agent
// has covered at most 3.6 units from the distant spawn point, yet the offsets are already final.
TEST_F(CafeTest, QueuePlacesFollowOneUnitApartAndABlockingCustomerKeepsItsSpot) {
  Build({.cashierLevel = 0, .seats = 0});
  const ModelCustomerCaffe* prototype = spawner->customer.Get();
  const engine::Transform& spawn = ServiceCustomerCaffeSpawner::SpawnPoints().Items().front()->Tf();
  std::vector<ModelCustomerCaffe*> q;
  // Must come before the first frame, as the spawner would otherwise add a customer of its own at
  // once.
  open->Progress.SetValue(0);  // only the customers made here
  for (int i = 0; i < 5; ++i) {
    auto* c = Core::Pooling::PoolingExt::SpawnPoolable(prototype);
    // Init, not the pool, gives the customer its order and puts it in the queue.
    c->Init(prototype, spawn, 3);
    q.push_back(c);
  }
  World().Frames(6, kDt);  // newest first: each frame one more place catches up
  EXPECT_LE(q[0]->QueueOffset, 0.1f);
  for (int i = 1; i < 5; ++i) EXPECT_FLOAT_EQ(q[i]->QueueOffset, q[0]->QueueOffset + static_cast<float>(i));

  q[2]->IsBlocking.SetValue(true);
  // With places at about 0, 1, 2, 3 and 4, the second customer moves up to 0 while the blocking
  // one stays at 2 and the next stays at 3. That leaves a gap of 2 behind the new head.
  cashbox->Dequeue(*q[0]);
  World().Frames(6, kDt);
  EXPECT_LE(q[1]->QueueOffset, 0.1f);
  // The dequeued customer's offset no longer changes, so it still serves as the reference for the
  // old places.
  EXPECT_FLOAT_EQ(q[2]->QueueOffset, q[0]->QueueOffset + 2.f);  // kept its spot
  EXPECT_FLOAT_EQ(q[3]->QueueOffset, q[2]->QueueOffset + 1.f);

  // A pooled customer comes back unblocked.
  q[2]->Unload();
  auto* again = Core::Pooling::PoolingExt::SpawnPoolable(prototype);
  // The pool must hand back the very same object, or the check below would say nothing about state
  // left from its previous use.
  ASSERT_EQ(again, q[2]);
  again->Init(prototype, spawn, 1);
  EXPECT_FALSE(again->IsBlocking.Value());
  // The three still queued hold indices 0 to 2. An entry left over from before Unload would give a
  // lower index.
  EXPECT_EQ(cashbox->IndexOf(*again), 3);  // behind the others, queued once
}

// The third to fifth places are indices 2 to 4. With four customers the last index is 3, so a draw
// of 4 has to be clamped.
TEST_F(CafeTest, WaitSleepMarksOneCustomerAtTheThirdToFifthPlaceAfterThirtySeconds) {
  Build({.cashierLevel = 0, .seats = 0});
  cashbox->waitSleep = true;
  open->Progress.SetValue(0);
  const ModelCustomerCaffe* prototype = spawner->customer.Get();
  const engine::Transform& spawn = ServiceCustomerCaffeSpawner::SpawnPoints().Items().front()->Tf();
  std::vector<ModelCustomerCaffe*> q;
  for (int i = 0; i < 4; ++i) {
    q.push_back(Core::Pooling::PoolingExt::SpawnPoolable(prototype));
    q.back()->Init(prototype, spawn, 3);
  }
  World().Frame(kDt);
  for (auto* c : q) EXPECT_FALSE(c->IsBlocking.Value());
  // The wait runs on real time, so one jump passes the 30 seconds without simulating hundreds of
  // frames.
  World().AdvanceReal(31.0);
  // Must be queued before the frame that makes the draw.
  engine::ScriptedRandom::PushInt(4);  // past the last place: clamped to index 3
  World().Frame(kDt);
  EXPECT_TRUE(q[3]->IsBlocking.Value());
  // The request clears itself once a customer is marked, so later frames do not mark another.
  EXPECT_FALSE(cashbox->waitSleep);
  int blocking = 0;
  for (auto* c : q) blocking += c->IsBlocking.Value() ? 1 : 0;
  EXPECT_EQ(blocking, 1);
}

// Paying is not reserved for the head: an order of 0 has nothing to wait for. The danger is in
// removal, where dropping the front of the queue instead of the payer would throw out the waiting
// head.
TEST_F(CafeTest, CustomerWithNothingToTakePaysFromFurtherBackAndLeavesOnlyItsOwnPlace) {
  Build({.seats = 1});
  open->Progress.SetValue(0);
  const ModelCustomerCaffe* prototype = spawner->customer.Get();
  const engine::Transform& spawn = ServiceCustomerCaffeSpawner::SpawnPoints().Items().front()->Tf();
  auto* head = Core::Pooling::PoolingExt::SpawnPoolable(prototype);
  head->Init(prototype, spawn, 3);  // nothing in the pile: it waits
  auto* second = Core::Pooling::PoolingExt::SpawnPoolable(prototype);
  // An order of 0 is complete from the start, so this customer can pay from index 1.
  second->Init(prototype, spawn, 0);
  ASSERT_TRUE(Until([&] { return std::string(StateOf(second)) == "WalkToSeat"; }, 3));
  EXPECT_EQ(cashbox->IndexOf(*head), 0);  // the head keeps its place
  EXPECT_EQ(cashbox->IndexOf(*second), -1);
  EXPECT_EQ(cashbox->CustomerQueue().size(), 1u);
}

TEST_F(CafeTest, WithoutASeatThePaidHeadShowsNoSeatAndBlocksTheQueue) {
  // Even with no seats, minCustomers lets two customers in. The zero cooldown brings the second
  // without a wait.
  Build({.seats = 0, .cakes = 5, .demand = {{1, 2}}, .minCustomers = 2, .spawnCooldown = 0.f});
  ASSERT_TRUE(Until([&] { return spawner->CurrentCustomers() == 2; }, 2));
  auto live = Live();
  ModelCustomerCaffe* first = live.back();  // the oldest
  ModelCustomerCaffe* behind = live.front();
  ASSERT_TRUE(Until([&] { return std::string(StateOf(first)) == "WaitSeat" && first->NoSeatVisible.Value(); }, 10));
  // 5 seconds, ten times the checkout cooldown, so the second customer had ample time to be served
  // if the queue were moving.
  World().Frames(50, kDt);
  EXPECT_STREQ(StateOf(first), "WaitSeat");
  EXPECT_TRUE(first->BubbleVisible.Value());
  EXPECT_FALSE(first->OrderVisible.Value());
  // Four of the five cakes are still in the pile, so it is the waiting head and not a lack of
  // goods that stops this order.
  EXPECT_EQ(behind->OrderAmount, 1);  // not served behind the waiting head
  EXPECT_EQ(spawner->MaxCustomersForView(), 2);

  seats.clear();
  // A seat added while the cafe runs must be found on the next frame by a customer already
  // waiting.
  AddSeat(1.f, {0, 0, 6});
  World().Frame(kDt);
  EXPECT_STREQ(StateOf(first), "WalkToSeat");
}

// One customer orders three cakes, which makes the eating time, the tips and the garbage tell
// different rules apart: the first two grow with the order, the last does not.
TEST_F(CafeTest, SeatsAreTakenNewestFirstAndEatingTakesOneTimeToEatPerItem) {
  Build({.seats = 2, .cakes = 3, .demand = {{3, 4}}, .timeToEat = 2.f});
  World().Frame(kDt);
  ModelCustomerCaffe* c = Live().at(0);
  ASSERT_TRUE(Until([&] { return std::string(StateOf(c)) == "WalkToSeat"; }, 10));
  EXPECT_EQ(seats[1]->Customer(), c);  // registered last
  EXPECT_EQ(seats[0]->Customer(), nullptr);
  ASSERT_TRUE(Until([&] { return std::string(StateOf(c)) == "Eat"; }, 5));
  const double start = engine::Time::GameTimeAsDouble();
  ASSERT_TRUE(Until([&] { return std::string(StateOf(c)) == "Exit"; }, 10));
  // Three items at 2 seconds each. The margin allows for both states being noticed only at frame
  // steps of 0.1.
  EXPECT_NEAR(engine::Time::GameTimeAsDouble() - start, 6.0, 0.25);
  // Three cakes at a tip of 2 each.
  EXPECT_EQ(seats[1]->tipsBatch->Amount.Value(), 6);
  // One piece of garbage for the whole meal, not one per cake.
  EXPECT_EQ(seats[1]->garbageBatch->Amount.Value(), 1);
}

// The expected caps agree with seats times happiness, rounded up and never below minCustomers: 5 x
// 0.7 = 3.5 gives 4, while 4 x 0 gives 2. When closed, the view shows 0 but the cap itself falls
// back to the minimum.
TEST_F(CafeTest, CapFollowsSeatsAndHappinessAndTheCooldownPausesAtTheCap) {
  struct Case {
    const char* name;
    float happiness;
    int seats;
    int open;
    int view;
    int max;
  };
  const Case cases[] = {
      {"defaults, 4 seats", 0.5f, 4, 1, 4, 2},
      {"happiness 0", 0.f, 4, 1, 4, 2},
      {"happiness 1", 1.f, 4, 1, 4, 4},
      {"5 seats rounds up", 0.7f, 5, 1, 5, 4},
      {"closed", 1.f, 4, 0, 0, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RestartWorld();
    Build({.seats = k.seats, .minCustomers = 2, .open = k.open});
    // Set after Build, which creates a new happiness service for each case. No frame is needed,
    // since the caps are read straight after.
    happiness->GlobalHappiness.SetValue(k.happiness);
    EXPECT_EQ(spawner->MaxCustomersForView(), k.view);
    EXPECT_EQ(spawner->MaxCustomers(), k.max);
  }
}

TEST_F(CafeTest, SpawnsAtMostOneAFrameAndTheTimerPausesWhileAtTheCap) {
  Build({.seats = 0, .minCustomers = 3, .spawnCooldown = 0.5f});
  World().Frame(kDt);
  EXPECT_EQ(spawner->CurrentCustomers(), 1);
  // These four frames add 0.4 s, still short of the cooldown. The next two reach 0.6 s, which
  // leaves a frame to spare for rounding in the summed steps.
  World().Frames(4, kDt);
  EXPECT_EQ(spawner->CurrentCustomers(), 1);  // 0.5 s cooldown
  World().Frames(2, kDt);
  EXPECT_EQ(spawner->CurrentCustomers(), 2);
  ASSERT_TRUE(Until([&] { return spawner->CurrentCustomers() == 3; }, 2));
  World().Frames(30, kDt);  // at the cap: the cooldown does not run
  // The timer counts down. 3 seconds at the cap would have used up 0.5 many times over, so a full
  // value shows that it stood still.
  EXPECT_FLOAT_EQ(spawner->timer.Timer, 0.5f);
}

// A failed spawn must not restart the cooldown. With the default of 1000 seconds, a restarted
// timer would still be near 1000 after this one second.
TEST_F(CafeTest, NoSpawnPointSpawnsNothingAndKeepsTheTimerExpired) {
  Build({.spawnPoint = false});
  World().Frames(10, kDt);
  EXPECT_EQ(spawner->CurrentCustomers(), 0);
  EXPECT_LE(spawner->timer.Timer, 0.f);
  ExpectNoErrors();
}

TEST_F(CafeTest, UnloadClearsTheTowerAndALateLandingGoesBackToItsPool) {
  Build({.cakes = 1, .demand = {{1, 2}}});
  // Taken before the first frame, while the cake is certainly in the pile. Once sold, it can no
  // longer be found there.
  World::Stacking::ModelStackable* flying = goods->Content().back().TryGet();
  World().Frame(kDt);
  ModelCustomerCaffe* c = Live().at(0);
  ASSERT_TRUE(Until([&] { return c->OrderAmount == 0; }, 6));
  // The order counts as filled when the cake takes off, so at this point it is still in the air.
  ASSERT_EQ(c->stack->Flights(), 1);
  // Unloading in mid-flight is the point of the test: the landing comes later and must neither
  // refill the cleared tower nor leave the cake active.
  c->Unload();
  World().Frames(5, kDt);
  EXPECT_TRUE(c->stack->IsEmpty());
  EXPECT_FALSE(flying->Owner().ActiveSelf());
}

// A queue member standing at its place sleeps through its ticks; whatever moves
// that place, or the member itself, must still bring it to the place a fresh
// read of the queue gives, facing along it.
struct QueueScene {
  // Holds references to the running test's objects, so it must not outlive the test body that
  // creates it.
  engine::World& world;
  ModelCashboxCaffe& cashbox;
  std::vector<ModelCustomerCaffe*>& q;
};
struct QueueChange {
  // Becomes the test's name suffix, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // A plain function pointer, so the lambdas in the list below cannot capture and must reach
  // everything through the scene.
  void (*apply)(QueueScene& s);
};

class CafeQueueWakeTest : public CafeTest, public ::testing::WithParamInterface<QueueChange> {
 protected:
  // The members' places, from the spline as it stands now.
  void ExpectAtFreshPlaces(const std::vector<ModelCustomerCaffe*>& q) {
    const auto& queue = cashbox->CustomerQueue();
    // A failed ASSERT leaves this helper only; the calling test carries on.
    ASSERT_FALSE(queue.empty());
    EXPECT_LE(queue.front()->QueueOffset, 0.1f);  // the head stands at the start
    // Walks the queue rather than q, because members that were dequeued stay in q but have no
    // place to keep.
    for (std::size_t i = 0; i < queue.size(); ++i) {
      ModelCustomerCaffe* c = queue[i];
      if (i > 0) {
        EXPECT_FLOAT_EQ(c->QueueOffset, queue[i - 1]->QueueOffset + 1.f) << i;
      }
      const auto place = cashbox->EvaluateQueue(c->QueueOffset);
      const Vector3 at = c->Tf().Position();
      // Height is left out, and 0.5 is the agents' stopping distance: a member that has arrived
      // may be that far off.
      EXPECT_LE(glm::length(Vector3(at.x - place.position.x, 0.f, at.z - place.position.z)), 0.5f) << i;
      const engine::Quaternion look = engine::Rotations::LookRotation(place.look, place.up);
      // A quaternion and its negative are the same rotation, hence the absolute value. 0.999
      // allows about 5 degrees between the two facings.
      EXPECT_GT(std::abs(glm::dot(c->Tf().Rotation(), look)), 0.999f) << i;
      EXPECT_TRUE(c->Agent().HasPath()) << i;
    }
    EXPECT_FALSE(q.empty());
  }
};

TEST_P(CafeQueueWakeTest, AStandingMemberFollowsWhatMovesItsPlace) {
  Build({.cashierLevel = 0, .seats = 0});
  open->Progress.SetValue(0);  // only the customers made here
  const ModelCustomerCaffe* prototype = spawner->customer.Get();
  const engine::Transform& spawn = ServiceCustomerCaffeSpawner::SpawnPoints().Items().front()->Tf();
  std::vector<ModelCustomerCaffe*> q;
  for (int i = 0; i < 5; ++i) {
    q.push_back(Core::Pooling::PoolingExt::SpawnPoolable(prototype));
    q.back()->Init(prototype, spawn, 3);
  }
  // The change must hit members that are asleep, or the test would pass through their ordinary
  // ticks. The head is not waited for.
  ASSERT_TRUE(Until([&] { return q[1]->Asleep() && q[2]->Asleep() && q[3]->Asleep() && q[4]->Asleep(); }, 20));
  ExpectAtFreshPlaces(q);

  QueueScene scene{World(), *cashbox, q};
  GetParam().apply(scene);
  // 15 seconds, enough to notice the change, walk to the new place and turn.
  World().Frames(150, kDt);
  ExpectAtFreshPlaces(q);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, CafeQueueWakeTest,
    ::testing::Values(
        QueueChange{"SplineMoved", [](QueueScene& s) { s.cashbox.queueSpline->GetTransform().SetPosition({0, 0, 3}); }},
        QueueChange{"SplineBent",
                    [](QueueScene& s) {
                      // The line turns after 4 units, about where the fifth member stands.
                      s.cashbox.queueSpline->SetKnots(std::vector<Vector3>{{0, 0, 0}, {4, 0, 0}, {4, 0, -6}});
                    }},
        QueueChange{"SplineReplaced",
                    [](QueueScene& s) {
                      auto* o = s.world.CreateObject("Other");
                      o->Tf().SetPosition({0, 0, -3});
                      // The new line starts elsewhere and runs the opposite way, so place and
                      // facing both change, and members must notice that the cashbox points to a
                      // different spline.
                      s.cashbox.queueSpline = &o->AddComponent<engine::Spline>([](engine::Spline& line) {
                        line.SetShape(engine::SplineShape::Linear);
                        line.SetKnots(std::vector<Vector3>{{0, 0, 0}, {-10, 0, 0}});
                      });
                    }},
        QueueChange{"HeadLeft", [](QueueScene& s) { s.cashbox.Dequeue(*s.q[0]); }},
        QueueChange{"MiddleLeft", [](QueueScene& s) { s.cashbox.Dequeue(*s.q[2]); }},
        QueueChange{"MemberPushed",
                    [](QueueScene& s) { s.q[3]->Tf().SetPosition(s.q[3]->Tf().Position() + Vector3(0, 0, 2)); }},
        QueueChange{"MemberTurned", [](QueueScene& s) { s.q[2]->Tf().SetForward({0, 0, 1}); }},
        QueueChange{"AgentSwitchedOffAndOn",
                    [](QueueScene& s) {
                      s.q[2]->Agent().SetEnabled(false);
                      // A frame has to pass while the agent is off, so that the member lives
                      // through that state.
                      s.world.Frame(0.1);
                      s.q[2]->Agent().SetEnabled(true);
                    }},
        QueueChange{"OffsetWritten", [](QueueScene& s) { s.q[1]->QueueOffset = 7.f; }},
        QueueChange{"CarrierTurned",
                    [](QueueScene& s) {
                      // Only the world pose changes, through a parent, once the member napped again.
                      engine::Object* carrier = s.world.CreateObject("Carrier");
                      // With the carrier exactly at the member's position, turning it later
                      // changes the member's facing but not its place.
                      carrier->Tf().SetPosition(s.q[2]->Tf().Position());
                      s.q[2]->Owner().SetParent(carrier, true);
                      // Half a second for the member to fall asleep again after being given a
                      // parent, so that the turn alone has to wake it.
                      s.world.Frames(30, 1.0 / 60.0);
                      carrier->Tf().SetRotation(engine::Rotations::AngleAxis(90.f, Vector3(0, 1, 0)));
                    }}),
    [](const ::testing::TestParamInfo<QueueChange>& info) { return std::string(info.param.name); });

}  // namespace
