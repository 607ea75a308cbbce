#pragma once
// Dummy ad providers: no network, loads succeed after a configured delay or on
// a tester's decision on a load prompt, shows open test screens. The ad layer
// picks them through the class registry (DummyAdsServiceProvider) when the
// provider selection forces them.

#include <functional>
#include <memory>
#include <string>
#include <stdexcept>
#include <string_view>

#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Task.h"
#include "sdk/ads/AdProviders.h"
#include "sdk/ads/Adverts.h"
#include "sdk/ads/dummy/DummyAdRecords.h"
#include "sdk/ads/dummy/DummyAdScreens.h"
#include "sdk/config/ConfigService.h"
#include "sdk/config/Serialization.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Ads::Dummy {

// "sdk-ads-dummy"
struct DummyAdsConfig {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Ads.Dummy.DummyAdsConfig";
  bool ShowAdPrompts = false;
  float BannerLoadDurationInSeconds = 2;
  float InterstitialLoadDurationInSeconds = 2;
  float RewardedLoadDurationInSeconds = 3;

  // In seconds; a negative number counts as 0.
  double BannerLoadDuration() const { return NonNegative(BannerLoadDurationInSeconds); }
  double InterstitialLoadDuration() const { return NonNegative(InterstitialLoadDurationInSeconds); }
  double RewardedLoadDuration() const { return NonNegative(RewardedLoadDurationInSeconds); }

  static void DescribeMembers(Configuration::MemberList<DummyAdsConfig>& m) {
    m.Field("ShowAdPrompts", &DummyAdsConfig::ShowAdPrompts);
    m.Field("BannerLoadDurationInSeconds", &DummyAdsConfig::BannerLoadDurationInSeconds);
    m.Field("InterstitialLoadDurationInSeconds", &DummyAdsConfig::InterstitialLoadDurationInSeconds);
    m.Field("RewardedLoadDurationInSeconds", &DummyAdsConfig::RewardedLoadDurationInSeconds);
  }

 private:
  // Also refuses NaN.
  static double NonNegative(float seconds) { return seconds > 0 ? static_cast<double>(seconds) : 0.0; }
};

// The config, the documents and the service provider in the class registry;
// idempotent.
void RegisterDummyAdsTypes();

// Reads the current config on every load (a patched value applies from the
// next load). Service none: the SDK's config service, or the defaults before
// it exists.
class DummyLoadOutcome {
 public:
  explicit DummyLoadOutcome(std::shared_ptr<Configuration::IConfigService> service = nullptr)
      : _service(std::move(service)) {}
  DummyAdsConfig Current() const;
  // True when the load succeeds; false only for a cancelled prompt.
  // seconds: the format's load duration read from the config.
  engine::Task<bool> Wait(std::string adUnitId, std::string formatName,
                          double (DummyAdsConfig::*duration)() const) const;

 private:
  std::shared_ptr<Configuration::IConfigService> _service;
};

// What the dummy interstitial and rewarded providers share: the load outcome,
// one loaded ad for every unit id, and a show on the format's test screen that
// ends when the tester closes it or makes it fail (the first of the two
// counts). The rewarded screen raises AdHidden before AdRewardEarned, as the
// screens have always done.
template <class TProvider, class TScreen>
class DummyFullScreenAdProvider : public WithFullScreenAdEvents<TProvider> {
  using Events = WithFullScreenAdEvents<TProvider>;

 public:
  engine::Task<> InitializeAsync() override;
  bool CanShowAd(const std::string& adId) override;
  // Returns once AdShown is raised; the rest follows from the screen.
  void ShowAd(const std::string& adId, const std::string& placementName) override;
  engine::Task<bool> LoadAdAsync(const std::string& adUnitId) override;

 protected:
  struct Format {
    const char* name;  // of the load prompt: "Interstitial", "Rewarded"
    std::string_view templatePath;
    double (DummyAdsConfig::*loadDuration)() const;
    const char* logCategory;
  };
  DummyFullScreenAdProvider(std::shared_ptr<Configuration::IConfigService> service, const Format& format);

 private:
  struct Show {
    engine::Ref<engine::Object> screen;
    TScreen* ad = nullptr;
    Foundation::SubscriptionId closed{}, failed{};
    bool done = false;
  };
  std::shared_ptr<Show> OpenScreen(const std::string& adId, const std::string& placementName);
  void OnClosed(Show& show);
  static std::function<bool()> Ended(std::shared_ptr<Show> show);
  static engine::Task<> RunShow(std::shared_ptr<Show> show);

  Format _format;
  DummyLoadOutcome _outcome;
  engine::Ref<engine::Object> _template;
  bool _isAdLoaded = false;
  std::shared_ptr<Logging::ILogger> _log;
  // AdClicked and AdRevenuePaid are never raised here.
  using Events::_adHidden, Events::_adLoaded, Events::_adLoadFailed, Events::_adShowFailed, Events::_adShown;
};

