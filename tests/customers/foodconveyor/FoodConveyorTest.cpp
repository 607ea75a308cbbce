#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "customers/foodconveyor/ModelCustomerFoodConveyor.h"
#include "customers/foodconveyor/ModelFoodConveyor.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Time.h"
#include "tests/customers/common/SelfServiceFixture.h"

namespace {

using namespace Customers::FoodConveyor;  // NOLINT: the whole venue is under test
using Customers::Common::GoodsDefinition;
using engine::Vector3;

// The belt is a closed square loop of side 4 (length 16) with its corner at
// (0, 0, 10); seats stand outside its first side (z = 10), their pick-up
// boxes over it.
struct BeltOptions {
  int slots = 8;
  float speed = 1.f;
  float side = 4.f;
  int seats = 1;
  float seatSpacing = 1.5f;  // pick-up boxes are 1.2 wide: below that neighbours overlap
  std::vector<engine::Vector2Int> amount = {{2, 3}};
  float eatSeconds = 0.5f;
  float orderDelay = 0.5f;
  bool bakeable = true;
  int dishes = 10;
  int emptyPiles = 0;
  int minCustomers = 1;
  int queueLength = 0;
};

class FoodConveyorTest : public selfservice_test::SelfServiceTest {
 protected:
  void Build(const BeltOptions& o = {}) {
    BuildFloor();
    sushi = Goods("Sushi", 0, 4, !o.bakeable);
    std::vector<engine::Ref<World::Stacking::ModelStackableBatch>> piles;
    auto* full = feed = Pile("Feed", sushi, {-2, 0, 10});
    for (int i = 0; i < o.dishes; ++i) full->Push(o.bakeable ? Baked(sushi) : sushi->Spawn(), false);
    piles.emplace_back(full);
    for (int i = 0; i < o.emptyPiles; ++i) piles.emplace_back(Pile("Empty" + std::to_string(i), sushi, {-2, 0, 12}));
    auto* beltObject = World().CreateObject("Belt");
    auto* loop = World().CreateObject("Loop", beltObject);
    loop->Tf().SetPosition({0, 0, 10});
    loop->AddComponent<engine::Spline>([&](engine::Spline& s) {
      s.SetShape(engine::SplineShape::Linear);
      s.SetKnots(std::vector<Vector3>{{0, 0, 0}, {o.side, 0, 0}, {o.side, 0, o.side}, {0, 0, o.side}});
      s.SetClosed(true);
    });
    belt = &beltObject->AddComponent<ModelFoodConveyor>([&](ModelFoodConveyor& b) {
      b.slotsAmount = o.slots;
      b.conveyorSpeed = o.speed;
      b.batches = piles;
    });
    for (int i = 0; i < o.seats; ++i) {
      const float x = 0.5f + o.seatSpacing * static_cast<float>(i);
      auto* s = World().CreateObject("Seat" + std::to_string(i));
      s->Tf().SetPosition({x, 0, 9});
      auto* food = World().CreateObject("Food" + std::to_string(i), s);
      food->Tf().SetPosition({x, 1, 9.5f});
      auto* box = World().CreateObject("Box" + std::to_string(i), s);
      box->Tf().SetPosition({x, 0, 10});
      auto* hit = &box->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({1.2f, 2, 1}); });
      seats.push_back(&s->AddComponent<ModelFoodConveyorSeat>([&](ModelFoodConveyorSeat& seat) {
        seat.eatSeconds = o.eatSeconds;
        seat.orderDelay = o.orderDelay;
        seat.foodAnchor = &food->Tf();
        seat.seatAnchor = &s->Tf();
        seat.conveyor = belt;
        seat.hitbox = hit;
      }));
    }
    SpawnPointAt<FoodConveyorCustomerSpawnPoint>({8, 0, 4});
    auto* t = World().CreateTemplate("Customer");
    t->AddComponent<engine::NavAgent>([](engine::NavAgent& a) {
      a.SetSpeed(6.f);
      a.SetStoppingDistance(0.5f);
    });
    auto* prototype = &t->AddComponent<ModelCustomerFoodConveyor>();
    auto* h = World().CreateTemplateChild(t, "Happiness");
    auto* model = &h->AddComponent<Customers::Happiness::CustomerHappinessModel>(
        [](Customers::Happiness::CustomerHappinessModel& m) { m._smileRanges = {{{0.f, 1.f}, {}}}; });
    h->AddComponent<Customers::Happiness::CustomerHappinessPresenter>(
        [&](Customers::Happiness::CustomerHappinessPresenter& p) { p._model = model; });
    spawner = &World().CreateObject("Spawner")->AddComponent<ServiceCustomerFoodConveyorSpawner>(
        [&](ServiceCustomerFoodConveyorSpawner& s) {
          s.minCustomers = o.minCustomers;
          s.template_ = prototype;
          s.amountData = o.amount;
          s.queueLength = o.queueLength;
          s.timer.minCooldown = 1000.f;
          s.timer.noiseSpread = 0.f;
        });
  }

  ModelCustomerFoodConveyor* Newest() { return ModelCustomerFoodConveyor::Set().Items().back(); }
  static std::string StateOf(ModelCustomerFoodConveyor* c) { return c->FSM.State().Name(); }

  GoodsDefinition* sushi = nullptr;
  ModelFoodConveyor* belt = nullptr;
  World::Stacking::ModelStackableBatch* feed = nullptr;
  std::vector<ModelFoodConveyorSeat*> seats;
  ServiceCustomerFoodConveyorSpawner* spawner = nullptr;
};

