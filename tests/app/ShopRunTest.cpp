#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"

namespace {

using brio::testing::Has;

// The shop's script: the first run takes the money product (its coins fly to
// the Gold label) and the endless booster; the second keeps the booster and
// takes the no-ads product once the banner has shown, which stops the
// interstitial countdown and hides the banner. Nothing is granted twice.
TEST(HeadlessRunShop, TheScriptTakesTheMoneyTheEndlessBoosterAndLaterTheNoAdsProduct) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  const auto runs = brio::testing::TwoRuns(o);
  const std::string &a = runs.first, &b = runs.second;

  for (const char* line :
       {"shop: takes \"gold_pack\" (money product); Gold balance 0 -> 500", "coins landed on the Gold balance label",
        "shop: takes \"endless_turbo\" (endless booster); booster Turbo active: yes, ends: never, kept across runs: yes; "
        "bundle \"starter_bundle\" hidden",
        "shop purchase granted: gold_pack (500 Gold), endless_turbo (Turbo endless)",
        "shop: products owned: endless_turbo, starter_bundle; Gold balance 500", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_FALSE(Has(a, "takes \"no_ads\"")) << a;
  EXPECT_LT(a.find("takes \"gold_pack\""), a.find("coins landed"));

  for (const char* line :
       {"shop: takes \"gold_pack\" (money product); Gold balance 500 -> 1000",
        "shop: \"endless_turbo\" is owned from an earlier run; booster Turbo endless: yes",
        "shop: takes \"no_ads\" (no ads); no-ads node 0 -> 1", "shop: with no ads the interstitial countdown stopped at ",
        "; banner hidden, ads allowed: no", "shop purchase granted: gold_pack (500 Gold), no_ads (ads off)",
        "shop: products owned: no_ads, endless_turbo, starter_bundle; Gold balance 1000", "errors: 0"})
    EXPECT_TRUE(Has(b, line)) << line << "\n" << b;
  EXPECT_LT(b.find("ads: banner shown after 5.00 s"), b.find("takes \"no_ads\""));
}

}  // namespace
