#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/ChildProcess.h"

namespace {

using brio::testing::Has;

constexpr const char* kDirVariable = "BRIO_OFFERS_RUN_DIR";

brio::app::RunOptions Options(const std::filesystem::path& dir) {
  brio::app::RunOptions o;
  o.frames = 600;
  o.dataFolder = dir;
  // The shipped catalog, so that the stand-in fills rewarded videos.
  o.readOnlyFolder = std::string(BRIO_SOURCE_DIR) + "/app/content/readonly";
  o.logNone = true;
  return o;
}

// The first run on a data folder, in a process of its own (the mediation
// stand-in serves one run per process): no start offer and no world offers.
TEST(HeadlessRunOffers, FirstRun) {
  const char* dir = std::getenv(kDirVariable);
  if (dir == nullptr) GTEST_SKIP() << "started by TheMoneyOfferPaysAfterAVideoAndASecondRunShowsTheStartOffer";
  std::ostringstream out;
  ASSERT_EQ(brio::app::Run(Options(dir), out), 0);
  const std::string a = out.str();
  for (const char* line :
       {"offers: the rewarded offers in the world come from the second run on this data folder",
        "offers: first start of the game on this data folder: no start offer",
        "offers: rewarded money offers paid 0, booster zones paid 0",
        "offers: start offers shown 0 (first start of the game)", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_FALSE(Has(a, "offers: start offer popped up")) << a;
  EXPECT_FALSE(Has(a, "offers: offer dialog opened")) << a;
}

// The next run on the same folder shows the start offer; the money offer
// spawns beside the counter, opens its dialog when the player stops there and
// pays after a rewarded video through the mediation stand-in; the booster zone
// at the shelf pays for free.
TEST(HeadlessRunOffers, TheMoneyOfferPaysAfterAVideoAndASecondRunShowsTheStartOffer) {
  brio::testing::TempDir dir;
  ASSERT_EQ(brio::testing::RunTestInChild("HeadlessRunOffers.FirstRun",
                                          {std::string(kDirVariable) + "=" + dir.Path().string()}),
            0);
  std::ostringstream out;
  ASSERT_EQ(brio::app::Run(Options(dir.Path()), out), 0);
  const std::string b = out.str();
  for (const char* line :
       {"run number 2 on this data folder", "offers: start offer popped up: \"Starter pack\"",
        "offers: a rewarded money offer spawned at ", "label \"25 <sprite name=coin>\"",
        "offers: offer dialog opened: \"A gift of coins\"", "placement \"Offer_Offer_MoneyBundle\"",
        "offers: booster \"OfferBot\" runs for 30.00 s",
        "offers: the money offer accepted: a rewarded video through the mediation stand-in",
        "offers: the money offer paid 25 Coins after the video: balance ",
        "offers: rewarded money offers paid 1 (25 Coins after a rewarded video), booster zones paid 1",
        "offers: start offers shown 1, ",
        "errors: 0"})
    EXPECT_TRUE(Has(b, line)) << line << "\n" << b;
  EXPECT_LT(b.find("money offer accepted"), b.find("money offer paid"));
}

}  // namespace
