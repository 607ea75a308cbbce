/*
 * Gives the ad services a replaceable ads bridge, a start check and a capped frame clock; the
 * replacement is looked up in per-world state on each call, so a swap takes effect from the next
 * BridgeAds call.
 */
#include "monetisation/ads/AdsSdk.h"

#include <algorithm>

#include "engine/Time.h"
#include "engine/WorldLocal.h"
#include "sdk/core/facades/ZephyrKit.h"

namespace Monetisation::Ads {

namespace {
struct AdsSdkState {
  // Not owned: the object must outlive its use here, until another pointer or null is set.
  ZephyrGames::ZephyrKit::IZephyrKitAds* replacement = nullptr;
};
}  // namespace

ZephyrGames::ZephyrKit::IZephyrKitAds& BridgeAds() {
  auto* replacement = engine::WorldLocal<AdsSdkState>::Get().replacement;
  return replacement != nullptr ? *replacement : ZephyrGames::ZephyrKit::BridgeAds();
}

void UseBridgeAds(ZephyrGames::ZephyrKit::IZephyrKitAds* ads) { engine::WorldLocal<AdsSdkState>::Get().replacement = ads; }

bool SdkInitialized() {
  const auto* init = ZephyrGames::ZephyrKit::ZephyrKit::Initialization();
  return init != nullptr && init->IsInitialized();
}

float AdsFrameTime() {
  // NaN or a negative step (a clock set back) moves nothing.
  const float dt = engine::Time::UnscaledDeltaTime();
  // A 3 s hitch counts as 1 s, while a 0.016 s frame passes unchanged.
  return dt > 0.f ? std::min(dt, kMaxAdsFrameTime) : 0.f;
}

}  // namespace Monetisation::Ads
