#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"

namespace {

using brio::testing::Has;

// The levels map of the demo level: three venues on two floors, the first
// owned and current; it is browsed and closed; the reminder scheduler sets the
// next-launch reminder 12 hours ahead; a second run finds the same map.
TEST(HeadlessRunMetaB, TheLevelsMapShowsItsVenuesAndTheNextLaunchReminderIsScheduled) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 200);
  std::ostringstream first, second;
  ASSERT_EQ(brio::app::Run(o, first), 0);
  ASSERT_EQ(brio::app::Run(o, second), 0);
  const std::string a = first.str(), b = second.str();
  for (const std::string& text : {a, b})
    for (const char* line :
         {"levels map: 3 venues on 2 floors; current venue Corner Cafe; floors shown: yes no",
          "levels map: Corner Cafe (level 0, requires player level 1): open and current",
          "levels map: Harbour Diner (level 1, requires player level 5): locked",
          "levels map: shown for browsing at Corner Cafe (close button on, camera at (0.00, 20.00, -15.00))",
          "levels map: closed (visible no)", "venues owned: 1 of 3", "notifications scheduled: 1; ScheduleNextLaunch at ",
          "errors: 0"})
      EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
  EXPECT_LT(a.find("levels map: shown for browsing"), a.find("levels map: closed"));
}

}  // namespace
