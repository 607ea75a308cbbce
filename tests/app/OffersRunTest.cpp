#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

using brio::testing::Has;

brio::app::RunOptions Options(const std::filesystem::path& dir) {
  brio::app::RunOptions o;
  o.frames = 600;
  o.dataFolder = dir;
  // The shipped catalog, so that the stand-in fills rewarded videos.
  o.readOnlyFolder = std::string(BRIO_SOURCE_DIR) + "/app/content/readonly";
  o.logNone = true;
  return o;
}

// Two runs on one data folder, in one process. In both the money offer spawns
// beside the counter, opens its dialog when the player stops there and pays
// after a rewarded video through the mediation stand-in, taken once the ad
// services' scripted video has played. The first run has no start offer and
// no booster zone; the second shows the start offer, and the zone at the shelf
// pays for free.
TEST(HeadlessRunOffers, TheMoneyOfferPaysAfterAVideoAndASecondRunShowsTheStartOffer) {
  brio::testing::TempDir dir;
  const auto runs = brio::testing::TwoRuns(Options(dir.Path()));
  const std::string &a = runs.first, &b = runs.second;
  for (const std::string* text : {&a, &b}) {
    for (const char* line :
         {"offers: a rewarded money offer spawned at ", "label \"25 <sprite name=coin>\"",
          "offers: offer dialog opened: \"A gift of coins\"", "placement \"Offer_Offer_MoneyBundle\"",
          "offers: the money offer accepted: a rewarded video through the mediation stand-in",
          "offers: the money offer paid 25 Coins after the video: balance ",
          "offers: rewarded money offers paid 1 (25 Coins after a rewarded video)", "errors: 0"})
      EXPECT_TRUE(Has(*text, line)) << line << "\n" << *text;
    EXPECT_LT(text->find("money offer accepted"), text->find("money offer paid"));
    // The scripted request keeps its video: the offer takes the next one.
    EXPECT_LT(text->find("ads: rewarded callback with impression id"), text->find("money offer accepted")) << *text;
  }

  for (const char* line : {"offers: first start of the game on this data folder: no start offer",
                           "booster zones paid 0", "offers: start offers shown 0 (first start of the game)"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_FALSE(Has(a, "offers: start offer popped up")) << a;
  EXPECT_FALSE(Has(a, "Helper bot")) << a;

  for (const char* line :
       {"run number 2 on this data folder", "offers: start offer popped up: \"Starter pack\"",
        "offers: booster \"OfferBot\" runs for 30.00 s",
        "offers: rewarded money offers paid 1 (25 Coins after a rewarded video), booster zones paid 1",
        "offers: start offers shown 1, "})
    EXPECT_TRUE(Has(b, line)) << line << "\n" << b;
}

}  // namespace
