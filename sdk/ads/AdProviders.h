#pragma once
// What every ad provider plug-in implements, the full-screen view the layer
// works with, and the no-op providers that stand in for a format no plug-in
// supplies. A provider object is its own events source. Providers may raise
// their events on any thread (always through EventSafeInvoker); the layer posts
// each to the main thread before it changes anything.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/Task.h"
#include "sdk/ads/AdTypes.h"
#include "sdk/ads/BannerStyle.h"
#include "sdk/ads/IAdverts.h"
#include "sdk/core/facades/AnalyticsEvent.h"
#include "sdk/core/foundation/Event.h"
#include "sdk/core/foundation/Exceptions.h"

namespace Zephyr::Sdk::Ads {

using ZephyrGames::ZephyrKit::AdRevenueData;

class IInterstitialAdProviderEvents {
 public:
  virtual ~IInterstitialAdProviderEvents() = default;
  virtual AdEvent<const AdInfoPtr&>& AdLoaded() = 0;
  virtual AdEvent<const AdInfoPtr&>& AdLoadFailed() = 0;
  virtual AdEvent<const AdInfoPtr&>& AdShown() = 0;
  virtual AdEvent<const AdInfoPtr&>& AdShowFailed() = 0;
  virtual AdEvent<const AdInfoPtr&>& AdHidden() = 0;
  virtual AdEvent<const AdInfoPtr&>& AdClicked() = 0;
  virtual AdEvent<const AdRevenueData&>& AdRevenuePaid() = 0;
};

class IRewardedAdProviderEvents : public IInterstitialAdProviderEvents {
 public:
  virtual AdEvent<const AdInfoPtr&, const AdRewardPtr&>& AdRewardEarned() = 0;
};

// The full-screen event set is the rewarded one.
using IFullScreenAdProviderEvents = IRewardedAdProviderEvents;

class IBannerAdProviderEvents {
 public:
  virtual ~IBannerAdProviderEvents() = default;
  virtual AdEvent<const AdInfoPtr&>& AdLoaded() = 0;
  virtual AdEvent<const AdInfoPtr&>& AdLoadFailed() = 0;
  virtual AdEvent<const AdInfoPtr&>& AdClicked() = 0;
  virtual AdEvent<const AdRevenueData&>& AdRevenuePaid() = 0;
};

class IRewardedAdProvider : public IRewardedAdProviderEvents {
 public:
  virtual engine::Task<> InitializeAsync() = 0;
  virtual bool CanShowAd(const std::string& adId) = 0;
  virtual void ShowAd(const std::string& adId, const std::string& placementName) = 0;
  virtual engine::Task<bool> LoadAdAsync(const std::string& adUnitId) = 0;
};

class IInterstitialAdProvider : public IInterstitialAdProviderEvents {
 public:
  virtual engine::Task<> InitializeAsync() = 0;
  virtual bool CanShowAd(const std::string& adId) = 0;
  virtual void ShowAd(const std::string& adId, const std::string& placementName) = 0;
  virtual engine::Task<bool> LoadAdAsync(const std::string& adUnitId) = 0;
};

class IBannerAdProvider : public IBannerAdProviderEvents {
 public:
  virtual engine::Task<> InitializeAsync() = 0;
  virtual bool CanShowAd(const std::string& adId) = 0;
  virtual void ShowAd(const std::string& adId) = 0;
  virtual void HideAd(const std::string& adId) = 0;
  virtual void DestroyAd(const std::string& adId) = 0;
  // None: no style.
  virtual std::shared_ptr<const IReadOnlyBannerStyle> GetAdStyle(const std::string& adId) = 0;
  virtual void SetAdStyle(const std::string& adId, const IReadOnlyBannerStyle& style) = 0;
  virtual engine::Task<bool> LoadAdAsync(const std::string& adUnitId, const std::string& placementName,
                                         const IReadOnlyBannerStyle& style) = 0;
  virtual RectInt GetAdRect(const std::string& adId) = 0;
};

class IFullScreenAdProvider : public IFullScreenAdProviderEvents {
 public:
  virtual std::string AnalyticsAdTypeName() const = 0;
  virtual engine::Task<> InitializeAsync() = 0;
  virtual bool CanShowAd(const std::string& adId) = 0;
  virtual void ShowAd(const std::string& adId, const std::string& placementName) = 0;
  virtual engine::Task<bool> LoadAdAsync(const std::string& adUnitId) = 0;
};

template <class TProvider>
inline constexpr bool IsRewardedAdProvider = std::is_base_of_v<IRewardedAdProvider, TProvider>;

// A format provider interface with, for the rewarded format, its reward event
// in place: one piece of code can then serve both full-screen formats.
template <class TProvider, bool = IsRewardedAdProvider<TProvider>>
class WithRewardEvent : public TProvider {};

template <class TProvider>
class WithRewardEvent<TProvider, true> : public TProvider {
 public:
  AdEvent<const AdInfoPtr&, const AdRewardPtr&>& AdRewardEarned() override { return _adRewardEarned; }