TEST_F(FoodConveyorTest, SlotsAreStepsApartAndTheAppendSlotFollowsTheOffset) {
  Build({.seats = 0});
  EXPECT_FLOAT_EQ(belt->TotalLength(), 16.f);
  EXPECT_FLOAT_EQ(belt->Step(), 2.f);
  EXPECT_EQ(belt->Content().size(), 8u);
  belt->Offset = 5.f;
  EXPECT_EQ(belt->AppendSlot(), 2);
  belt->Offset = 15.99f;
  EXPECT_EQ(belt->AppendSlot(), 7);
  belt->Offset = 0.f;
  World().Frames(35, kDt);  // 3.5 units: the append point has met slots 0 and 1
  EXPECT_NEAR(belt->Offset, 3.5f, 1e-3f);
  EXPECT_EQ(belt->Occupied(), 2);
  World().Frames(20, kDt);  // 5.5 units; at 0.1 s a frame each item keeps up with its place
  const auto& content = belt->Content();
  ASSERT_TRUE(content[0].Alive() && content[1].Alive());
  EXPECT_NEAR(glm::length(content[0]->Tf().Position() - Vector3(4, 0, 11.5f)), 0.f, 1e-3f);
  EXPECT_NEAR(glm::length(content[1]->Tf().Position() - Vector3(3.5f, 0, 10)), 0.f, 1e-3f);  // one step behind
}

// Each item faces along the belt where it is: along +x on the first side,
// +z on the second, -x on the third (at 0.1 s a frame it turns all the way).
TEST_F(FoodConveyorTest, ItemsFaceAlongTheSideOfTheBeltTheyAreOn) {
  Build({.seats = 0});
  struct Case {
    int frames;                    // from the start
    std::vector<Vector3> forwards;  // slot 0, 1, ...
  };
  const Case cases[] = {
      {55, {{0, 0, 1}, {1, 0, 0}, {1, 0, 0}}},                // offset 5.5: places 5.5, 3.5, 1.5
      {85, {{-1, 0, 0}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}}},  // offset 8.5: 8.5, 6.5, 4.5, 2.5
  };
  int done = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    World().Frames(c.frames - done, kDt);
    done = c.frames;
    const auto& content = belt->Content();
    for (std::size_t i = 0; i < c.forwards.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(content[i].Alive());
      EXPECT_NEAR(glm::length(content[i]->Tf().Forward() - c.forwards[i]), 0.f, 1e-3f);
    }
  }
}

