/*
 * Keeps the SDK's event lists together in one hub per world and exposes each through an accessor.
 * The accessors return the list itself, so game code adds its handlers and the SDK raises the
 * event through the same call. Nothing here raises an event.
 */
#include "sdk/core/facades/Events.h"

#include "engine/WorldLocal.h"

namespace ZephyrGames::ZephyrKit {

namespace {

// Belongs to the world, so handlers have to be added again in a new world and a list reference
// must not be kept beyond the current one.
struct Hub {
  MulticastEvent<> initialized, privacy;
  MulticastEvent<const AdInfo&> isReady, isShown, isShowFailed, isClosed, rvStarted, rvShowFailed, rvClosed,
      bnLoaded, bnLoadFailed;
  // Handlers get the bool first, then the ad info.
  MulticastEvent<bool, const AdInfo&> rvAvailability;
  // The one list that carries a reward, placed ahead of the ad info.
  MulticastEvent<const VideoAdReward&, const AdInfo&> rvRewarded;
};

Hub& H() { return engine::WorldLocal<Hub>::Get(); }

}  // namespace

MulticastEvent<>& Events::onInitialized() { return H().initialized; }
MulticastEvent<>& Events::OnPrivacyFlowCompleted() { return H().privacy; }
MulticastEvent<const AdInfo&>& Events::onInterstitialAdReadyEvent() { return H().isReady; }
MulticastEvent<const AdInfo&>& Events::onInterstitialAdShowSucceededEvent() { return H().isShown; }
MulticastEvent<const AdInfo&>& Events::onInterstitialAdShowFailedEvent() { return H().isShowFailed; }
MulticastEvent<const AdInfo&>& Events::onInterstitialAdClosedEvent() { return H().isClosed; }
MulticastEvent<bool, const AdInfo&>& Events::onRewardedVideoAvailabilityChangedEvent() { return H().rvAvailability; }
MulticastEvent<const AdInfo&>& Events::onRewardedVideoAdStartedEvent() { return H().rvStarted; }
MulticastEvent<const AdInfo&>& Events::onRewardedVideoAdShowFailedEvent() { return H().rvShowFailed; }
MulticastEvent<const AdInfo&>& Events::onRewardedVideoAdClosedEvent() { return H().rvClosed; }
MulticastEvent<const VideoAdReward&, const AdInfo&>& Events::onRewardedVideoAdRewardedEvent() { return H().rvRewarded; }
MulticastEvent<const AdInfo&>& Events::onBannerAdLoadedEvent() { return H().bnLoaded; }
MulticastEvent<const AdInfo&>& Events::onBannerAdLoadFailedEvent() { return H().bnLoadFailed; }

}  // namespace ZephyrGames::ZephyrKit