 protected:
  AdEvent<const AdInfoPtr&, const AdRewardPtr&> _adRewardEarned;
};

// Every event of a full-screen format provider, held in one place: the
// providers only raise them. Members of a dependent base, so a provider that
// is itself a template names them with `this->` or a using-declaration.
template <class TProvider>
class WithFullScreenAdEvents : public WithRewardEvent<TProvider> {
 public:
  AdEvent<const AdInfoPtr&>& AdLoaded() override { return _adLoaded; }
  AdEvent<const AdInfoPtr&>& AdLoadFailed() override { return _adLoadFailed; }
  AdEvent<const AdInfoPtr&>& AdShown() override { return _adShown; }
  AdEvent<const AdInfoPtr&>& AdShowFailed() override { return _adShowFailed; }
  AdEvent<const AdInfoPtr&>& AdHidden() override { return _adHidden; }
  AdEvent<const AdInfoPtr&>& AdClicked() override { return _adClicked; }
  AdEvent<const AdRevenueData&>& AdRevenuePaid() override { return _adRevenuePaid; }

 protected:
  AdEvent<const AdInfoPtr&> _adLoaded, _adLoadFailed, _adShown, _adShowFailed, _adHidden, _adClicked;
  AdEvent<const AdRevenueData&> _adRevenuePaid;
};

// Forwards every member and event of a format provider. The rewarded one is
// "rewarded_video"; the interstitial one is "interstitial" and its
// AdRewardEarned is never raised (subscribing to it does nothing).
template <class TProvider>
class FullScreenAdProviderAdapter final : public IFullScreenAdProvider {
  static constexpr bool kRewarded = IsRewardedAdProvider<TProvider>;
  static_assert(kRewarded || std::is_base_of_v<IInterstitialAdProvider, TProvider>);

 public:
  explicit FullScreenAdProviderAdapter(std::shared_ptr<TProvider> provider) : _provider(std::move(provider)) {
    if (!_provider) throw Foundation::ArgumentNullException("provider");
  }
  std::string AnalyticsAdTypeName() const override { return kRewarded ? "rewarded_video" : "interstitial"; }
  engine::Task<> InitializeAsync() override { return _provider->InitializeAsync(); }
  bool CanShowAd(const std::string& adId) override { return _provider->CanShowAd(adId); }
  void ShowAd(const std::string& adId, const std::string& placement) override { _provider->ShowAd(adId, placement); }
  engine::Task<bool> LoadAdAsync(const std::string& adUnitId) override { return _provider->LoadAdAsync(adUnitId); }
  AdEvent<const AdInfoPtr&>& AdLoaded() override { return _provider->AdLoaded(); }
  AdEvent<const AdInfoPtr&>& AdLoadFailed() override { return _provider->AdLoadFailed(); }
  AdEvent<const AdInfoPtr&>& AdShown() override { return _provider->AdShown(); }
  AdEvent<const AdInfoPtr&>& AdShowFailed() override { return _provider->AdShowFailed(); }
  AdEvent<const AdInfoPtr&>& AdHidden() override { return _provider->AdHidden(); }
  AdEvent<const AdInfoPtr&>& AdClicked() override { return _provider->AdClicked(); }
  AdEvent<const AdRevenueData&>& AdRevenuePaid() override { return _provider->AdRevenuePaid(); }
  AdEvent<const AdInfoPtr&, const AdRewardPtr&>& AdRewardEarned() override {
    if constexpr (kRewarded) {
      return _provider->AdRewardEarned();
    } else {
      return _noReward;
    }
  }

