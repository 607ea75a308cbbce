#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"

namespace {

using brio::testing::Has;

// The machines' demo: the truck-fed flour source, the mixer the player works
// at the workbench, the cookie oven and the merger, switched on once the level
// is ready; the summary agrees with the timed lines.
TEST(HeadlessRunMachines, TheMachinesMakeTheirGoodsAndTheMergerChainsCookiesIntoCrates) {
  brio::testing::TempDir dir;
  std::ostringstream out;
  ASSERT_EQ(brio::app::Run(brio::testing::QuietRun(dir, 600), out), 0);
  const std::string a = out.str();
  for (const char* line :
       {"machines: a flour source fed by its truck, a mixer worked at the workbench, a cookie oven and a cookie merger "
        "switch on",
        "machines: the flour truck is parked (arrival 1)", "machines: the flour source made 1 Flour",
        "machines: the player works the mixer", "machines: the player leaves the mixer",
        "machines: the mixer made 1 Dough, 1 so far", "machines: the cookie oven made 1 Cookie, 1 so far",
        "the merger's cells hold 1 CookieBox and 0 CookieCrate", "CookieCrate\n", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  // Nothing of the corner runs during the prewarm.
  EXPECT_LT(a.find("ready: level 0"), a.find("machines: "));
  // The mixer only runs while the player stands in its area.
  EXPECT_LT(a.find("machines: the player works the mixer"), a.find("machines: the mixer made"));

  const auto at = a.find("machines: the source made ");
  ASSERT_NE(at, std::string::npos) << a;
  int flour = -1, arrivals = -1, dough = -1, cookies = -1, merges = -1, boxes = -1, crates = -1;
  ASSERT_EQ(std::sscanf(a.c_str() + at,
                        "machines: the source made %d Flour in %d truck arrivals, the mixer %d Dough, the cookie oven %d "
                        "Cookie; %d merges, cells hold %d CookieBox and %d CookieCrate",
                        &flour, &arrivals, &dough, &cookies, &merges, &boxes, &crates),
            7)
      << a.substr(at, 200);
  EXPECT_GT(flour, 0);
  EXPECT_GT(arrivals, 0);
  EXPECT_GT(dough, 0);
  EXPECT_TRUE(Has(a, "machines: the mixer made 1 Dough, " + std::to_string(dough) + " so far")) << a;
  EXPECT_TRUE(Has(a, "machines: the cookie oven made 1 Cookie, " + std::to_string(cookies) + " so far")) << a;
  // Every cookie is in the cells as boxes (2) and crates (4), or still on its
  // way: in the hand, in a cell alone, or a result waiting its delay.
  EXPECT_GT(crates, 0);
  EXPECT_LE(2 * boxes + 4 * crates, cookies);
  EXPECT_GE(merges, crates * 3);
}

}  // namespace
