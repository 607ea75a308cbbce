#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"

namespace {

using brio::testing::Has;

// The levels map of the demo level: three venues on two floors, the first
// owned and current; it is browsed and closed; the first venue's income is
// collected from its venue window once it reaches its minimum; the reminder
// scheduler holds the next launch 12 hours ahead, the venue's full income and
// the daily action's recharge; the daily money action pays once. Near the end the next venue is
// bought: the map shows it, reveals it with its floor, the popup names it and
// its button starts the load of its level. A second run, ten minutes later on
// the wall clock, continues at that venue with the first venue's income full.
TEST(HeadlessRunMetaB, TheLevelsMapShowsItsVenuesTheFirstVenuesIncomeIsCollectedAndRemindersScheduled) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 900);
  const auto runs = brio::testing::TwoRuns(o);
  const std::string &a = runs.first, &b = runs.second;
  for (const std::string& text : {a, b})
    for (const char* line :
         {"levels map: 3 venues on 2 floors; current venue ", "levels map: Corner Cafe (level 0, requires player level 1): open",
          "levels map: Rooftop Bistro (level 2, requires player level 9): locked",
          "levels map: closed (visible no)", "passive income: collected ", "errors: 0"})
      EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
  for (const char* line :
       {"levels map: 3 venues on 2 floors; current venue Corner Cafe; floors shown: yes no",
        "levels map: Corner Cafe (level 0, requires player level 1): open and current",
        "levels map: Harbour Diner (level 1, requires player level 5): locked",
        "levels map: shown for browsing at Corner Cafe (close button on, camera at (0.00, 20.00, -15.00))",
        "passive income: Corner Cafe holds 0/60 (0%, collectable in 00:08)",
        "venue window: Corner Cafe shows 5/60 (take button on)",
        "passive income: collected 5 Dollars from Corner Cafe's window (balance 5, now holds 0/60)",
        "levels map: bought Harbour Diner (node level 1); current venue Harbour Diner, stored level 1; map visible "
        "yes, close button off",
        "levels map: revealing Harbour Diner (its floor shown yes)",
        "levels map: Harbour Diner revealed; the popup shows Harbour Diner",
        "levels map: the popup's button pressed (interactable yes); loading level 1",
        "venues owned: 2 of 3 (Corner Cafe, Harbour Diner); current venue Harbour Diner",
        "notifications scheduled: 3; ScheduleNextLaunch at 2026-01-01T12:00:10+00:00; ScheduleDailyOffer at "
        "2026-01-02T00:00:09+00:00; SchedulePassiveIncome at 2026-01-01T00:02:10+00:00"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_LT(a.find("levels map: shown for browsing"), a.find("levels map: closed"));
  EXPECT_LT(a.find("levels map: bought"), a.find("levels map: revealing"));
  EXPECT_LT(a.find("levels map: revealing"), a.find("the popup's button pressed"));
  EXPECT_TRUE(Has(a, "daily action: used; 15 Dollars granted (balance 20); recharged in 23:59:59; reminder stored for "
                     "local second 1767312009"))
      << a;
  for (const char* line :
       {"wall clock: ten minutes after the last run, 2026-01-01T00:10:15+00:00",
        "levels map: 3 venues on 2 floors; current venue Harbour Diner; floors shown: yes no",
        "levels map: Harbour Diner (level 1, requires player level 5): open and current",
        "levels map: continuing at Harbour Diner, bought in an earlier run; Corner Cafe accrued 60 meanwhile",
        "levels map: shown for browsing at Harbour Diner", "ready: level 1 (Bakery)",
        "venue window: Corner Cafe shows 60/60 (take button on)",
        "passive income: collected 60 Dollars from Corner Cafe's window (balance 80, now holds 0/60)",
        // The daily action's recharge, ten minutes and the first run's own time nearer.
        "daily action: recharging, 23:49:", "venues owned: 2 of 3 (Corner Cafe, Harbour Diner); current venue Harbour Diner",
        "notifications scheduled: 3; ScheduleNextLaunch at 2026-01-01T12:10:25+00:00; ScheduleDailyOffer at "
        "2026-01-02T00:00:08+00:00; SchedulePassiveIncome at 2026-01-01T00:12:25+00:00"})
    EXPECT_TRUE(Has(b, line)) << line << "\n" << b;
  EXPECT_FALSE(Has(b, "daily action: used")) << b;
  EXPECT_FALSE(Has(b, "levels map: bought")) << b;
}

}  // namespace
