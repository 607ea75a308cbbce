#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

// Level 1 is a food court: every venue serves customers who pay, workers
// stock the shelf, the counter, the belt's piles and the tables from the bake
// line, the dish bot carries dishes to the dish wash, and the player walks
// round the money piles and loots them.
TEST(FoodCourtRun, EveryVenueServesAndPaysAndThePlayerCollects) {
  brio::testing::TempDir dir;
  auto o = brio::testing::QuietRun(dir, 1000);
  o.travel = 1;
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  const std::string a = out.str();
  using brio::testing::Has;
  for (const char* venue :
       {"store", "eatery", "vending machine", "second vending machine", "food belt", "restaurant"}) {
    const std::string arrives = std::string("food court: first ") + venue + " customer arrives";
    const std::string paid = std::string("food court: first ") + venue + " customer paid ";
    EXPECT_TRUE(Has(a, arrives)) << arrives << "\n" << a;
    EXPECT_TRUE(Has(a, paid)) << paid << "\n" << a;
    EXPECT_LT(a.find(arrives), a.find(paid)) << venue;
    const std::string head = std::string("\nfood court: ") + venue + ": customers ";
    const auto at = a.find(head);
    ASSERT_NE(at, std::string::npos) << venue << "\n" << a;
    const std::string summary = a.substr(at + 1, a.find('\n', at + 1) - at - 1);
    EXPECT_EQ(summary.find("served 0,"), std::string::npos) << summary;
  }
  for (const char* line : {"food court: open after the prewarm; customers so far: ",
                           "food court: dish bot booster on for 30.00 s",
                           "player: takes the joystick and the camera at (200.00, 0.00, -14.00)",
                           "food court: the player walks the court's 10 money piles from (200.00, 0.00, -14.00)",
                           "food court: the player loots ", "food court: the player has collected ",
                           "food court: dish bot carried ", "food court: the player collected ",
                           "stocking: a worker stocked the food court's Milk piles (trip 1, ",
                           "stocking: a worker stocked the food court's Bun piles (trip 1, ",
                           "stocking: a worker stocked the food court's Sushi piles (trip 1, ",
                           "stocking: a worker stocked the food court's Steak piles (trip 1, ", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_FALSE(Has(a, "food court: the player collected 0:")) << a;
  // What it collected, by venue: the shared cashbox and the restaurant's tables gave something.
  for (const char* venue : {" from the cashbox (store, eatery, belt)", " from the eatery's tips",
                            " from the vending machine", " from the second vending machine", " from the restaurant\n"})
    EXPECT_TRUE(Has(a, venue)) << venue << "\n" << a;
  EXPECT_FALSE(Has(a, ": 0 from the cashbox")) << a;
  EXPECT_FALSE(Has(a, ", 0 from the restaurant\n")) << a;
  EXPECT_FALSE(Has(a, "food court: the player has collected 0 ")) << a;
  EXPECT_FALSE(Has(a, "food court: the player did not get to ")) << a;
  EXPECT_FALSE(Has(a, "food court: dish bot carried 0 ")) << a;
  // The dishes leave the bot's tower at the dish wash, and the tables eat what the workers bring.
  EXPECT_FALSE(Has(a, " and unloaded 0 at the dish wash")) << a;
  EXPECT_FALSE(Has(a, "the tables ate 0 items")) << a;
  // The court walks the player once the level is ready, not the cafe's route.
  EXPECT_LT(a.find("food court: open after the prewarm"), a.find("food court: the player walks the court's "));
  EXPECT_LT(a.find("food court: the player walks the court's "), a.find("food court: the player loots "));
  EXPECT_LT(a.find("food court: the player loots "), a.find("food court: the player has collected "));
  EXPECT_FALSE(Has(a.substr(a.find("ready: level 1 (Bakery)")), "player: walks to the shelf's give area")) << a;
}

// A run that starts in the court's level keeps the cafe's route for the
// player (the other demos follow it) and walks the court's piles after it,
// from where the route ended.
TEST(FoodCourtRun, ARunStartingInTheCourtWalksItsPilesAfterTheCafesRoute) {
  brio::testing::TempDir dir;
  auto o = brio::testing::QuietRun(dir, 200);
  o.travel = 1;
  std::ostringstream first, second;
  EXPECT_EQ(brio::app::Run(o, first), 0);
  o.travel.reset();
  o.frames = 1800;
  EXPECT_EQ(brio::app::Run(o, second), 0);
  const std::string b = second.str();
  using brio::testing::Has;
  ASSERT_TRUE(Has(b, "stored level 1 (Bakery)")) << b;
  for (const char* line : {"player: takes the joystick and the camera at (-14.00, 0.00, 0.00)",
                           "player: walks along the cafe's tips piles", "food court: the player walks the court's ",
                           "food court: the player loots ", "food court: the player has collected ",
                           "player: walked the whole route", "errors: 0"})
    EXPECT_TRUE(Has(b, line)) << line << "\n" << b;
  EXPECT_LT(b.find("player: walks along the cafe's tips piles"), b.find("food court: the player walks the court's "));
  EXPECT_FALSE(Has(b, "food court: the player walks the court's 10 money piles from (200.00, 0.00, -14.00)")) << b;
  EXPECT_FALSE(Has(b, "food court: the player did not get to ")) << b;
}

// Level 0 has no food court.
TEST(FoodCourtRun, TheFirstLevelHasNoFoodCourt) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 200);
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  EXPECT_FALSE(brio::testing::Has(out.str(), "food court:")) << out.str();
}

}  // namespace