// Items are placed in world space whatever holds them: with their holder
// moved and turned off the origin they still land on their places.
TEST_F(FoodConveyorTest, ItemsLandOnTheirPlacesWhenTheirHolderIsMoved) {
  Build({.seats = 0});
  World().Frames(55, kDt);
  const auto& content = belt->Content();
  ASSERT_TRUE(content[0].Alive() && content[1].Alive());
  engine::Transform* holder = content[0]->Tf().Parent();
  ASSERT_NE(holder, nullptr);
  holder->SetPositionAndRotation({5, 0, -3}, engine::Rotations::FromEuler(0, 30, 0));
  World().Frames(1, kDt);  // offset 5.6: places 5.6 and 3.6, taken at once at 0.1 s a frame
  EXPECT_NEAR(glm::length(content[0]->Tf().Position() - Vector3(4, 0, 11.6f)), 0.f, 1e-3f);
  EXPECT_NEAR(glm::length(content[1]->Tf().Position() - Vector3(3.6f, 0, 10)), 0.f, 1e-3f);
  EXPECT_NEAR(glm::length(content[0]->Tf().Forward() - Vector3(0, 0, 1)), 0.f, 1e-3f);
  EXPECT_NEAR(glm::length(content[1]->Tf().Forward() - Vector3(1, 0, 0)), 0.f, 1e-3f);
}

TEST_F(FoodConveyorTest, OnlyAChosenPileThatHoldsItemsFeedsTheBelt) {
  // 40 slots, one step a frame: every frame offers an empty slot.
  Build({.slots = 40, .speed = 4.f, .seats = 0, .dishes = 40, .emptyPiles = 1});
  World().Frames(40, kDt);
  EXPECT_GT(belt->Occupied(), 8);
  EXPECT_LT(belt->Occupied(), 32);
}

TEST_F(FoodConveyorTest, ASplineOfLengthZeroKeepsTheBeltStill) {
  Build({.side = 0.f, .seats = 0});
  World().Frames(5, kDt);
  EXPECT_FLOAT_EQ(belt->Offset, 0.f);
  EXPECT_EQ(belt->Occupied(), 0);
  ExpectNoErrors();
}

TEST_F(FoodConveyorTest, ACustomerSitsEatsDishesOffTheBeltPaysAndLeaves) {
  Build({.speed = 2.f});
  ExpectNoErrors();
  World().Frame(kDt);
  ASSERT_EQ(spawner->Spawned(), 1);
  ModelCustomerFoodConveyor* c = Newest();
  EXPECT_EQ(StateOf(c), "Enter");
  EXPECT_EQ(c->OrderAmount.Value(), 2);
  EXPECT_EQ(seats[0]->Customer(), c);
  EXPECT_FALSE(seats[0]->Ready());
  ASSERT_TRUE(Until([&] { return StateOf(c) == "Eat"; }, 10));
  EXPECT_TRUE(seats[0]->IsBusy.Value());
  EXPECT_TRUE(c->IsSitting.Value());
  EXPECT_FALSE(c->Agent().Enabled());
  ASSERT_TRUE(Until([&] { return seats[0]->IsEating(); }, 10));
  ASSERT_TRUE(Until([&] { return c->OrderAmount.Value() == 1; }, 5));
  EXPECT_EQ(c->Duty, 4);
  ASSERT_TRUE(Until([&] { return StateOf(c) == "Checkout"; }, 10));
  EXPECT_EQ(c->Duty, 8);
  EXPECT_TRUE(seats[0]->Ready());  // free for the next customer while this one pays
  EXPECT_FALSE(seats[0]->IsBusy.Value());
  EXPECT_TRUE(c->Agent().Enabled());
  EXPECT_EQ(cashbox->IndexOf(*c), 0);
  ASSERT_TRUE(Until([&] { return StateOf(c) == "Leave"; }, 10));
  EXPECT_EQ(money->Amount.Value(), 8);
  ASSERT_TRUE(Until([&] { return !c->Owner().ActiveSelf(); }, 10));
  EXPECT_EQ(spawner->CurrentCustomers(), 0);
  ExpectNoErrors();
}

