#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

using brio::app::RunOptions;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The money demo: the player takes the bonus pile and the scattered coins on
// its way to the counter, a new player's first delivery there raises its level
// and credits the level's reward, the run buys the till's level as soon as the
// balance covers it, and a second run starts from the stored balance with the
// bonus pile gone and no first-delivery level left to take.
TEST(HeadlessRunLooting, LootedMoneyIsCreditedSpentAndStoredAndTheBonusPileIsTakenOnce) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  const auto runs = brio::testing::TwoRuns(o);
  const std::string &a = runs.first, &b = runs.second;
  for (const char* line :
       {"looting: balance 0 Coins at the start; bonus pile lies there with 25 coins",
        "looting: 8 coins scattered around the chest", "looting: the player reaches the counter; 0 loose coins left",
        "player: reaches level 1; level reward 10 Coins", "looting: transaction 1: Get 10 Coins, balance 10",
        "looting: transaction 2: Get 25 Coins, balance 35", "looting: transaction 3: Spend 30 Coins, balance 5",
        "looting: bought the till's level 1 for 30 Coins; balance 5",
        "looting: transaction 11: Get 1 Coins, balance 13", "bubble \"33<sprite name=coin>\", balance label 13",
        "looting: bubble hidden, balance label 13", "money: balance 13 Coins, ", " loot transactions this run, till level 1",
        "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  // Looted on the way, credited later; bought as soon as the balance covers the price.
  EXPECT_LT(a.find("player: walks to the counter past"), a.find("Get 25 Coins"));
  EXPECT_LT(a.find("Get 25 Coins, balance 35"), a.find("Spend 30"));
  EXPECT_LT(a.find("Spend 30"), a.find("transaction 4: Get 1 Coins"));

  for (const char* line :
       {"looting: balance 13 Coins at the start; bonus pile taken before, gone",
        "looting: transaction 1: Get 1 Coins, balance 14", "looting: transaction 8: Get 1 Coins, balance 21",
        "looting: the till's level 2 costs 60 Coins: balance 21 does not cover it",
        "money: balance 21 Coins, ", "errors: 0"})
    EXPECT_TRUE(Has(b, line)) << line << "\n" << b;
  EXPECT_FALSE(Has(b, "Get 25 Coins")) << b;
  EXPECT_FALSE(Has(b, "first delivery made")) << b;
}

}  // namespace
