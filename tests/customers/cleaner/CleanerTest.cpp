/*
 * Checks the cleaning bot: when it picks a seat, how it clears it, and what it does when its
 * booster is missing or runs out. SetUp adds a parking spot and the bot to a cafe without seats,
 * and tests then place dirty seats or restaurant tables around it. The booster's time drives the
 * bot: without it the bot heads for parking, and with it the bot chooses on one frame and drives
 * or clears on later ones.
 */
#include <gtest/gtest.h>

#include "engine/EngineMath.h"
#include "customers/cleaner/ModelCaffeCleaner.h"
#include "customers/restaurant/ModelSeatRestaurant.h"
#include "tests/customers/cafe/CafeFixture.h"

namespace {

using namespace cafe_test;  // NOLINT

// The cafe has no cakes, so a spawned customer cannot complete its order and never takes one of
// the seats under test.
class CleanerTest : public CafeTest {
 protected:
  void SetUp() override {
    CafeTest::SetUp();
    Build({.seats = 0});
    booster = Booster("Cleaning");
    auto* spot = World().CreateObject("Parking");
    spot->Tf().SetPosition({0, 0, -10});
    // The bot starts unturned, so reaching this 90 degree heading shows that it really parked and
    // did not just stay where it was.
    spot->Tf().SetEulerAngles({0, 90, 0});
    auto* o = World().CreateObject("Bot");
    o->Tf().SetPosition({0, 0, -10});
    agent = &o->AddComponent<engine::NavAgent>([](engine::NavAgent& a) { a.SetSpeed(6.f); });
    bot = &o->AddComponent<ModelCaffeCleaner>([&](ModelCaffeCleaner& c) {
      c.definition = booster;
      c.agent = agent;
      c.parking = &spot->Tf();
    });
  }

  ModelSeatCaffe* DirtySeat(Vector3 at, int items) {
    ModelSeatCaffe* seat = AddSeat(1.f, at);
    // Garbage put straight into the pile makes the seat dirty without a customer having to eat
    // there.
    for (int i = 0; i < items; ++i) seat->garbageBatch->Spawn(seat->Anchor());
    return seat;
  }

