#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"

namespace {

using brio::testing::Has;

// The shop's script over two short runs (no interstitial yet, so no no-ads
// popup): the first takes the money product (its coins fly to the Gold label)
// and the endless booster; the second keeps the booster and takes the no-ads
// product once the banner has shown, which stops the interstitial countdown
// and hides the banner. Nothing is granted twice.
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

// The default run (its length, the shipped ad units): its first interstitial closes and opens the no-ads
// popup, and late in the run the script takes the no-ads product from it, which
// closes the popup, stops the countdown and hides the banner. The interstitial
// and the rewarded videos the ad demos show come before.
TEST(HeadlessRunShop, AFullFirstRunTakesTheNoAdsProductFromItsPopupAfterTheInterstitial) {
  brio::testing::TempDir dir;
  auto o = brio::testing::QuietRun(dir, 1500);
  o.readOnlyFolder = std::string(BRIO_SOURCE_DIR) + "/app/content/readonly";  // the ad units
  std::ostringstream out;
  ASSERT_EQ(brio::app::Run(o, out), 0);
  const std::string a = out.str();
  for (const char* line :
       {"shop: takes \"gold_pack\" (money product); Gold balance 0 -> 500",
        "offers: product popup opened after the interstitial closed: \"Play without ads\"",
        "offers: the take button of the no-ads popup is pressed", "offers: the no-ads popup closed with the purchase",
        "shop: takes \"no_ads\" (no ads, from its popup); no-ads node 0 -> 1, interstitial countdown ",
        "shop: with no ads the interstitial countdown stopped at ", "; banner hidden, ads allowed: no",
        "shop purchase granted: gold_pack (500 Gold), endless_turbo (Turbo endless), no_ads (ads off)",
        "shop: products owned: no_ads, endless_turbo, starter_bundle; Gold balance 500",
        "\n  interstitial shown: 1 in this run", "\n  shop purchase granted: 3, the last \"no_ads\"", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_LT(a.find("ads: interstitial closed"), a.find("takes \"no_ads\""));
  EXPECT_LT(a.find("ads: banner shown after 10.00 s"), a.find("takes \"no_ads\""));
  EXPECT_LT(a.find("offers: the money offer paid"), a.find("takes \"no_ads\""));
  EXPECT_FALSE(Has(a, "still runs")) << a;
}

}  // namespace
