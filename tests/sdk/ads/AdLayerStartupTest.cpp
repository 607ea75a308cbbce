// The ad layer built by the SDK's start-up: ZephyrKit's Ads() is the facade
// once the second phase has run, over the no-op providers when no plug-in
// supplies one.

#include <gtest/gtest.h>

#include "sdk/ads/Adverts.h"
#include "sdk/ads/ZephyrKitAds.h"
#include "sdk/config/Config.h"
#include "sdk/core/facades/Events.h"
#include "sdk/core/facades/ZephyrKit.h"
#include "sdk/core/startup/ZephyrBridge.h"
#include "tests/sdk/forkline/ForklineFixture.h"

namespace {

using namespace Zephyr::Sdk::Ads;
namespace Kit = ZephyrGames::ZephyrKit;

class AdLayerStartupTest : public brio::testing::ForklineFixture {
 protected:
  void TearDown() override {
    Zephyr::Sdk::Configuration::Config::Deinitialize();
    ForklineFixture::TearDown();
  }
};

TEST_F(AdLayerStartupTest, TheSecondPhaseInstallsTheFacadeOverTheNoOpProviders) {
  WriteFile(engine::Application::ReadOnlyDataPath() / "Zephyr" / "Configuration" / "Catalog.json",
            R"({"sdk-ads-rewarded-waterfall": {"MaxWaterfallAttempts": 1, "ExtraLoadAttempts": 0,
                "Ads": [{"AdUnitId": "rv1"}]}})");
  InstallAdLayer();
  bool adsAtInitialized = false;
  Kit::Events::onInitialized().Add(Kit::Handler<>([&] { adsAtInitialized = Kit::ZephyrKit::Ads() != nullptr; }));
  auto start = Kit::ZephyrBridge::StartSdk();
  Run(start);
  EXPECT_TRUE(adsAtInitialized);
  auto ads = std::dynamic_pointer_cast<Adverts>(Kit::ZephyrKit::Ads());
  ASSERT_NE(ads, nullptr);
  EXPECT_NE(dynamic_cast<NoOpRewardedAdProvider*>(ads->RewardedAdProvider().get()), nullptr);
  PumpFor(0.3);
  AdUnavailableReason reason;
  EXPECT_FALSE(ads->Rewarded().IsAdAvailable(reason));
  EXPECT_EQ(reason, AdUnavailableReason::AdNotLoaded);  // started, and the no-op load failed
  EXPECT_EQ(ads->Rewarded().AdWaterfall.FailedWaterfallAttempts(), 1);

  // The older interface of the bridge reaches it too.
  ASSERT_TRUE(Kit::ZephyrKit::Initialization()->IsInitialized());
  EXPECT_EQ(ads->Banner().AdStyle().Position(), BannerPosition::Bottom);
  Kit::BridgeAds().SetBannerPosition(Kit::BannerPosition::TOP);
  EXPECT_EQ(ads->Banner().AdStyle().Position(), BannerPosition::Top);
  EXPECT_FALSE(Kit::BridgeAds().IsRewardedVideoAdAvailable());
}

}  // namespace
