#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

// Level 1 is a food court: every venue serves customers who pay, workers
// stock the shelf, the counter and the belt's piles from the bake line, the
// dish bot carries dishes, and the host collects the money piles.
TEST(FoodCourtRun, EveryVenueServesAndPaysAndTheHostCollects) {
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
                           "food court: dish bot booster on for 30.00 s", "food court: the host has collected ",
                           "food court: dish bot carried ", "food court: the player collected ",
                           "stocking: a worker stocked the food court's Milk piles (trip 1, ",
                           "stocking: a worker stocked the food court's Bun piles (trip 1, ",
                           "stocking: a worker stocked the food court's Sushi piles (trip 1, ", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_FALSE(Has(a, "food court: the player collected 0\n")) << a;
  EXPECT_FALSE(Has(a, "food court: dish bot carried 0 ")) << a;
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