 private:
  std::shared_ptr<TProvider> _provider;
  AdEvent<const AdInfoPtr&, const AdRewardPtr&> _noReward;
};

using FullScreenRewardedAdProvider = FullScreenAdProviderAdapter<IRewardedAdProvider>;
using FullScreenInterstitialAdProvider = FullScreenAdProviderAdapter<IInterstitialAdProvider>;

// Raises AdLoadFailed (to whoever listens) with a NoOpAdInfo and yields false.
engine::Task<bool> FailNoOpLoad(AdEvent<const AdInfoPtr&>& loadFailed, std::string unit, std::string placement);

// The ad info of a no-op load failure.
struct NoOpAdInfo final : IAdInfo {
  NoOpAdInfo(std::string unit, std::string placement) : unit_(std::move(unit)), placement_(std::move(placement)) {}
  std::string AdUnitId() const override { return unit_; }
  std::string PlacementName() const override { return placement_; }

 private:
  std::string unit_, placement_;
};

// Stand-ins when no plug-in supplies a format: nothing can be shown, and a load
// reports AdLoadFailed (to whoever listens) and returns false. Only AdLoadFailed
// keeps its subscribers; the other events are never raised.
template <class TProvider>
class NoOpFullScreenAdProvider final : public WithFullScreenAdEvents<TProvider> {
 public:
  engine::Task<> InitializeAsync() override { co_return; }
  bool CanShowAd(const std::string&) override { return false; }
  void ShowAd(const std::string&, const std::string&) override {}
  engine::Task<bool> LoadAdAsync(const std::string& adUnitId) override {
    return FailNoOpLoad(this->_adLoadFailed, adUnitId, {});
  }
};

using NoOpRewardedAdProvider = NoOpFullScreenAdProvider<IRewardedAdProvider>;
using NoOpInterstitialAdProvider = NoOpFullScreenAdProvider<IInterstitialAdProvider>;

class NoOpBannerAdProvider final : public IBannerAdProvider {
 public:
  engine::Task<> InitializeAsync() override;
  bool CanShowAd(const std::string&) override { return false; }
  void ShowAd(const std::string&) override {}
  void HideAd(const std::string&) override {}
  void DestroyAd(const std::string&) override {}
  std::shared_ptr<const IReadOnlyBannerStyle> GetAdStyle(const std::string&) override { return nullptr; }
  void SetAdStyle(const std::string&, const IReadOnlyBannerStyle&) override {}
  engine::Task<bool> LoadAdAsync(const std::string& adUnitId, const std::string& placementName,
                                 const IReadOnlyBannerStyle& style) override;
  RectInt GetAdRect(const std::string&) override { return {}; }
  AdEvent<const AdInfoPtr&>& AdLoaded() override { return _ignored; }
  AdEvent<const AdInfoPtr&>& AdLoadFailed() override { return _loadFailed; }
  AdEvent<const AdInfoPtr&>& AdClicked() override { return _ignored; }
  AdEvent<const AdRevenueData&>& AdRevenuePaid() override { return _ignoredRevenue; }

 private:
  AdEvent<const AdInfoPtr&> _loadFailed, _ignored;
  AdEvent<const AdRevenueData&> _ignoredRevenue;
};

// Reachability of the internet, as the layer's waits test it.
class IConnectivity {
 public:
  virtual ~IConnectivity() = default;
  virtual bool IsInternetReachable() = 0;
};

// True unless the engine reports the network as not reachable.
class DeviceConnectivity final : public IConnectivity {
 public:
  bool IsInternetReachable() override;
};

}  // namespace Zephyr::Sdk::Ads
