#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"

namespace {

using brio::testing::Has;

// The levels map of the demo level: three venues on two floors, the first
// owned and current; it is browsed and closed; the first venue's income is
// collected once it reaches its minimum; the reminder scheduler holds the next
// launch 12 hours ahead, the venue's full income and the daily action's
// recharge; the daily money action pays once; a second run, whose wall
// clock starts before the first run's stamp, counts from its own start.
TEST(HeadlessRunMetaB, TheLevelsMapShowsItsVenuesTheFirstVenuesIncomeIsCollectedAndRemindersScheduled) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 900);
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
          "levels map: closed (visible no)", "passive income: Corner Cafe holds 0/60 (0%, collectable in 00:10)",
          "passive income: collected 5 Dollars from Corner Cafe (balance ", "venues owned: 1 of 3",
          "notifications scheduled: 3; ScheduleNextLaunch at 2026-01-01T12:00:10+00:00; ScheduleDailyOffer at "
          "2026-01-02T00:00:09+00:00; SchedulePassiveIncome at 2026-01-01T00:02:10+00:00",
          "errors: 0"})
      EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
  EXPECT_LT(a.find("levels map: shown for browsing"), a.find("levels map: closed"));
  EXPECT_TRUE(Has(a, "(balance 5, now holds 0/60)")) << a;
  EXPECT_TRUE(Has(a, "daily action: used; 15 Dollars granted (balance 20); recharged in 23:59:59; reminder stored for "
                     "local second 1767312009"))
      << a;
  // The second run's clock starts before the first run's use: one full cooldown at most, less the game time run.
  EXPECT_TRUE(Has(b, "daily action: recharging, 23:59:")) << b;
  EXPECT_FALSE(Has(b, "daily action: used")) << b;
  EXPECT_TRUE(Has(b, "(balance 25, now holds 0/60)")) << "the first run's money is kept\n" << b;
}

}  // namespace
