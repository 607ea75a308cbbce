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

// Every interstitial the services show comes due (0 or a little below) and
// starts the cooldown; returns how many were shown.
int EveryShowFollowsTheCountdown(const std::string& a) {
  const std::string shown = "ads: interstitial shown under \"common\"; countdown ";
  int shows = 0;
  for (std::size_t at = a.find(shown); at != std::string::npos; at = a.find(shown, at + 1), ++shows) {
    const std::size_t from = at + shown.size(), arrow = a.find(" s -> ", from);
    EXPECT_NE(arrow, std::string::npos) << a;
    if (arrow == std::string::npos) break;
    const double before = std::stod(a.substr(from, arrow - from));
    EXPECT_TRUE(before <= 0.0 && before > -1.0) << a.substr(at, 80);
    EXPECT_EQ(a.substr(arrow, 14), " s -> 90.00 s\n") << a.substr(at, 80);
  }
  // The countdown and the celebration's forward both bring interstitials.
  EXPECT_GE(shows, 2) << a;
  return shows;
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
      // The offer dialog's suggestion comes beside the ad services' own.
      "ads: ad events tracked: interstitial_ad_ready, rewarded_ad_suggested, rewarded_ad_suggested, user_tries_to_show_an_ad, "
      "ad_provider_show_request, rewarded_ad_opened, rewarded_ad_closed, rewarded_ad_first_taken_session, "
      "rewarded_ad_first_taken_ever, rewarded_ad_taken, ",
      "interstitial_ad_show_succeeded, interstitial_ad_first_watched_ever, interstitial_ad_closed, ",
      "ads: watched ads: interstitial ",
      "ads: dummy providers; ",
      "errors: 0\n",
  });
  // The world's money offer takes the next video, through the same providers, its screen answered too.
  ExpectInOrder(a, {
      "ads: rewarded AdRewardEarned(unit a41b7e3c9d2f0658, placement DemoReward; ",
      "offers: the money offer accepted: a rewarded video through the dummy providers",
      "ads: rewarded AdShown(unit a41b7e3c9d2f0658, placement Offer_Offer_MoneyBundle)",
      "presses \"grant-reward-button\" on the rewarded video's test screen",
      "ads: rewarded AdRewardEarned(unit a41b7e3c9d2f0658, placement Offer_Offer_MoneyBundle; ",
      "offers: the money offer paid 25 Coins after the video",
  });
  const std::string n = std::to_string(EveryShowFollowsTheCountdown(a));
  EXPECT_TRUE(Has(a, ", shown " + n + ", closed " + n + ", refused 0\n")) << a;
  EXPECT_TRUE(Has(a, "ads: watched ads: interstitial " + n + ", rewarded 2; lifetime: interstitial " + n +
                         ", rewarded 2\n"))
      << a;
  EXPECT_TRUE(Has(a, " shown (interstitial " + n + ", rewarded 2), 2 rewarded, 0 loads failed\n")) << a;
  EXPECT_FALSE(Has(a, "interstitial request refused")) << a;
}

// Without the option the SDK picks the mediation providers over the scripted
// stand-in: the no-fill and the late fill of the interstitial's waterfall, then
// the same ad services show what the stand-in filled; no test screen opens.
TEST(AdsRun, WithoutTheOptionTheAdServicesShowTheMediationAds) {
  const std::string a = AdsRun(false);
  ExpectInOrder(a, {
      "ads: the mediation providers are in use over the mediation SDK's stand-in",
      "ads: interstitial countdown started at 180.00 s",
      "ads: interstitial provider load failed 3f9a1c7be2d40516",
      "ads: interstitial provider loaded 8c2e5d0a4b7f1963",
      "ads: interstitial AdAvailabilityChanged(true, unit 8c2e5d0a4b7f1963)",
      "ads: rewarded video requested under \"DemoReward\"",
      "mediation stand-in, rewarded: ShowAd(rewarded, a41b7e3c9d2f0658, DemoReward, ",
      "ads: rewarded AdShown(unit a41b7e3c9d2f0658, placement DemoReward)",
      "ads: rewarded callback with impression id \"impression\"",
      "mediation stand-in, banner: ShowBanner(d7c3a9e1f05b2648)",
      "ads: banner shown after 10.00 s (delay 10 s)",
      // The late-filled ad is the first one the countdown shows.
      "mediation stand-in, interstitial: ShowAd(interstitial, 8c2e5d0a4b7f1963, common, ",
      "ads: interstitial shown under \"common\"; countdown ",
      "ads: interstitial AdShown(unit 8c2e5d0a4b7f1963, placement common)",
      "ads: interstitial closed; countdown 90.00 s",
      ", refused 0\n",
      "ads: rewarded offers 1, requests 1, callbacks 1 (impression id \"impression\"), failed shows 0\n",
      "ads: watched ads: interstitial ",
      "ads: mediation providers; ",
      "mediation: ads loaded ",
      "errors: 0\n",
  });
  ExpectInOrder(a, {
      "ads: rewarded callback with impression id \"impression\"",
      "offers: the money offer accepted: a rewarded video through the mediation stand-in",
      "mediation stand-in, rewarded: ShowAd(rewarded, a41b7e3c9d2f0658, Offer_Offer_MoneyBundle, ",
      "ads: rewarded AdShown(unit a41b7e3c9d2f0658, placement Offer_Offer_MoneyBundle)",
      "offers: the money offer paid 25 Coins after the video",
  });
  const std::string n = std::to_string(EveryShowFollowsTheCountdown(a));
  EXPECT_TRUE(Has(a, ", shown " + n + ", closed " + n + ", refused 0\n")) << a;
  EXPECT_TRUE(Has(a, "ads: watched ads: interstitial " + n + ", rewarded 2; lifetime: interstitial " + n +
                         ", rewarded 2\n"))
      << a;
  EXPECT_TRUE(Has(a, " shown (interstitial " + n + ", rewarded 2), 2 rewarded, 1 loads failed\n")) << a;
  for (const char* absent : {"interstitial request refused", "test screen", "dummy", "no ad provider"})
    EXPECT_FALSE(Has(a, absent)) << absent << "\n" << a;
}

TEST(AdsRun, TheOptionIsAFlagInTheHelp) {
  brio::app::RunOptions o;
  EXPECT_FALSE(brio::app::ParseArguments({"--dummy-ads"}, o).has_value());
  EXPECT_TRUE(o.dummyAds);
  EXPECT_TRUE(Has(brio::app::Usage(), "--dummy-ads"));
}

}  // namespace
