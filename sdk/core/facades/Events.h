#pragma once
// The older event hub: the SDK's start-up raises onInitialized and
// OnPrivacyFlowCompleted, the ad layer re-raises its ad events here on the main
// thread. A handler added twice runs once. Emptied when an engine world ends.

#include "sdk/core/facades/AdRecords.h"
#include "sdk/core/facades/KitHandler.h"

namespace ZephyrGames::ZephyrKit {

class Events {
 public:
  static MulticastEvent<>& onInitialized();
  static MulticastEvent<>& OnPrivacyFlowCompleted();
  static MulticastEvent<const AdInfo&>& onInterstitialAdReadyEvent();
  static MulticastEvent<const AdInfo&>& onInterstitialAdShowSucceededEvent();
  static MulticastEvent<const AdInfo&>& onInterstitialAdShowFailedEvent();
  static MulticastEvent<const AdInfo&>& onInterstitialAdClosedEvent();
  static MulticastEvent<bool, const AdInfo&>& onRewardedVideoAvailabilityChangedEvent();
  static MulticastEvent<const AdInfo&>& onRewardedVideoAdStartedEvent();
  static MulticastEvent<const AdInfo&>& onRewardedVideoAdShowFailedEvent();
  static MulticastEvent<const AdInfo&>& onRewardedVideoAdClosedEvent();
  static MulticastEvent<const VideoAdReward&, const AdInfo&>& onRewardedVideoAdRewardedEvent();
  static MulticastEvent<const AdInfo&>& onBannerAdLoadedEvent();
  static MulticastEvent<const AdInfo&>& onBannerAdLoadFailedEvent();
};

}  // namespace ZephyrGames::ZephyrKit
