#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

using brio::testing::Has;

// The run's ads go through the mediation plug-in over the scripted stand-in:
// the SDK starts it, both waterfalls load (a no-fill, then a late fill), the
// facade shows an interstitial, a rewarded video and the banner.
TEST(HeadlessRunMediation, AdsLoadAndShowThroughTheMediationStandIn) {
  brio::testing::TempDir dir;
  auto o = brio::testing::QuietRun(dir, 600);
  std::filesystem::create_directories(dir.Path() / "readonly" / "Zephyr" / "Configuration");
  std::filesystem::copy_file(std::filesystem::path(BRIO_SOURCE_DIR) / "app/content/readonly/Zephyr/Configuration/Catalog.json",
                             dir.Path() / "readonly/Zephyr/Configuration/Catalog.json");
  std::ostringstream out;
  ASSERT_EQ(brio::app::Run(o, out), 0);
  const std::string a = out.str();
  for (const char* line : {
           "mediation stand-in, sdk: SetHasUserConsent(false)",
           "mediation stand-in, sdk: Initialize(3f9a1c7be2d40516,8c2e5d0a4b7f1963,a41",
           "mediation stand-in, interstitial: LoadAd(interstitial, 3f9a1c7be2d40516)",
           "ads: interstitial provider load failed 3f9a1c7be2d40516",
           "mediation stand-in, interstitial: LoadAd(interstitial, 8c2e5d0a4b7f1963)",
           "ads: interstitial provider loaded 8c2e5d0a4b7f1963",
           "mediation stand-in, rewarded: SetLocalExtraParameter(rewarded, a41b7e3c9d2f0658, prebid_ad_response, #1)",
           "ads: rewarded video shown (demo_reward)",
           "ads: reward coins x1",
           "ads: interstitial shown (common)",
           "mediation stand-in, banner: CreateBanner(d7c3a9e1f05b2648, bottom_center)",
           "mediation stand-in, banner: ShowBanner(d7c3a9e1f05b2648)",
           "mediation: ads loaded 5, shown 3, failed 1, revenue reported 0.0500 USD",
           "errors: 0",
       })
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  // The late fill comes after the no-fill, and the show after it.
  EXPECT_LT(a.find("provider load failed 3f9a1c7be2d40516"), a.find("provider loaded 8c2e5d0a4b7f1963"));
  EXPECT_LT(a.find("provider loaded 8c2e5d0a4b7f1963"), a.find("ads: interstitial shown"));
}

}  // namespace
