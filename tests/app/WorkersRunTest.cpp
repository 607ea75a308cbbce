#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"

namespace {

using brio::testing::Has;

// The workers' demo: two workers hired at scene start haul cakes from the oven's
// tray to the showcase and the bin, a third comes with the spawner's upgrade
// feedback; the buyer pays for what the courier brings and the player, on its
// errands, walks onto the money pile and collects it all.
TEST(HeadlessRunWorkers, WorkersHaulToTheShowcaseAndTheBinAndTheBuyersMoneyIsCollected) {
  brio::testing::TempDir dir;
  std::ostringstream out;
  ASSERT_EQ(brio::app::Run(brio::testing::QuietRun(dir, 900), out), 0);
  const std::string a = out.str();
  for (const char* line :
       {"workers: the spawner (level 2) hired 2 workers at scene start", "workers: worker 1 loaded 3 Cake at the CakeTray",
        "workers: worker 2 loaded 3 Cake at the CakeTray", "unloaded at the CakeShowcase (trip", "unloaded at the CakeBin (trip",
        "workers: the courier brings 2 Cake to the buyer", "workers: the buyer paid 4 Tips for a Cake; its money pile holds 4\n",
        "workers: the player walks onto the buyer's money pile",
        "workers: the spawner is upgraded to level 3; its feedback command fires",
        "workers: the spawner (level 3) hired 1 more on its upgrade feedback, 3 in all", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_LT(a.find("hired 2 workers"), a.find("loaded 3 Cake"));
  EXPECT_LT(a.find("buyer paid"), a.find("the player collected"));

  // The summary adds up: every cake paid at its price, all of it collected.
  const auto at = a.find("workers: 3 hired, ");
  ASSERT_NE(at, std::string::npos) << a;
  int trips = -1, shown = -1, binned = -1, bought = -1, paid = -1, collected = -1;
  ASSERT_EQ(std::sscanf(a.c_str() + at,
                        "workers: 3 hired, %d trips (%d to the showcase, %d to the bin); the buyer bought %d Cake and "
                        "paid %d Tips; the player collected %d",
                        &trips, &shown, &binned, &bought, &paid, &collected),
            6)
      << a.substr(at, 160);
  EXPECT_EQ(trips, shown + binned);
  EXPECT_GT(shown, 0);
  EXPECT_GT(binned, 0);
  EXPECT_GT(bought, 0);
  EXPECT_EQ(paid, 4 * bought);
  EXPECT_EQ(collected, paid);
  EXPECT_TRUE(Has(a, "workers: the player collected " + std::to_string(collected) + " Tips from the buyer's pile")) << a;
}

}  // namespace
