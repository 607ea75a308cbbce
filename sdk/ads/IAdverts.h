#pragma once
// The ads facade the game sees (ZephyrKit::Ads()): one interface per format.
// Facade events are raised on the main thread, except the AdShowFailed that
// ShowAd raises itself when nothing can be shown, on the caller's thread.

#include <string>

#include "sdk/ads/AdTypes.h"
#include "sdk/ads/BannerStyle.h"
#include "sdk/config/EngineValueTypes.h"
#include "sdk/core/foundation/Event.h"

namespace Zephyr::Sdk::Ads {

using Configuration::RectInt;

template <class... Args>
using AdEvent = Foundation::Event<Args...>;

class IInterstitialAdEvents {
 public:
  virtual ~IInterstitialAdEvents() = default;
  virtual AdEvent<const AdInfoPtr&, bool>& AdAvailabilityChanged() = 0;
  virtual AdEvent<const AdInfoPtr&>& AdShown() = 0;
  virtual AdEvent<const AdInfoPtr&>& AdShowFailed() = 0;
  virtual AdEvent<const AdInfoPtr&>& AdHidden() = 0;
};

class IRewardedAdEvents : public IInterstitialAdEvents {
 public:
  virtual AdEvent<const AdInfoPtr&, const AdRewardPtr&>& AdRewardEarned() = 0;
};

class IBannerAdEvents {
 public:
  virtual ~IBannerAdEvents() = default;
  virtual AdEvent<const AdInfoPtr&>& AdLoaded() = 0;
  virtual AdEvent<const AdInfoPtr&>& AdLoadFailed() = 0;
};

class IRewardedAds {
 public:
  virtual ~IRewardedAds() = default;
  virtual IRewardedAdEvents& Events() = 0;
  virtual bool IsAdAvailable() = 0;
  virtual bool IsHighValueAdAvailable() = 0;
  virtual void ShowAd(const std::string& placementName) = 0;
};

class IInterstitialAds {
 public:
  virtual ~IInterstitialAds() = default;
  virtual IInterstitialAdEvents& Events() = 0;
  virtual bool IsAdAvailable() = 0;
  virtual bool IsHighValueAdAvailable() = 0;
  virtual void ShowAd(const std::string& placementName) = 0;
};

class IBannerAds {
 public:
  virtual ~IBannerAds() = default;
  virtual IBannerAdEvents& Events() = 0;
  virtual IBannerStyle& AdStyle() = 0;
  // Empty: no placement name.
  virtual void LoadAd(const std::string& placementName) = 0;
  virtual void ShowAd() = 0;
  virtual void HideAd() = 0;
  // Screen pixels; the zero rectangle while none is loaded.
  virtual RectInt GetAdRect() = 0;
  virtual void DestroyAd() = 0;
};

class IAdverts {
 public:
  virtual ~IAdverts() = default;
  virtual IRewardedAds& Rewarded() = 0;
  virtual IInterstitialAds& Interstitial() = 0;
  virtual IBannerAds& Banner() = 0;
};

}  // namespace Zephyr::Sdk::Ads
