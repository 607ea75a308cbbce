#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

using brio::testing::Has;

// The default run's ads go through the mediation plug-in over the scripted
// stand-in: the SDK starts it, both waterfalls load (a no-fill, then a late
// fill), the ad services show the scripted rewarded request and, after its
// delay, the banner; the world's money offer then takes the next rewarded
// video. The countdown's interstitial comes later (AdsRunTest).
TEST(HeadlessRunMediation, AdsLoadThroughTheMediationStandInAndTheAdServicesShowThem) {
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
           "ads: interstitial AdAvailabilityChanged(true, unit 8c2e5d0a4b7f1963)",
           "mediation stand-in, rewarded: SetLocalExtraParameter(rewarded, a41b7e3c9d2f0658, prebid_ad_response, #1)",
           "mediation stand-in, rewarded: ShowAd(rewarded, a41b7e3c9d2f0658, DemoReward, ",
           "ads: rewarded AdShown(unit a41b7e3c9d2f0658, placement DemoReward)",
           "ads: rewarded callback with impression id \"impression\"",
           "reward coins x1 at DemoReward)",
           "mediation stand-in, banner: CreateBanner(d7c3a9e1f05b2648, bottom_center)",
           "ads: banner AdLoaded(unit d7c3a9e1f05b2648)",
           "mediation stand-in, banner: ShowBanner(d7c3a9e1f05b2648)",
           "ads: banner shown after 10.00 s (delay 10 s)",
           // The world's money offer takes the next rewarded video, filled by the default load.
           "mediation stand-in, rewarded: ShowAd(rewarded, a41b7e3c9d2f0658, Offer_Offer_MoneyBundle, ",
           "reward coins x1 at Offer_Offer_MoneyBundle)",
           "mediation: ads loaded 5, shown 3, failed 1, revenue reported 0.0420 USD",
           "ads: mediation providers; 4 loaded, 2 shown (interstitial 0, rewarded 2), 2 rewarded, 1 loads failed",
           "errors: 0",
       })
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  // The late fill comes after the no-fill, and the interstitial is available from it.
  EXPECT_LT(a.find("provider load failed 3f9a1c7be2d40516"), a.find("provider loaded 8c2e5d0a4b7f1963"));
  EXPECT_LT(a.find("provider loaded 8c2e5d0a4b7f1963"), a.find("AdAvailabilityChanged(true, unit 8c2e5d0a4b7f1963)"));
  // The banner is created once, by the banner service: no second create to refuse.
  EXPECT_EQ(a.find("CreateBanner"), a.rfind("CreateBanner")) << a;
  // The scripted request keeps the first video: the offer's comes after its callback.
  EXPECT_LT(a.find("ShowAd(rewarded, a41b7e3c9d2f0658, DemoReward"), a.find("ShowAd(rewarded, a41b7e3c9d2f0658, Offer_"));
  // Only the ad services show ads; the demo shows none of its own.
  EXPECT_FALSE(Has(a, "demo_reward")) << a;
}

// Two games, one after the other in one process, on fresh data folders: the
// second starts the mediation stand-in of its own world and shows the same ads
// (a plug-in kept from the first game would skip the start and find its banner
// made already).
TEST(HeadlessRunMediation, ASecondGameInTheSameProcessStartsAndShowsThroughTheStandInAgain) {
  auto game = [] {
    brio::testing::TempDir dir;
    auto o = brio::testing::QuietRun(dir, 600);
    o.readOnlyFolder = std::string(BRIO_SOURCE_DIR) + "/app/content/readonly";
    std::ostringstream out;
    EXPECT_EQ(brio::app::Run(o, out), 0);
    return out.str();
  };
  const std::string first = game(), second = game();
  for (const std::string* text : {&first, &second})
    for (const char* line : {"mediation stand-in, sdk: Initialize(3f9a1c7be2d40516,8c2e5d0a4b7f1963,a41",
                             "mediation stand-in, rewarded: LoadAd(rewarded, a41b7e3c9d2f0658)",
                             "mediation stand-in, rewarded: ShowAd(rewarded, a41b7e3c9d2f0658, DemoReward, ",
                             "mediation stand-in, banner: ShowBanner(d7c3a9e1f05b2648)",
                             "ads: rewarded callback with impression id \"impression\"", "errors: 0"})
      EXPECT_TRUE(Has(*text, line)) << line << "\n" << *text;
  for (const char* absent : {"DestroyBanner", "banner provider load failed"})
    EXPECT_FALSE(Has(second, absent)) << absent << "\n" << second;
  // The whole story of the ads is the same in both games.
  auto summary = [](const std::string& text) {
    const auto at = text.find("\nmediation: ads loaded ");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at + 1) - at);
  };
  EXPECT_FALSE(summary(first).empty()) << first;
  EXPECT_EQ(summary(second), summary(first));
}

}  // namespace