// A paying customer turns towards its queue place's look; when the place
// turns (the queue is turned), it turns towards the new look, not the old one.
TEST_F(FoodConveyorTest, APayingCustomerTurnsTowardsItsPlaceAsThePlaceTurns) {
  Build({.speed = 2.f});
  World().Frame(kDt);
  ModelCustomerFoodConveyor* c = Newest();
  ASSERT_TRUE(Until([&] { return StateOf(c) == "Checkout"; }, 10));
  engine::Spline* queue = cashbox->queueSpline.Get();
  ASSERT_NE(queue, nullptr);
  const float dt = engine::Time::DeltaTime();
  ASSERT_GT(dt, 0.f);
  for (float yaw : {0.f, 0.f, 90.f, 200.f, -45.f}) {
    SCOPED_TRACE(yaw);
    queue->GetTransform().SetRotation(engine::Rotations::FromEuler(0, yaw, 0));
    const Customers::Common::QueueMemberValues place = cashbox->GetQueueMemberValues(*c);
    // Beside the place: near enough to turn, beyond the stopping distance, so never served.
    c->Tf().SetPosition(place.position + Vector3(0, 0.7f, 0));
    const engine::Quaternion before = c->Tf().Rotation();
    c->FSM.State().Tick();
    ASSERT_EQ(StateOf(c), "Checkout");
    const engine::Quaternion expected = engine::Rotations::SlerpUnclamped(
        before, engine::Rotations::LookRotation(place.look, place.up), dt);
    EXPECT_GT(std::fabs(glm::dot(c->Tf().Rotation(), expected)), 1.f - 1e-5f);
  }
}

