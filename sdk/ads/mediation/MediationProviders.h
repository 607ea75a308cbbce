#pragma once
// The mediation plug-in: the initializer that starts the mediation SDK once,
// the interstitial and rewarded providers (one template), the banner provider
// and the service provider the ad layer's plug-in locator finds.
//
// Threads: the mediation SDK may call back on any thread. Every callback is
// posted to the main thread at this boundary before anything runs (analytics,
// monitors, attempt completions, events), so everything below the boundary is
// main-thread only; only the engine's posting queue is shared.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Completion.h"
#include "engine/Task.h"
#include "platform/mediation/MediationSdk.h"
#include "sdk/ads/AdProviders.h"
#include "sdk/ads/AdWaterfall.h"
#include "sdk/ads/Adverts.h"
#include "sdk/ads/EventSafeInvoker.h"
#include "sdk/ads/mediation/AdAnalytics.h"
#include "sdk/ads/mediation/AdMonitors.h"
#include "sdk/ads/mediation/MediationCommon.h"
#include "sdk/config/ConfigService.h"
#include "sdk/core/facades/Privacy.h"

namespace Zephyr::Sdk::Mediation {

using Ads::AdEvent;
using Ads::EventSafeInvoker;
using Ads::AdInfoPtr;
using Ads::AdRewardPtr;
using Kit::AdRevenueData;
namespace Sdk = platform::mediation;

class IMediationInitializer {
 public:
  virtual ~IMediationInitializer() = default;
  virtual engine::Task<> Initialize() = 0;
};

// Every caller waits for the one start; a start that failed is not reported as
// done (the next call starts again). No time-out: until the mediation SDK
// answers, every provider start waits.
class MediationInitializer final : public IMediationInitializer {
 public:
  MediationInitializer(std::shared_ptr<IExternalAnalytics> externalAnalytics,
                       std::shared_ptr<Configuration::IConfigService> configService,
                       Kit::Privacy::PrivacyService* privacyService);
  engine::Task<> Initialize() override;
  bool IsStarted() const { return _state && _state->done && !_state->error; }

 private:
  struct Start {
    bool done = false;
    std::exception_ptr error;
  };
  engine::Task<> Run(std::shared_ptr<Start> start);
  void BindConsent();
  std::vector<std::string> AdUnitIds() const;