  Modules::Boosters::Core::BoosterDefinition* booster = nullptr;
  engine::NavAgent* agent = nullptr;
  ModelCaffeCleaner* bot = nullptr;
};

TEST_F(CleanerTest, WithoutItsBoosterTheBotParksWhateverIsDirty) {
  DirtySeat({5, 0, 0}, 1);
  // Moved off its starting point, or a bot that did nothing would look parked.
  agent->Warp({3, 0, 3});
  World().Frames(5, kDt);
  EXPECT_EQ(bot->Seat(), nullptr);
  EXPECT_NEAR(agent->Destination().z, -10.f, 1e-4f);
  ASSERT_TRUE(Until([&] { return engine::Rotations::Angle(bot->Tf().Rotation(), engine::Rotations::FromEuler(0, 90, 0)) < 1.f; }, 20));
}

TEST_F(CleanerTest, ChoosesOnTheFrameTheBoosterStartsAndDrivesFromTheNext) {
  // Both near seats are 4 units from the bot and the third is 20 away, so distance rules out the
  // third and age settles the tie.
  ModelSeatCaffe* older = DirtySeat({4, 0, -10}, 1);
  ModelSeatCaffe* newer = DirtySeat({-4, 0, -10}, 1);  // as near: the newest wins the tie
  DirtySeat({0, 0, 10}, 1);
  World().Frame(kDt);
  booster->AddSeconds(100.f);
  World().Frame(kDt);
  // The cast to the interface makes both sides the same pointer type.
  EXPECT_EQ(bot->Seat(), static_cast<ISeat*>(newer));
  EXPECT_NEAR(agent->Destination().z, -10.f, 1e-4f);
  EXPECT_NEAR(agent->Destination().x, 0.f, 1e-4f);  // still parking this frame
  World().Frame(kDt);
  EXPECT_NEAR(agent->Destination().x, -4.f, 1e-4f);
  (void)older;
}

TEST_F(CleanerTest, ClearsOneItemAFrameWithinItsRadiusThenTheSeatIsFree) {
  // Half a unit from the bot, so it can clear without driving first.
  ModelSeatCaffe* seat = DirtySeat({0, 0, -9.5f}, 3);
  EXPECT_TRUE(seat->Locked());
  booster->AddSeconds(100.f);
  World().Frame(kDt);  // chooses
  // The lock goes on the frame that takes the last item, while the bot lets go of the seat one
  // frame later.
  for (int left : {2, 1, 0}) {
    World().Frame(kDt);
    EXPECT_EQ(seat->garbageBatch->Amount.Value(), left);
  }
  EXPECT_FALSE(seat->Locked());
  EXPECT_EQ(bot->ItemsCleared(), 3);
  EXPECT_EQ(bot->SeatsCleaned(), 1);
  World().Frame(kDt);
  EXPECT_EQ(bot->Seat(), nullptr);
  World().Frames(5, kDt);  // the items flew into the bot and went back to their pool
  ExpectNoErrors();
}

TEST_F(CleanerTest, BoosterRunningOutSendsItBackAndItResumesTheSameSeat) {
  ModelSeatCaffe* seat = DirtySeat({0, 0, 0}, 2);
  booster->AddSeconds(1.f);
  ASSERT_TRUE(Until([&] { return bot->Seat() != nullptr; }, 1));
  // The seat is 10 units away and the bot covers at most 6 a second, so one second of booster
  // cannot get it there. 12 frames are 1.2 seconds.
  World().Frames(12, kDt);  // past the booster's end, before the bot got there
  EXPECT_NEAR(agent->Destination().z, -10.f, 1e-4f);
  // The choice survives the trip back to parking, so cleaning resumes without a new search.
  EXPECT_EQ(bot->Seat(), static_cast<ISeat*>(seat));
  booster->AddSeconds(100.f);
  ASSERT_TRUE(Until([&] { return !seat->Dirty(); }, 10));
  EXPECT_EQ(bot->SeatsCleaned(), 1);
}

// Restaurant tables at the given places, their dish piles holding `dishes`.
Customers::Restaurant::ModelSeatRestaurant* Table(CleanerTest& t, engine::World& w, Vector3 at, int dishes,
                                                  Customers::Common::GoodsDefinition* dish) {
  (void)t;
  auto* o = w.CreateObject("Table");
  o->Tf().SetPosition(at);
  auto* pileObject = w.CreateObject("TableDishes");
  pileObject->Tf().SetPosition(at);
  // Made before the seat, whose setup needs the finished pile.
  auto* pile = &pileObject->AddComponent<World::Stacking::ModelStackableBatch>([&](auto& b) {
    b.definition = dish;
    b.anchor = &pileObject->Tf();
  });
  auto* seat = &o->AddComponent<Customers::Restaurant::ModelSeatRestaurant>([&](auto& s) {
    s.anchor = &o->Tf();
    s.batchDish = pile;
  });
  for (int i = 0; i < dishes; ++i) pile->Spawn(o->Tf());
  return seat;
}

TEST_F(CleanerTest, RestaurantTablesAreCleanedAloneOrAfterCafeSeatsAsNear) {
  // No cafe seat at all: the tables are enough.
  auto* first = Table(*this, World(), {-4, 0, -10}, 2, garbage);
  booster->AddSeconds(100.f);
  World().Frame(kDt);
  EXPECT_EQ(bot->Seat(), static_cast<ISeat*>(first));
  ASSERT_TRUE(Until([&] { return !first->Dirty(); }, 10));
  // Dropping the finished table takes one more frame.
  World().Frame(kDt);
  ASSERT_EQ(bot->Seat(), nullptr);
  // A cafe seat and a table as near: the cafe seat comes first.
  agent->Warp({0, 0, -10});
  // The bot is back at x = 0, which puts the table and the seat 4 units away on either side. The
  // table is made first, so the seat's win does not come from being older.
  auto* table = Table(*this, World(), {-4, 0, -10}, 1, garbage);
  ModelSeatCaffe* cafe = DirtySeat({4, 0, -10}, 1);
  World().Frame(kDt);
  EXPECT_EQ(bot->Seat(), static_cast<ISeat*>(cafe));
  ASSERT_TRUE(Until([&] { return !cafe->Dirty(); }, 10));
  ASSERT_TRUE(Until([&] { return bot->Seat() == static_cast<ISeat*>(table); }, 1));
  ASSERT_TRUE(Until([&] { return !table->Dirty(); }, 10));
  ExpectNoErrors();
}

}  // namespace
