#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

using brio::app::RunOptions;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The money demo: the looter takes the bonus pile and the scattered coins, the
// run buys a level with them, and a second run starts from the stored balance
// with the bonus pile gone.
TEST(HeadlessRunLooting, LootedMoneyIsCreditedSpentAndStoredAndTheBonusPileIsTakenOnce) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  std::ostringstream first, second;
  ASSERT_EQ(brio::app::Run(o, first), 0);
  ASSERT_EQ(brio::app::Run(o, second), 0);

  const std::string a = first.str(), b = second.str();
  for (const char* line :
       {"looting: balance 0 Coins at the start; bonus pile lies there with 25 coins",
        "looting: 8 coins scattered around the chest", "looting: transaction 1: Get 25 Coins, balance 25",
        "looting: transaction 9: Get 1 Coins, balance 33", "bubble \"33<sprite name=coin>\", balance label 33",
        "looting: transaction 10: Spend 30 Coins, balance 3", "looting: bought the till's level 1 for 30 Coins; balance 3",
        "looting: bubble hidden", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_LT(a.find("the looter walks"), a.find("transaction 1:"));
  EXPECT_LT(a.find("balance 33\n"), a.find("Spend 30"));

  for (const char* line :
       {"looting: balance 3 Coins at the start; bonus pile taken before, gone",
        "looting: transaction 1: Get 1 Coins, balance 4", "looting: transaction 8: Get 1 Coins, balance 11",
        "looting: the till's level 2 costs 60 Coins: balance 11 does not cover it", "errors: 0"})
    EXPECT_TRUE(Has(b, line)) << line << "\n" << b;
  EXPECT_FALSE(Has(b, "Get 25")) << b;
}

}  // namespace