  std::shared_ptr<IExternalAnalytics> _externalAnalytics;
  std::shared_ptr<Configuration::IConfigService> _configService;
  Kit::Privacy::PrivacyService* _privacyService;
  std::shared_ptr<Start> _state;
  bool _consentBound = false;
};

// Revenue of a paid impression; -1 (within 0.0001) means unknown: 0, "error".
AdRevenueData CreateAdRevenueData(const Sdk::AdInfo& info);

// The provider interface of a format with every event it raises.
template <bool Rewarded>
using FullScreenMediationSide =
    Ads::WithFullScreenAdEvents<std::conditional_t<Rewarded, Ads::IRewardedAdProvider, Ads::IInterstitialAdProvider>>;

// The interstitial (Rewarded = false) and rewarded (true) provider.
template <bool Rewarded>
class FullScreenMediationProvider final
    : public FullScreenMediationSide<Rewarded>,
      public std::enable_shared_from_this<FullScreenMediationProvider<Rewarded>> {
 public:
  using Monitor = std::conditional_t<Rewarded, IRewardedAdMonitor, IInterstitialAdMonitor>;
  static constexpr Sdk::AdFormat kFormat = Rewarded ? Sdk::AdFormat::Rewarded : Sdk::AdFormat::Interstitial;

  FullScreenMediationProvider(std::shared_ptr<Logging::ILogger> logger, std::shared_ptr<IMediationInitializer> initializer,
                              std::shared_ptr<AdAnalytics> analyticsController, std::vector<std::shared_ptr<Monitor>> monitors);
  ~FullScreenMediationProvider() override;

  engine::Task<> InitializeAsync() override;
  bool CanShowAd(const std::string& adId) override;
  void ShowAd(const std::string& adId, const std::string& placementName) override;
  engine::Task<bool> LoadAdAsync(const std::string& adUnitId) override;

  AdMonitorBundle<Monitor>& Monitors() { return _adMonitor; }

 private:
  engine::Task<bool> DoLoadAsync(std::string adUnitId);
  engine::Task<bool> TryLoadAd(std::string adUnitId);
  void Subscribe();
  void OnLoaded(const std::string& unit, const Sdk::AdInfo& info);
  void OnLoadFailed(const std::string& unit, const Sdk::ErrorInfo& error);
  void OnDisplayed(const std::string& unit, const Sdk::AdInfo& info);
  void OnDisplayFailed(const std::string& unit, const Sdk::AdInfo& info);
  void OnHidden(const std::string& unit, const Sdk::AdInfo& info);
  void OnClicked(const std::string& unit, const Sdk::AdInfo& info);
  void OnRevenue(const Sdk::AdInfo& info);
  void OnReward(const std::string& unit, const Sdk::Reward& reward, const Sdk::AdInfo& info);

  using Events = FullScreenMediationSide<Rewarded>;
  using Events::_adClicked, Events::_adHidden, Events::_adLoaded, Events::_adLoadFailed, Events::_adRevenuePaid,
      Events::_adShowFailed, Events::_adShown;
  // The listeners of the attempts in progress: (unit, loaded).
  Foundation::Event<const std::string&> _internalAdLoaded, _internalAdLoadFailed;
  std::shared_ptr<AdAnalytics> _analyticsController;
  std::shared_ptr<Logging::ILogger> _logger;
  std::shared_ptr<IMediationInitializer> _mediationInitializer;
  AdMonitorBundle<Monitor> _adMonitor;
  std::vector<std::function<void()>> _unsubscribe;
  const engine::World* _subscribedWorld = nullptr;
};

using MediationInterstitialAdProvider = FullScreenMediationProvider<false>;
using MediationRewardedAdProvider = FullScreenMediationProvider<true>;

struct BannerInfo {
  std::shared_ptr<const Ads::IReadOnlyBannerStyle> BannerStyle;
  bool IsShown = false;
  std::optional<std::string> PlacementName;
};

// Banners. A failed attempt destroys the banner it made (so the next attempt
// of that unit is not wasted); callbacks are matched to the unit they carry.
// The banner's extra parameters, style and custom data are set after the
// creation that starts its load, as the SDK's banner calls require.
class MediationBannerAdProvider final : public Ads::IBannerAdProvider,
                                        public std::enable_shared_from_this<MediationBannerAdProvider> {
 public:
  MediationBannerAdProvider(std::shared_ptr<Logging::ILogger> logger, std::shared_ptr<IMediationInitializer> initializer,
                            std::shared_ptr<AdAnalytics> analyticsController,
                            std::vector<std::shared_ptr<IBannerAdMonitor>> monitors);
  ~MediationBannerAdProvider() override;

  engine::Task<> InitializeAsync() override;
  bool CanShowAd(const std::string& adId) override { return _createdBanners.contains(adId); }
  void ShowAd(const std::string& adId) override;
  void HideAd(const std::string& adId) override;
  void DestroyAd(const std::string& adId) override;
  std::shared_ptr<const Ads::IReadOnlyBannerStyle> GetAdStyle(const std::string& adId) override;
  void SetAdStyle(const std::string& adId, const Ads::IReadOnlyBannerStyle& style) override;
  engine::Task<bool> LoadAdAsync(const std::string& adUnitId, const std::string& placementName,
                                 const Ads::IReadOnlyBannerStyle& style) override;
  Ads::RectInt GetAdRect(const std::string& adId) override;

  AdEvent<const AdInfoPtr&>& AdLoaded() override { return _adLoaded; }
  AdEvent<const AdInfoPtr&>& AdLoadFailed() override { return _adLoadFailed; }
  AdEvent<const AdInfoPtr&>& AdClicked() override { return _adClicked; }
  // Banners report no revenue: subscribers are kept and never called.
  AdEvent<const AdRevenueData&>& AdRevenuePaid() override { return _ignoredRevenue; }

  const std::map<std::string, BannerInfo>& CreatedBanners() const { return _createdBanners; }
  void UpdateAllCustomBannerData();

 private:
  engine::Task<bool> DoLoadAsync(std::string adUnitId, std::optional<std::string> placementName,
                                 std::shared_ptr<const Ads::IReadOnlyBannerStyle> style);
  engine::Task<bool> TryLoadAd(std::string adUnitId, std::optional<std::string> placementName,
                               std::shared_ptr<const Ads::IReadOnlyBannerStyle> style);
  void UpdateCustomBannerData(const std::string& adUnitId, const std::optional<std::string>& placementName);

  AdEvent<const AdInfoPtr&> _adLoaded, _adLoadFailed, _adClicked;
  AdEvent<const AdRevenueData&> _ignoredRevenue;
  Foundation::Event<const std::string&> _internalAdLoaded, _internalAdLoadFailed;
  std::shared_ptr<AdAnalytics> _analyticsController;
  std::shared_ptr<Logging::ILogger> _logger;
  std::shared_ptr<IMediationInitializer> _mediationInitializer;
  BannerAdMonitorBundle _bannerAdMonitor;
  std::map<std::string, BannerInfo> _createdBanners;
  std::vector<std::function<void()>> _unsubscribe;
  const engine::World* _subscribedWorld = nullptr;
};

template <class T>
class MediationServiceSlot : public Ads::IServiceProvider<T> {
 public:
  std::shared_ptr<T> GetService() final { return Provide(static_cast<T*>(nullptr)); }

