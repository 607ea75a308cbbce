#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

using brio::testing::Has;

// The shipped catalog, whose waterfalls name the ad units, and the shipped
// experiment response: the first countdown is 180 s. 250 s at 0.25 s a frame
// (the ad services' clock takes at most 1 s a frame) reaches the second
// interstitial.
std::string AdsRun(bool dummyAds) {
  brio::testing::TempDir dir;
  auto o = brio::testing::QuietRun(dir, 1000);
  o.step = 0.25;
  o.readOnlyFolder = std::string(BRIO_SOURCE_DIR) + "/app/content/readonly";
  o.dummyAds = dummyAds;
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  return out.str();
}

// Lines that must appear in this order.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const std::string& line : lines) {
    const std::size_t found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing after what came before: " << line << "\n" << text;
    at = found + line.size();
  }
}

// The game's ad services show the dummies' ads; the demo answers each test
// screen as it opens, whoever asked for the ad.
TEST(AdsRun, TheAdServicesShowTheDummyAdsAndEveryTestScreenIsAnswered) {
  const std::string a = AdsRun(true);
  ExpectInOrder(a, {
      "ads: the dummy providers are forced on the device (ForceDummyAdsOnDevice patched on)",
      "ads: interstitial countdown started at 180.00 s",
      "ads: interstitial AdAvailabilityChanged(true, unit 3f9a1c7be2d40516)",
      "ads: rewarded AdAvailabilityChanged(true, unit a41b7e3c9d2f0658)",
      "ads: rewarded video requested under \"DemoReward\"",
      "ads: the rewarded request pushed the interstitial countdown ",
      "ads: rewarded AdShown(unit a41b7e3c9d2f0658, placement DemoReward)",
      "presses \"grant-reward-button\" on the rewarded video's test screen",
      // The dummy screen hides before it rewards.
      "ads: rewarded AdHidden(unit a41b7e3c9d2f0658, placement DemoReward)",
      "ads: rewarded callback with impression id \"impression\"",
      "ads: rewarded AdRewardEarned(unit a41b7e3c9d2f0658, placement DemoReward; reward coins x5 at DemoReward)",
      "ads: banner shown after 10.00 s (delay 10 s)",
      "ads: interstitial shown under \"common\"; countdown ",
      "ads: interstitial AdShown(unit 3f9a1c7be2d40516, placement common)",
      "ads: presses \"close-button\" on the interstitial's test screen",
      "ads: interstitial closed; countdown 90.00 s",
      "ads: interstitial AdHidden(unit 3f9a1c7be2d40516, placement common)",
      // The next one, after the cooldown: its screen is a new one, answered too.
      "ads: interstitial shown under \"common\"; countdown ",
      "ads: presses \"close-button\" on the interstitial's test screen",
      "ads: interstitial closed; countdown 90.00 s",
      ", refused 0\n",
      "ads: rewarded offers 1, requests 1, callbacks 1 (impression id \"impression\"), failed shows 0\n",
      "analytics: SDK calls by kind: design ",
      "ads: ad events tracked: interstitial_ad_ready, rewarded_ad_suggested, user_tries_to_show_an_ad, "
      "ad_provider_show_request, rewarded_ad_opened, rewarded_ad_closed, rewarded_ad_first_taken_session, "
      "rewarded_ad_first_taken_ever, rewarded_ad_taken, ",
      "interstitial_ad_show_succeeded, interstitial_ad_first_watched_ever, interstitial_ad_closed, ",
      "ads: watched ads: interstitial ",
      "ads: dummy providers; ",
      "errors: 0\n",
  });
  // Due when shown (0 or a little below), the cooldown after.
  const std::string shown = "ads: interstitial shown under \"common\"; countdown ";
  int shows = 0;
  for (std::size_t at = a.find(shown); at != std::string::npos; at = a.find(shown, at + 1), ++shows) {
    const std::size_t from = at + shown.size(), arrow = a.find(" s -> ", from);
    ASSERT_NE(arrow, std::string::npos) << a;
    const double before = std::stod(a.substr(from, arrow - from));
    EXPECT_TRUE(before <= 0.0 && before > -1.0) << a.substr(at, 80);
    EXPECT_EQ(a.substr(arrow, 14), " s -> 90.00 s\n") << a.substr(at, 80);
  }
  // The countdown and the celebration's forward both bring interstitials; every one is answered.
  ASSERT_GE(shows, 2) << a;
  const std::string n = std::to_string(shows);
  EXPECT_TRUE(Has(a, ", shown " + n + ", closed " + n + ", refused 0\n")) << a;
  EXPECT_TRUE(Has(a, "ads: watched ads: interstitial " + n + ", rewarded 1; lifetime: interstitial " + n +
                         ", rewarded 1\n"))
      << a;
  EXPECT_TRUE(Has(a, " shown (interstitial " + n + ", rewarded 1), 1 rewarded, 0 loads failed\n")) << a;
  EXPECT_FALSE(Has(a, "interstitial request refused")) << a;
}

TEST(AdsRun, WithoutTheOptionNoProviderIsInstalledAndTheInterstitialIsRefused) {
  const std::string a = AdsRun(false);
  EXPECT_TRUE(Has(a, "ads: no ad provider is installed: the facade runs over the no-op providers and every load fails"))
      << a;
  EXPECT_TRUE(Has(a, "ads: interstitial request refused: no interstitial available")) << a;
  EXPECT_TRUE(Has(a, "ads: no ad provider installed; 0 loaded, 0 shown (interstitial 0, rewarded 0), 0 rewarded, ")) << a;
  EXPECT_TRUE(Has(a, "ads: watched ads: interstitial 0, rewarded 0; lifetime: interstitial 0, rewarded 0\n")) << a;
  EXPECT_TRUE(Has(a, "errors: 0\n")) << a;
  EXPECT_FALSE(Has(a, " 0 loads failed")) << a;
  EXPECT_FALSE(Has(a, "AdShown")) << a;
  EXPECT_FALSE(Has(a, "interstitial shown under")) << a;
}

TEST(AdsRun, TheOptionIsAFlagInTheHelp) {
  brio::app::RunOptions o;
  EXPECT_FALSE(brio::app::ParseArguments({"--dummy-ads"}, o).has_value());
  EXPECT_TRUE(o.dummyAds);
  EXPECT_TRUE(Has(brio::app::Usage(), "--dummy-ads"));
}

}  // namespace
