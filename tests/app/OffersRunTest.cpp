#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"

namespace {

using brio::testing::Has;

// The world offers and the start offer: the money offer spawns beside the
// counter, opens its dialog when the player stops there and pays after a
// rewarded video through the mediation stand-in (taken after the first 12 s);
// the booster zone at the shelf pays for free. The first run on a data folder
// shows no start offer, the next one does.
TEST(HeadlessRunOffers, TheMoneyOfferPaysAfterAVideoAndASecondRunShowsTheStartOffer) {
  brio::testing::TempDir dir;
  auto o = brio::testing::QuietRun(dir, 960);
  // The shipped catalog, so that the stand-in fills rewarded videos.
  o.readOnlyFolder = std::string(BRIO_SOURCE_DIR) + "/app/content/readonly";
  std::ostringstream first, second;
  ASSERT_EQ(brio::app::Run(o, first), 0);
  o.frames = 600;
  ASSERT_EQ(brio::app::Run(o, second), 0);

  const std::string a = first.str(), b = second.str();
  for (const char* line :
       {"offers: a rewarded money offer spawned at ", "label \"25 <sprite name=coin>\"",
        "offers: offer dialog opened: \"A gift of coins\"", "placement \"Offer_Offer_MoneyBundle\"",
        "offers: the money offer accepted: a rewarded video through the mediation stand-in",
        "offers: the money offer paid 25 Coins after the video: balance ", "offers: booster \"OfferBot\" runs for 30.00 s",
        "offers: first start of the game on this data folder: no start offer",
        "offers: rewarded money offers paid 1 (25 Coins after a rewarded video), booster zones paid 1",
        "offers: start offers shown 0 (first start of the game)", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_LT(a.find("money offer accepted"), a.find("money offer paid"));
  EXPECT_FALSE(Has(a, "offers: start offer popped up")) << a;

  // The second run in one process meets the mediation stand-in's banner of the first: its errors are not ours.
  for (const char* line : {"offers: start offer popped up: \"Starter pack\"", "offers: start offers shown 1, "})
    EXPECT_TRUE(Has(b, line)) << line << "\n" << b;
}

}  // namespace