// A paying customer that has settled on its place's turn skips the step
// that would leave it as it is; turned away from it, it turns back as a fresh
// step from where it stands does.
TEST_F(FoodConveyorTest, ASettledPayingCustomerTurnsAgainOnceTurnedAway) {
  Build({.speed = 2.f});
  World().Frame(kDt);
  ModelCustomerFoodConveyor* c = Newest();
  ASSERT_TRUE(Until([&] { return StateOf(c) == "Checkout"; }, 10));
  const float dt = engine::Time::DeltaTime();
  const Customers::Common::QueueMemberValues place = cashbox->GetQueueMemberValues(*c);
  const engine::Quaternion turn = engine::Rotations::LookRotation(place.look, place.up);
  engine::Transform& tf = c->Tf();
  // Beside the place: near enough to turn, beyond the stopping distance, so never served.
  tf.SetPosition(place.position + Vector3(0, 0.7f, 0));
  const auto settle = [&] {
    for (int k = 0; k < 5000; ++k) {
      const engine::Quaternion before = tf.Rotation();
      c->FSM.State().Tick();
      if (tf.Rotation() == before) return true;
    }
    return false;
  };
  ASSERT_TRUE(settle());
  struct Change {
    const char* name;
    void (*apply)(engine::Transform& tf);
  };
  const Change changes[] = {
      {"left alone", [](engine::Transform&) {}},
      {"turned by hand", [](engine::Transform& t) { t.SetRotation(engine::Rotations::FromEuler(0, 70, 0)); }},
      {"turned away and back onto the rotation it had",
       [](engine::Transform& t) {
         const engine::Quaternion had = t.Rotation();
         t.SetRotation(engine::Rotations::FromEuler(0, 10, 0));
         t.SetRotation(had);
       }},
      {"turned a hair off", [](engine::Transform& t) {
         t.SetRotation(t.Rotation() * engine::Rotations::FromEuler(0, 0.01f, 0));
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    ASSERT_TRUE(settle());
    change.apply(tf);
    for (int k = 0; k < 5; ++k) {
      SCOPED_TRACE(k);
      const engine::Quaternion before = tf.Rotation();
      c->FSM.State().Tick();
      ASSERT_EQ(StateOf(c), "Checkout");
      const engine::Quaternion expected = engine::Rotations::SlerpUnclamped(before, turn, dt);
      EXPECT_GT(std::fabs(glm::dot(tf.Rotation(), expected)), 1.f - 1e-7f);
    }
  }
}

TEST_F(FoodConveyorTest, DishesOfNoValueMakeABillOfZeroThatSkipsTheCashbox) {
  Build({.speed = 2.f, .bakeable = false});
  World().Frame(kDt);
  ModelCustomerFoodConveyor* c = Newest();
  ASSERT_TRUE(Until([&] { return StateOf(c) == "Leave"; }, 20));
  EXPECT_EQ(c->Duty, 0);
  EXPECT_EQ(cashbox->IndexOf(*c), -1);
  ASSERT_TRUE(Until([&] { return !c->Owner().ActiveSelf(); }, 10));
  EXPECT_EQ(money->Amount.Value(), 0);
}

TEST_F(FoodConveyorTest, AnOrderRolledBelowOneIsRaisedToOneAndLoggedOncePerRow) {
  Build({.seats = 2, .amount = {{0, 1}}, .minCustomers = 2});
  spawner->amountData = {{0, 1}, {0, 1}, {0, 1}};
  spawner->timer.minCooldown = 0.f;
  World().Frames(2, kDt);
  ASSERT_EQ(spawner->Spawned(), 2);
  for (ModelCustomerFoodConveyor* c : ModelCustomerFoodConveyor::Set().Items()) EXPECT_EQ(c->OrderAmount.Value(), 1);
  int warnings = 0;
  for (const auto& e : engine::Console::Entries())
    if (e.text.find("amountData row 2") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
}

TEST_F(FoodConveyorTest, CapsCountSeatsAndTheQueueAndWaitForAReadySeat) {
  Build({.seats = 6, .minCustomers = 2, .queueLength = 10});
  happiness->GlobalHappiness.SetValue(0.5f);
  EXPECT_EQ(spawner->MaxCustomersForView(), 16);
  EXPECT_EQ(spawner->MaxCustomers(), 8);
  RestartWorld();
  seats.clear();
  Build({.seats = 1, .minCustomers = 5});
  spawner->timer.minCooldown = 0.f;
  World().Frames(5, kDt);
  EXPECT_EQ(spawner->Spawned(), 1);  // one seat: the others wait for it
}

TEST_F(FoodConveyorTest, AFastEatenDishEndsItsFlightAndASeatedCustomerNeverOvershoots) {
  Build({.speed = 2.f, .eatSeconds = 0.f});
  World().Frame(kDt);
  ModelCustomerFoodConveyor* c = Newest();
  ASSERT_TRUE(Until([&] { return seats[0]->IsEating(); }, 20));
  World::Stacking::ModelStackable* dish = seats[0]->Dish.Get();
  EXPECT_TRUE(seats[0]->Flying());
  World().Frame(kDt);  // eaten long before the 0.3 s flight is over
  EXPECT_FALSE(seats[0]->Flying());
  EXPECT_FALSE(dish->Owner().ActiveSelf());
  // A copy from the pool, laid down elsewhere, stays where it was put.
  World::Stacking::ModelStackable* again = sushi->Spawn();
  again->Tf().SetPosition({50, 0, 50});
  World().Frames(3, kDt);
  EXPECT_NEAR(glm::length(again->Tf().Position() - Vector3(50, 0, 50)), 0.f, 1e-4f);

  // A long frame (a prewarm at 15 times speed) lands the seated customer on
  // its anchor instead of swinging past it.
  ASSERT_EQ(StateOf(c), "Eat");
  c->Tf().SetPosition(seats[0]->SeatAnchor().Position() + Vector3(0.5f, 0, 0));
  engine::Time::SetTimeScale(15.f);
  World().Frame(kDt);
  engine::Time::SetTimeScale(1.f);
  EXPECT_NEAR(glm::length(c->Tf().Position() - seats[0]->SeatAnchor().Position()), 0.f, 1e-4f);
}

TEST_F(FoodConveyorTest, SeatsWhosePickUpBoxesOverlapNeverShareADish) {
  // Boxes over x in [-0.1, 1.1] and [0.5, 1.7]: every dish passes through both.
  Build({.speed = 2.f, .seats = 2, .seatSpacing = 0.6f, .eatSeconds = 100.f});
  spawner->SetEnabled(false);
  for (ModelFoodConveyorSeat* seat : seats) seat->IsBusy.SetValue(true);
  auto onBelt = [&](const World::Stacking::ModelStackable* dish) {
    for (const auto& slot : belt->Content())
      if (slot.TryGet() == dish) return true;
    return false;
  };
  for (int f = 0; f < 80 && !(seats[0]->IsEating() && seats[1]->IsEating()); ++f) {
    World().Frame(kDt);
    for (ModelFoodConveyorSeat* seat : seats) {
      if (seat->IsEating()) {
        EXPECT_FALSE(onBelt(seat->Dish.Get())) << "frame " << f;
      }
    }
  }
  ASSERT_TRUE(seats[0]->IsEating() && seats[1]->IsEating());
  EXPECT_NE(seats[0]->Dish.Get(), seats[1]->Dish.Get());
  // Nothing lost or doubled: the pile, the belt and the two seats hold the ten dishes.
  EXPECT_EQ(feed->Amount.Value() + belt->Occupied() + 2, 10);
}

// An item that has settled on its turn skips the step that would leave it as
// it is. Every frame, through changes under it, each item's rotation must be
// bit for bit what the full step gives from the rotation it had.
TEST_F(FoodConveyorTest, ItemsTurnExactlyAsTheFullStepWouldThroughChanges) {
  Build({.seats = 0});
  constexpr double kFrame = 1.0 / 60.0;  // a share of 1/6: items take many frames to settle
  const engine::Spline* spline = belt->ConveyorSpline();
  ASSERT_NE(spline, nullptr);
  const float length = belt->TotalLength();
  // The set-up's dishes fly into their pile for a while, and the first one
  // leaves it mid-flight, turned by its flight too: let that end first.
  World().Frames(30, kFrame);
  struct Change {
    const char* name;
    int frames;
    double dt;
    void (*apply)(ModelFoodConveyor& belt);
  };
  const Change changes[] = {
      {"filling and settling along the first sides", 370, kFrame, [](ModelFoodConveyor&) {}},
      {"the items turned by hand",
       30,
       kFrame,
       [](ModelFoodConveyor& b) {
         for (const auto& slot : b.Content())
           if (slot.Alive()) slot->Tf().SetRotation(engine::Rotations::FromEuler(0, 70, 0));
       }},
      {"the items turned away and back onto the rotations they had",
       30,
       kFrame,
       [](ModelFoodConveyor& b) {
         for (const auto& slot : b.Content()) {
           if (!slot.Alive()) continue;
           engine::Transform& tf = slot->Tf();
           const engine::Quaternion had = tf.LocalRotation();
           tf.SetLocalRotation(engine::Rotations::FromEuler(0, 10, 0));
           tf.SetLocalRotation(had);
         }
       }},
      {"longer frames", 30, 2 * kFrame, [](ModelFoodConveyor&) {}},
      {"shorter frames again, across corners", 300, kFrame, [](ModelFoodConveyor&) {}},
  };
  const auto sameBits = [](const engine::Quaternion& a, const engine::Quaternion& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  int settledFrames = 0;
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    c.apply(*belt);
    for (int f = 0; f < c.frames; ++f) {
      const auto& content = belt->Content();
      std::vector<engine::Quaternion> before(content.size());
      std::vector<bool> had(content.size());
      for (std::size_t i = 0; i < content.size(); ++i) {
        had[i] = content[i].Alive();
        if (had[i]) before[i] = content[i]->Tf().LocalRotation();
      }
      World().Frame(c.dt);
      const float share = std::min(1.f, 10.f * engine::Time::DeltaTime());
      for (std::size_t i = 0; i < content.size(); ++i) {
        if (!had[i] || !content[i].Alive()) continue;
        SCOPED_TRACE(testing::Message() << "frame " << f << ", slot " << i);
        const engine::Transform& tf = content[i]->Tf();
        ASSERT_NE(tf.Parent(), nullptr);  // under the pool's holder at the origin
        float d = std::fmod(belt->appendPointOffset + length + belt->Offset - belt->Step() * static_cast<float>(i),
                            length);
        if (d < 0.f) d += length;
        const Vector3 tangent = spline->Evaluate(d / length).tangent;
        const engine::Quaternion turn = engine::Rotations::LookRotation(tangent, engine::Vectors::Up);
        const engine::Quaternion expected =
            glm::normalize(engine::Rotations::Slerp(glm::normalize(before[i]), turn, share));
        EXPECT_TRUE(sameBits(tf.LocalRotation(), expected))
            << "got " << testing::PrintToString(tf.LocalRotation()) << ", want " << testing::PrintToString(expected);
        if (sameBits(tf.LocalRotation(), before[i])) ++settledFrames;
      }
    }
  }
  EXPECT_GT(settledFrames, 0);  // the settled case was reached, not only turning items
}

// Items ease onto their places by the same sum every frame, bit for bit,
// also through the subnormal heights that easing onto the belt's height of 0
// ends in (where the step rounds to nothing and an item stays put).
TEST_F(FoodConveyorTest, ItemsEaseOntoTheirPlacesExactlyDownToSubnormalHeights) {
  Build({.seats = 0});
  constexpr double kFrame = 1.0 / 60.0;
  const engine::Spline* spline = belt->ConveyorSpline();
  ASSERT_NE(spline, nullptr);
  const float length = belt->TotalLength();
  World().Frames(60, kFrame);
  struct Start {
    const char* name;
    float height;
  };
  const Start starts[] = {{"just above the normal range", 3e-38f},
                          {"subnormal", 5e-40f},
                          {"the least subnormal", std::numeric_limits<float>::denorm_min()},
                          {"below the belt, subnormal", -7e-42f},
                          {"a normal height", 0.25f}};
  int subnormalSteps = 0;
  for (const Start& start : starts) {
    SCOPED_TRACE(start.name);
    for (const auto& slot : belt->Content()) {
      if (!slot.Alive()) continue;
      engine::Transform& tf = slot->Tf();
      Vector3 p = tf.LocalPosition();
      p.y = start.height;
      tf.SetLocalPosition(p);
    }
    for (int f = 0; f < 40; ++f) {
      const auto& content = belt->Content();
      std::vector<Vector3> before(content.size());
      std::vector<bool> had(content.size());
      for (std::size_t i = 0; i < content.size(); ++i) {
        had[i] = content[i].Alive();
        if (had[i]) before[i] = content[i]->Tf().LocalPosition();
      }
      World().Frame(kFrame);
      const float share = std::min(1.f, 10.f * engine::Time::DeltaTime());
      for (std::size_t i = 0; i < content.size(); ++i) {
        if (!had[i] || !content[i].Alive()) continue;
        SCOPED_TRACE(testing::Message() << "frame " << f << ", slot " << i);
        float d = std::fmod(belt->appendPointOffset + length + belt->Offset - belt->Step() * static_cast<float>(i),
                            length);
        if (d < 0.f) d += length;
        const Vector3 to = spline->Evaluate(d / length).position;
        const Vector3 at = before[i];
        const Vector3 expected(at.x + (to.x - at.x) * share, at.y + (to.y - at.y) * share,
                               at.z + (to.z - at.z) * share);
        const Vector3 got = content[i]->Tf().LocalPosition();
        EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
            << "got " << testing::PrintToString(got) << ", want " << testing::PrintToString(expected);
        if (std::fpclassify(at.y) == FP_SUBNORMAL) ++subnormalSteps;
      }
    }
  }
  EXPECT_GT(subnormalSteps, 0);  // the subnormal case was reached
}

}  // namespace
