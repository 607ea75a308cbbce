#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

// Level 0 is a cafe: customers come, are served, eat and leave during the
// prewarm and after it; workers stock its goods pile from the bake line and
// the drive-through window's pile; the money stays in the piles for the
// player; the cleaner clears seats.
TEST(CafeRun, CustomersVisitTheCafeAndTheSummaryCountsThem) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  const std::string a = out.str();
  using brio::testing::Has;
  for (const char* line :
       {"cafe: customer 1 spawned, ordering ", "cafe: customer 1 paid ", "cafe: customer 1 sits down to eat",
        "cafe: customer 1 left", "cafe: open after the prewarm with ", "cafe: cleaner booster on for 4.00 s",
        "cafe: cleaner booster over; seats cleaned ", "cafe: customers spawned ", "cafe: money paid into piles ",
        "cafe: the player topped the goods pile up with ",
        "cafe: happiness/cap over time ", "cafe: seats cleaned ",
        "stocking: a worker stocked the cafe's goods pile (trip 1, ",
        "stocking: a worker stocked the drive-through window's pile (trip 1, ", "stocking: the bake line baked ",
        "walkway: the player can ride the walkway at (24.00, 0.00, 3.50)", "walkway: the player rode it for ",
        "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_FALSE(Has(a, "cafe: seats cleaned 0 ")) << a;
  EXPECT_FALSE(Has(a, "cafe: the host")) << a;  // nobody scripted collects the money
  EXPECT_LT(a.find("cafe: customer 1 paid "), a.find("cafe: customer 1 left"));
}

}  // namespace
