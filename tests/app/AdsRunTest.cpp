#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

using brio::testing::Has;

// The shipped catalog, whose waterfalls name the ad units.
std::string AdsRun(bool dummyAds) {
  brio::testing::TempDir dir;
  auto o = brio::testing::QuietRun(dir, 600);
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

TEST(AdsRun, TheDummyProvidersPreloadShowAndReportBothFullScreenFormats) {
  const std::string a = AdsRun(true);
  ExpectInOrder(a, {
      "ads: the dummy providers are forced on the device (ForceDummyAdsOnDevice patched on)",
      "ads: interstitial AdAvailabilityChanged(true, unit 3f9a1c7be2d40516)",
      "ads: shows the interstitial at \"demo_interstitial\"",
      "ads: interstitial AdShown(unit 3f9a1c7be2d40516, placement demo_interstitial)",
      "ads: presses \"close-button\"",
      "ads: interstitial AdHidden(unit 3f9a1c7be2d40516, placement demo_interstitial)",
      "ads: rewarded AdAvailabilityChanged(true, unit a41b7e3c9d2f0658)",
      "ads: rewarded AdShown(unit a41b7e3c9d2f0658, placement demo_rewarded)",
      "presses \"grant-reward-button\"",
      // The dummy screen hides before it rewards.
      "ads: rewarded AdHidden(unit a41b7e3c9d2f0658, placement demo_rewarded)",
      "ads: rewarded AdRewardEarned(unit a41b7e3c9d2f0658, placement demo_rewarded; reward coins x5 at demo_rewarded)",
      "ads: ad events tracked: interstitial_ad_ready, user_tries_to_show_an_ad, ad_provider_show_request, "
      "interstitial_ad_show_succeeded, interstitial_ad_first_watched_ever, interstitial_ad_closed, "
      "user_tries_to_show_an_ad, ad_provider_show_request, rewarded_ad_opened, rewarded_ad_closed, "
      "rewarded_ad_first_taken_session, rewarded_ad_first_taken_ever, rewarded_ad_taken\n",
      "ads: watched ads: interstitial 1, rewarded 1; lifetime: interstitial 1, rewarded 1\n",
      "ads: dummy providers; ",
      // The game's rewarded service shows the level's offer too; its screen stays unanswered.
      " shown (interstitial 1, rewarded 2), 1 rewarded, 0 loads failed\n",
      "errors: 0\n",
  });
}

TEST(AdsRun, WithoutTheOptionNoProviderIsInstalledAndEveryLoadFails) {
  const std::string a = AdsRun(false);
  EXPECT_TRUE(Has(a, "ads: no ad provider is installed: the facade runs over the no-op providers and every load fails"))
      << a;
  EXPECT_TRUE(Has(a, "ads: no ad provider installed; 0 loaded, 0 shown (interstitial 0, rewarded 0), 0 rewarded, ")) << a;
  EXPECT_FALSE(Has(a, " 0 loads failed")) << a;
  EXPECT_FALSE(Has(a, "AdShown")) << a;
}

TEST(AdsRun, TheOptionIsAFlagInTheHelp) {
  brio::app::RunOptions o;
  EXPECT_FALSE(brio::app::ParseArguments({"--dummy-ads"}, o).has_value());
  EXPECT_TRUE(o.dummyAds);
  EXPECT_TRUE(Has(brio::app::Usage(), "--dummy-ads"));
}

}  // namespace
