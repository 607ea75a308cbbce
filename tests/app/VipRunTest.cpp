#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

using brio::testing::Has;

// The VIP lounge: a guest comes once the level is ready, awaits at its cell by
// the counter, is handed its glazed cakes by the player at the end of its
// route and pays; only the first run on a data folder films the first guest.
TEST(VipRun, TheGuestIsServedByThePlayerAndOnlyTheFirstRunFilmsIt) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  const auto runs = brio::testing::TwoRuns(o);
  const std::string &a = runs.first, &b = runs.second;
  for (const std::string& text : {a, b})
    for (const char* line : {"vip: the lounge opens at (7.50, 0.00, 2.40)", "vip: VIP 1 (", "vip: VIP 1 awaits at ",
                             "vip: the player hands VIP 1 a GlazedCake (1 of ", "vip: VIP 1 is done and will leave",
                             "vip: VIPs came 1, paid in full 1, in part 0, unserved 0", "errors: 0"})
      EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
  EXPECT_TRUE(Has(a, "vip: the camera films the first VIP")) << a;
  EXPECT_TRUE(Has(a, "first-VIP camera shot this run")) << a;
  EXPECT_FALSE(Has(b, "vip: the camera films")) << b;
  EXPECT_TRUE(Has(b, "first-VIP camera shot none this run")) << b;
  EXPECT_LT(a.find("vip: VIP 1 awaits"), a.find("vip: the player hands VIP 1"));
  EXPECT_LT(a.find("vip: the player hands VIP 1"), a.find("pays "));
  // The player's own walk is untouched: it ends empty-handed.
  EXPECT_TRUE(Has(a, "held at most 6 (capacity 3, 6 under the booster), holds 0")) << a;
}

}  // namespace
