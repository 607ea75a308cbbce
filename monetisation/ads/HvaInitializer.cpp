#include "monetisation/ads/HvaInitializer.h"

#include "engine/WorldLocal.h"
#include "monetisation/ads/AdsSdk.h"
#include "sdk/core/facades/Events.h"

namespace Monetisation::Ads {

namespace {
// The one waiting handler of the world: the hub keeps a handler once, however
// many preloaders add it.
struct HvaState {
  ZephyrGames::ZephyrKit::Handler<> onStarted{[] { HvaInitializer::LoadHighValueAds(); }};
};
}  // namespace

void HvaInitializer::LoadHighValueAds() {
  auto& ads = BridgeAds();
  ads.LoadHighValueRewardedVideoAd();
  ads.LoadHighValueInterstitial();
}

void HvaInitializer::OnCreate() {
  if (!hvaEnabled.Value()) return;
  if (SdkInitialized()) {
    LoadHighValueAds();
    return;
  }
  ZephyrGames::ZephyrKit::Events::onInitialized().Add(engine::WorldLocal<HvaState>::Get().onStarted);
}

}  // namespace Monetisation::Ads