 protected:
  virtual std::shared_ptr<T> Provide(T* tag) = 0;
};

// The plug-in's entry point; made once per world by the plug-in locator. The providers
// share one logger and one initializer.
class MediationServiceProvider final : public MediationServiceSlot<Ads::IInterstitialAdProvider>,
                                       public MediationServiceSlot<Ads::IRewardedAdProvider>,
                                       public MediationServiceSlot<Ads::IBannerAdProvider> {
 public:
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Mediation.MediationServiceProvider";
  MediationServiceProvider();
  // For tests: the config service and the external analytics to use.
  MediationServiceProvider(std::shared_ptr<Configuration::IConfigService> configService,
                           std::shared_ptr<IExternalAnalytics> externalAnalytics);

  const std::shared_ptr<MediationInterstitialAdProvider>& Interstitial() const { return _interstitialAdProvider; }
  const std::shared_ptr<MediationRewardedAdProvider>& Rewarded() const { return _rewardedAdProvider; }
  const std::shared_ptr<MediationBannerAdProvider>& BannerProvider() const { return _bannerAdProvider; }
  const std::shared_ptr<MediationInitializer>& Initializer() const { return _initializer; }

 protected:
  std::shared_ptr<Ads::IInterstitialAdProvider> Provide(Ads::IInterstitialAdProvider*) override { return _interstitialAdProvider; }
  std::shared_ptr<Ads::IRewardedAdProvider> Provide(Ads::IRewardedAdProvider*) override { return _rewardedAdProvider; }
  std::shared_ptr<Ads::IBannerAdProvider> Provide(Ads::IBannerAdProvider*) override { return _bannerAdProvider; }

 private:
  std::shared_ptr<MediationInitializer> _initializer;
  std::shared_ptr<MediationInterstitialAdProvider> _interstitialAdProvider;
  std::shared_ptr<MediationRewardedAdProvider> _rewardedAdProvider;
  std::shared_ptr<MediationBannerAdProvider> _bannerAdProvider;
};

// The service provider and the pre-initialisation monitor in the class
// registry; idempotent.
void RegisterMediationTypes();

// Pixel rectangle of a banner layout: dp from the top left to pixels from the
// bottom left, rounded half to even; zero for an (almost) empty layout.
Ads::RectInt BannerPixelRect(const Sdk::DpRect& layout, float density, int screenHeight);

}  // namespace Zephyr::Sdk::Mediation
