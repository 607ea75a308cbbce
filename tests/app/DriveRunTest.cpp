#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

// The drive-through lane: cars come along the entry road, wait at the window
// until the cakes the workers bring fill their order, are handed it, pay and drive off.
TEST(DriveRun, VehiclesAreServedAtTheWindowAndTheSummaryCountsThem) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  const std::string a = out.str();
  using brio::testing::Has;
  for (const char* line : {"drive: vehicle 1 enters the lane, ordering ", "drive: vehicle 1 waits at the window at (160.00, 0.00, 0.00)",
                           "drive: vehicle 1 is handed its order", "drive: vehicle 1 drove off",
                           "drive: vehicle 2 enters the lane", "drive: vehicles came ", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_FALSE(Has(a, "drive: vehicles came 0")) << a;
  EXPECT_FALSE(Has(a, "money paid into the window's pile 0\n")) << a;
  EXPECT_LT(a.find("drive: vehicle 1 is handed its order"), a.find("drive: vehicle 1 drove off"));
}

// The courier lane beside it, once the level is ready: riders are handed their
// order and pay the node table's price per item (4 + 1, the premium row locked).
// Hired workers stock its window from the cakes of its own branch of the bake line.
TEST(DriveRun, TheCourierLaneServesRidersAtItsTablePrice) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  const std::string a = out.str();
  using brio::testing::Has;
  for (const char* line : {"courier lane: rider 1 enters the lane, ordering ", "courier lane: rider 1 is handed its order",
                           "courier lane: riders came ", "each priced 5 by the node table",
                           "stocking: a worker stocked the courier window's pile (trip 1, ", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_LT(a.find("ready: level 0"), a.find("courier lane: rider 1 enters"));
  EXPECT_FALSE(Has(a, "courier lane: riders came 0")) << a;
  EXPECT_FALSE(Has(a, "money paid into the courier window's pile 0\n")) << a;
  EXPECT_FALSE(Has(a, " items in 0 trips to the courier window's pile")) << a;
  EXPECT_LT(a.find("stocking: a worker stocked the courier window's pile (trip 1, "),
            a.find("courier lane: rider 1 is handed its order"));
}

}  // namespace
