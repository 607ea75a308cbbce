#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"

namespace {

using brio::testing::Has;

// The meta demo: the player, standing still in the oven's upgrade zone on its
// route, buys the oven's next level; its experience fills the level bar, the
// celebration runs and the collect press raises the player's own level, whose
// reward the player takes, all within the default run; the booster that
// follows the purchase runs for its time on the game clock; a second run
// continues from the stored levels.
TEST(HeadlessRunMetaA, TheOvenZoneSellsALevelWhoseExperienceRaisesThePlayerAndTheBoosterRunsItsTime) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  const auto runs = brio::testing::TwoRuns(o);
  const std::string &a = runs.first, &b = runs.second;
  for (const char* line :
       {"upgrades: the player heads for the oven's upgrade zone at level 0 (price 40 Gems, balance 100 Gems)",
        "upgrades: the player stands still in the oven's upgrade zone",
        "upgrades: the fill completes; 40 Gems leave the inventory (balance 60 Gems)",
        "upgrades: the oven's node rises to level 1 (price 40 Gems)",
        "boosters: BakeBooster starts for 1.00 s of game time (launch 1)", "boosters: card \"Bake faster\" shows 00:01",
        "boosters: BakeBooster ends after 1.00 s of game time", "level bar: 0/4", "level bar: 3/4",
        "celebration: starts for level 2", "level bar: 4/12 (stars in flight: 0)",
        "celebration: the collect button is pressed (reward 25 Gems)", "celebration: finished",
        "player level: rises to 2", "player: reaches level 2; level reward 25 Gems", "Get 25 Gems, balance 85",
        "skins: the look window opens on the oven's rise (level bar blocked: yes); look 2 is chosen",
        "skins: the bake station shows look 2; venue rating 14",
        "roulette: window shown (\"Roll the roulette\"), 6 sectors; the wheel is rolled", "roulette: stops at ",
        "meta: upgrades bought 1, oven level 1, player level 2, boosters run 1, roulette prize Prize ", ", bake station look 2", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  // The money leaves at the end of the fill; the level follows 0.8 s later;
  // only the press raises the player level.
  EXPECT_LT(a.find("Spend 40 Gems"), a.find("rises to level 1"));
  EXPECT_LT(a.find("rises to level 1"), a.find("BakeBooster starts"));
  EXPECT_LT(a.find("button is pressed"), a.find("player level: rises to 2"));
  EXPECT_LT(a.find("stands still in the oven's upgrade zone"), a.find("the fill completes"));
  for (const char* line : {"upgrades: the oven's node rises to level 2 (price 80 Gems)", "(launch 2)", "level bar: 8/12",
                           "meta: upgrades bought 1, oven level 2, player level 2, boosters run 1", "errors: 0"})
    EXPECT_TRUE(Has(b, line)) << line << "\n" << b;
  EXPECT_FALSE(Has(b, "celebration: starts")) << b;
}

}  // namespace