extern template class DummyFullScreenAdProvider<IInterstitialAdProvider, DummyInterstitialAd>;
extern template class DummyFullScreenAdProvider<IRewardedAdProvider, DummyRewardedAd>;

class DummyInterstitialAdProvider final : public DummyFullScreenAdProvider<IInterstitialAdProvider, DummyInterstitialAd> {
 public:
  explicit DummyInterstitialAdProvider(std::shared_ptr<Configuration::IConfigService> service = nullptr);
};

class DummyRewardedAdProvider final : public DummyFullScreenAdProvider<IRewardedAdProvider, DummyRewardedAd> {
 public:
  explicit DummyRewardedAdProvider(std::shared_ptr<Configuration::IConfigService> service = nullptr);
};

// Thrown by the banner's show, hide and destroy while no banner object exists.
class NoBannerAdError : public std::logic_error {
 public:
  NoBannerAdError() : std::logic_error("No dummy banner has been loaded.") {}
};

class DummyBannerAdProvider final : public IBannerAdProvider {
 public:
  explicit DummyBannerAdProvider(std::shared_ptr<Configuration::IConfigService> service = nullptr);
  ~DummyBannerAdProvider() override;
  engine::Task<> InitializeAsync() override;
  bool CanShowAd(const std::string& adId) override;
  void ShowAd(const std::string& adId) override;
  void HideAd(const std::string& adId) override;
  void DestroyAd(const std::string& adId) override;
  std::shared_ptr<const IReadOnlyBannerStyle> GetAdStyle(const std::string&) override { return _currentStyle; }
  void SetAdStyle(const std::string& adId, const IReadOnlyBannerStyle& style) override;
  engine::Task<bool> LoadAdAsync(const std::string& adUnitId, const std::string& placementName,
                                 const IReadOnlyBannerStyle& style) override;
  RectInt GetAdRect(const std::string& adId) override;
  AdEvent<const AdInfoPtr&>& AdLoaded() override { return _adLoaded; }
  AdEvent<const AdInfoPtr&>& AdLoadFailed() override { return _adLoadFailed; }
  AdEvent<const AdInfoPtr&>& AdClicked() override { return _adClicked; }
  AdEvent<const AdRevenueData&>& AdRevenuePaid() override { return _ignoredRevenue; }

  // The live banner object, or none.
  engine::Object* BannerObject() const { return _instantiatedBannerAd.TryGet(); }

 private:
  DummyBannerAd* Banner() const;
  DummyBannerAd& RequireBanner() const;

  DummyLoadOutcome _outcome;
  engine::Ref<engine::Object> _template;
  engine::Ref<engine::Object> _instantiatedBannerAd;
  std::shared_ptr<const IReadOnlyBannerStyle> _currentStyle;
  std::shared_ptr<Logging::ILogger> _log;
  AdEvent<const AdInfoPtr&> _adLoaded, _adLoadFailed, _adClicked;
  AdEvent<const AdRevenueData&> _ignoredRevenue;
};

// One base per format, so the three GetService overrides can live in one class.
template <class T>
class DummyServiceSlot : public IServiceProvider<T> {
 public:
  std::shared_ptr<T> GetService() final { return Provide(static_cast<T*>(nullptr)); }

 protected:
  virtual std::shared_ptr<T> Provide(T* tag) = 0;
};

// The providers live as long as this object: the registry keeps one for the
// process.
class DummyAdsServiceProvider final : public DummyServiceSlot<IRewardedAdProvider>,
                                      public DummyServiceSlot<IInterstitialAdProvider>,
                                      public DummyServiceSlot<IBannerAdProvider> {
 public:
  DummyAdsServiceProvider();
  const std::shared_ptr<DummyRewardedAdProvider>& Rewarded() const { return _rewardedAdProvider; }
  const std::shared_ptr<DummyInterstitialAdProvider>& Interstitial() const { return _interstitialAdProvider; }
  const std::shared_ptr<DummyBannerAdProvider>& BannerProvider() const { return _bannerAdProvider; }

 protected:
  std::shared_ptr<IRewardedAdProvider> Provide(IRewardedAdProvider*) override { return _rewardedAdProvider; }
  std::shared_ptr<IInterstitialAdProvider> Provide(IInterstitialAdProvider*) override { return _interstitialAdProvider; }
  std::shared_ptr<IBannerAdProvider> Provide(IBannerAdProvider*) override { return _bannerAdProvider; }

 private:
  std::shared_ptr<DummyRewardedAdProvider> _rewardedAdProvider;
  std::shared_ptr<DummyInterstitialAdProvider> _interstitialAdProvider;
  std::shared_ptr<DummyBannerAdProvider> _bannerAdProvider;
};

}  // namespace Zephyr::Sdk::Ads::Dummy
