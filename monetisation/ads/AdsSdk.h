#pragma once
// What the ad services ask of the SDK, in one place:
//  - BridgeAds(): the bridge's older ads object, or the one a test put in its
//    place for this world (UseBridgeAds; none goes back to the bridge's own);
//  - SdkInitialized(): the bridge exists and reports the SDK started;
//  - AdsFrameTime(): the unscaled frame time capped at 1 s, the clock of the
//    interstitial countdown and the banner timer (a long frame or the prewarm's
//    time scale never fast-forwards them).

#include "sdk/ads/ZephyrKitAds.h"

namespace Monetisation::Ads {

inline constexpr float kMaxAdsFrameTime = 1.f;

ZephyrGames::ZephyrKit::IZephyrKitAds& BridgeAds();
void UseBridgeAds(ZephyrGames::ZephyrKit::IZephyrKitAds* ads);
bool SdkInitialized();
float AdsFrameTime();

}  // namespace Monetisation::Ads
