/*
 * Runs the headless app twice on one data folder and reads its text output to check the trigger
 * zones, the door's unlocking and the price of its level. The first run walks the player through
 * the zones and unlocks the door; the second finds the door's node already unlocked. Lines are
 * checked for presence first and then for order.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

using brio::app::RunOptions;
using brio::testing::Has;
using brio::testing::QuietRun;

TEST(HeadlessRunZones, ThePlayerSetsOffTheZonesTheRunUnlocksTheDoorAndPricesItsLevel) {
  brio::testing::TempDir dir;
  const RunOptions o = QuietRun(dir, 600);
  const auto runs = brio::testing::TwoRuns(o);
  const std::string &a = runs.first, &b = runs.second;
  // The paid share counts coins and gems together: 4500 of 12000 + 1500 is 33.3%, while the coins
  // still due are 12000 - 4500 = 7500.
  for (const char* line :
       {"price of the door's level 1: \"12k<sprite name=coin> | 1500<sprite name=gem>\"",
        "still due with 4500 coins paid in: \"7500<sprite name=coin> | 1500<sprite name=gem>\", paid 33.3%",
        "toggle Workbench: player IsWorking on", "toggle Workbench: player IsWorking off",
        "trigger Till: Enter (Player)", "trigger Till: Exit (Player)", "trigger Door: Enter (Player)",
        "door bubble shown", "raising the door's parent node to 1", "unlock announced: the door (node level 0)",
        "door bubble hidden", "player walked through the zones and back",
        "trigger reports Door: Enter 3, Stay 14, Exit 3", "trigger reports Till: Enter 2, Stay 99, Exit 2",
        "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  // Walked in order: the workbench, the door, where the run unlocks it, then the till.
  EXPECT_LT(a.find("IsWorking on"), a.find("trigger Door: Enter"));
  // A missing text gives npos, the largest value, which would pass on the right-hand side of these
  // comparisons; the texts there are therefore in the list above too.
  EXPECT_LT(a.find("trigger Door: Exit"), a.find("trigger Till: Enter"));
  EXPECT_LT(a.find("trigger Door: Enter"), a.find("raising the door's parent"));
  EXPECT_LT(a.find("raising the door's parent"), a.find("unlock announced"));

  // The next run finds the door unlocked: it is announced again when the level is created.
  EXPECT_LT(b.find("unlock announced: the door"), b.find("ready: level 0"));
  EXPECT_TRUE(Has(b, "the door's node is already unlocked (level 0)")) << b;
  EXPECT_FALSE(Has(b, "raising the door's parent")) << b;
}

}  // namespace
