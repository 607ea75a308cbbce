#pragma once
// The ads facade: one controller per format over the providers the plug-in
// locator picks (no-op providers for a format nobody supplies), the policies of
// "sdk-ad-policies" over the in-memory game state, and the relay of the facade
// events to the older Events hub. InstallAdLayer() sets the start-up's hook so
// that ZephyrKit::Ads() is this facade once the second start phase has run.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Task.h"
#include "sdk/ads/AdPolicies.h"
#include "sdk/ads/AdProviders.h"
#include "sdk/ads/BannerAds.h"
#include "sdk/ads/FullScreenAds.h"
#include "sdk/config/ConfigService.h"
#include "sdk/config/Serialization.h"

namespace Zephyr::Sdk::Ads {

// "sdk-ads-ad-provider-selection"
struct AdProviderSelectionConfig {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Ads.AdProviderSelectionConfig";
  bool ForceDummyAdsInEditor = true;
  bool ForceDummyAdsOnDevice = false;
  static void DescribeMembers(Configuration::MemberList<AdProviderSelectionConfig>& m) {
    m.Field("ForceDummyAdsInEditor", &AdProviderSelectionConfig::ForceDummyAdsInEditor);
    m.Field("ForceDummyAdsOnDevice", &AdProviderSelectionConfig::ForceDummyAdsOnDevice);
  }
};

// A plug-in that supplies the provider of one format. One object may supply
// several (it is created once and shared).
template <class T>
class IServiceProvider {
 public:
  virtual ~IServiceProvider() = default;
  virtual std::shared_ptr<T> GetService() = 0;
};

// The plug-in locator: the registered implementations of IServiceProvider<T>,
// the one with the highest priority answering. Unset priorities count as 0;
// among equals the first registered wins. A plug-in whose creation fails is
// skipped. Main thread only.
class CrossModuleServiceProvider {
 public:
  static void SetPriority(const std::string& fullTypeName, int priority);
  static void ClearPriorities();
  template <class T>
  static std::shared_ptr<T> GetService();

 private:
  static int PriorityOf(std::string_view fullTypeName);
  // The world's one instance of a provider type, shared by the formats it
  // serves. Per world, not per process: a provider keeps a game's state (its
  // SDK's start, the banners it made, the config service it was built with),
  // which a second game in the same process must not inherit.
  static std::shared_ptr<void> ProviderInstance(const Foundation::TypeInfo& type);
};

inline constexpr std::string_view kDummyAdsServiceProviderName = "Zephyr.Sdk.Ads.Dummy.DummyAdsServiceProvider";

class Adverts final : public IAdverts {
 public:
  // Null providers become the no-op ones. isFirstGameSession is the onboarding
  // flag; clock none: the engine's real-time clock.
  Adverts(std::shared_ptr<Configuration::IConfigService> configService, std::shared_ptr<IRewardedAdProvider> rewarded,
          std::shared_ptr<IInterstitialAdProvider> interstitial, std::shared_ptr<IBannerAdProvider> banner,
          bool isFirstGameSession, std::shared_ptr<IGameClock> clock = nullptr);
  ~Adverts() override;

  // The three controllers one after another; a failing provider start faults it
  // and leaves the controllers after it uninitialised.
  engine::Task<> InitializeAsync();
  // InitializeAsync once the device is online: until then the network is
  // tested every second on the game clock (until the application exits).
  engine::Task<> InitializeWhenOnlineAsync();

  PolicyBasedFullScreenAds<RewardedWaterfallConfig>& Rewarded() override { return *_rewarded; }
  PolicyBasedFullScreenAds<InterstitialWaterfallConfig>& Interstitial() override { return *_interstitial; }
  PolicyBasedBannerAdProvider& Banner() override { return *_banner; }
  const std::shared_ptr<IRewardedAdProvider>& RewardedAdProvider() const { return _rewardedProvider; }
  const std::shared_ptr<IInterstitialAdProvider>& InterstitialAdProvider() const { return _interstitialProvider; }
  const std::shared_ptr<IBannerAdProvider>& BannerAdProvider() const { return _bannerProvider; }
  AdsGameStateController& GameStateController() { return *_gameStateController; }
  PolicyAdBlocker& AdBlocker() { return *_adBlocker; }

  // Selection by the plug-in locator (the dummies first where the selection
  // config forces them), then the facade.
  static std::shared_ptr<Adverts> Create(std::shared_ptr<Configuration::IConfigService> configService,
                                         bool isFirstGameSession);

 private:
  void RelayToEvents();

  std::shared_ptr<Configuration::IConfigService> _configService;
  std::shared_ptr<IRewardedAdProvider> _rewardedProvider;
  std::shared_ptr<IInterstitialAdProvider> _interstitialProvider;
  std::shared_ptr<IBannerAdProvider> _bannerProvider;
  std::shared_ptr<IConnectivity> _connectivity = std::make_shared<DeviceConnectivity>();
  std::unique_ptr<AdsGameStateController> _gameStateController;
  std::shared_ptr<PolicyAdBlocker> _adBlocker;
  std::unique_ptr<PolicyBasedFullScreenAds<RewardedWaterfallConfig>> _rewarded;
  std::unique_ptr<PolicyBasedFullScreenAds<InterstitialWaterfallConfig>> _interstitial;
  std::unique_ptr<PolicyBasedBannerAdProvider> _banner;
};

// Sets the start-up's ad-layer hook: build the facade from Config::Service()
// and start it in the background once the device is online (IsAdAvailable says
// ModuleNotInitialized until then).
void InstallAdLayer();

template <class T>
std::shared_ptr<T> CrossModuleServiceProvider::GetService() {
  using Foundation::ReflectionUtility;
  const Foundation::TypeInfo* best = nullptr;
  int bestPriority = 0;
  std::shared_ptr<IServiceProvider<T>> chosen;
  for (const auto* type : ReflectionUtility::GetImplementingTypes<IServiceProvider<T>>()) {
    const int priority = PriorityOf(type->FullName());
    if (best != nullptr && priority <= bestPriority) continue;
    try {
      chosen = std::static_pointer_cast<IServiceProvider<T>>(
          type->CastTo(ProviderInstance(*type), typeid(IServiceProvider<T>)));
      best = type;
      bestPriority = priority;
    } catch (...) {
      Logging::LoggerFactory::Create("Zephyr.Sdk.Ads.CrossModuleServiceProvider")->LogError(std::current_exception());
    }
  }
  return chosen ? chosen->GetService() : nullptr;
}

}  // namespace Zephyr::Sdk::Ads
