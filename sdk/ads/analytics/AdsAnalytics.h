#pragma once
// The SDK's ad event reporting: show attempts, refusals and show requests of
// the facades, and the providers' events as tracked ad events; the watched-ad
// counters (analytics database and lifetime keys), the first-time events, the
// attribution side and the revenue hand-off.
//
// The providers may raise on any thread. Every handler is moved to the main
// thread first (run at once when already there, posted otherwise), so the
// counters, the session set, the preference keys and the attribution counts
// are only touched there. The store is written through and reaches disk with
// the world's autosave (a second later, and at quit), never inside the handler.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "sdk/ads/AdProviders.h"
#include "sdk/ads/AdShowReporting.h"
#include "sdk/ads/AdTypes.h"
#include "sdk/ads/attribution/AttributionAdViewEventManager.h"
#include "sdk/ads/attribution/AttributionConfig.h"
#include "sdk/config/ConfigService.h"
#include "sdk/core/facades/Analytics.h"
#include "sdk/core/facades/AnalyticsDatabase.h"
#include "sdk/core/foundation/Event.h"
#include "sdk/core/foundation/Logger.h"

namespace ZephyrGames::ZephyrKit {

class AdsAnalytics final : public IAdsAnalytics,
                           public Zephyr::Sdk::Ads::IAdShowReporting,
                           public std::enable_shared_from_this<AdsAnalytics> {
 public:
  static constexpr std::string_view kFullTypeName = "ZephyrGames.ZephyrKit.AdsAnalytics";
  static constexpr std::string_view BannerAdTypeName = "banner";
  static constexpr std::string_view InterstitialAdTypeName = "interstitial";
  static constexpr std::string_view RewardedVideoAdTypeName = "rewarded_video";

  static constexpr std::string_view kRewardedFirstTimeTakenEverKey =
      "com.zephyrgames.zephyrkit.rewarded_ad_first_time_taken_ever_{0}";
  static constexpr std::string_view kInterstitialFirstTimeKey = "com.zephyrgames.zephyrkit.interstitial_ad_first_time_{0}";
  static constexpr std::string_view kLifetimeRewardedWatchedKey = "com.zephyrgames.zephyrkit.lifetime_rw_watched";
  static constexpr std::string_view kLifetimeInterstitialWatchedKey = "com.zephyrgames.zephyrkit.lifetime_is_watched";

  // What the reporting listens to: the ad layer's providers themselves (not the
  // facades), and the banner facade's load failures.
  struct AdLayer {
    std::shared_ptr<Zephyr::Sdk::Ads::IBannerAdProvider> BannerAdProvider;
    std::shared_ptr<Zephyr::Sdk::Ads::IInterstitialAdProvider> InterstitialAdProvider;
    std::shared_ptr<Zephyr::Sdk::Ads::IRewardedAdProvider> RewardedAdProvider;
    std::shared_ptr<Zephyr::Sdk::Ads::IBannerAds> BannerAds;  // its Events().AdLoadFailed
  };

  AdsAnalytics(std::shared_ptr<AnalyticsDatabase> database, std::shared_ptr<IGameplayClock> gameplayClock);
  ~AdsAnalytics() override;
  AdsAnalytics(const AdsAnalytics&) = delete;
  AdsAnalytics& operator=(const AdsAnalytics&) = delete;

  // Makes Analytics::Initialize build this class (call once before the SDK starts).
  // The instance it makes binds to the ad layer that the source gives: at once
  // when the SDK is already initialised, otherwise when the bridge raises Initialized.
  static void Install();
  // Set by the ad facade; none (or a source that gives none): nothing is bound.
  using AdLayerSource = std::function<std::optional<AdLayer>()>;
  static void SetAdLayerSource(AdLayerSource source);

  // Binds once (again: nothing). Main thread; the instance must be owned by a shared_ptr.
  void Initialize(const AdLayer& adLayer, Zephyr::Sdk::Configuration::IConfigService& configService);
  void Initialize(const AdLayer& adLayer,
                  std::shared_ptr<Zephyr::Sdk::Configuration::IConfigHandle<AttributionConfig>> attributionConfig);
  bool IsBound() const { return _attributionAdViewEventManager != nullptr; }

  // The facades' reports (main thread; the controllers find them through
  // IAdShowReporting::Current); they work before binding.
  EventId RewardedAdSuggested(const std::string& placementName, const ExtraParameters& extra) override;
  EventId RewardedAdSuggested(const std::string& placementName) { return RewardedAdSuggested(placementName, {}); }
  EventId UserTriesToShowAnAd(const std::string& placementName, std::string_view adTypeName) override;
  EventId AdShowFailed(const std::string& placementName, Zephyr::Sdk::Ads::AdUnavailableReason reason,
                       std::string_view adTypeName) override;
  EventId AdProviderShowRequest(const std::string& placementName, std::string_view adTypeName) override;
  static std::optional<std::string> GetCurrentImpressionIdFor(const std::string&) { return std::nullopt; }

  AnalyticsDatabase& Database() { return *_database; }
  int InterstitialAdsWatched() const { return _database->AdsHistory.InterstitialAdsWatched; }
  int RewardedAdsWatched() const { return _database->AdsHistory.RewardedAdsWatched; }

 private:
  using AdInfoPtr = Zephyr::Sdk::Ads::AdInfoPtr;
  template <class Work>
  void OnMain(Work work);
  template <class Event>
  Zephyr::Sdk::Foundation::SubscriptionId Track(Zephyr::Sdk::Ads::AdEvent<const AdInfoPtr&>& source);
  void OnRewardEarned(const std::string& placement);
  void OnInterstitialWatched(const std::string& placement);
  void CountWatched(std::string_view lifetimeKey, std::string_view everySecondEvent);
  void OnRevenue(std::string adType, AdRevenueData revenue);
  void Unsubscribe();
  void BindFromSource();

  std::set<std::string> _rewardedAdsTakenThisSession;
  std::shared_ptr<AnalyticsDatabase> _database;
  std::shared_ptr<IGameplayClock> _gameplayClock;
  std::shared_ptr<AttributionAdViewEventManager> _attributionAdViewEventManager;
  std::shared_ptr<Zephyr::Sdk::Logging::ILogger> _logger;
  AdLayer _adLayer;
  std::vector<std::function<void()>> _unsubscribe;
};

}  // namespace ZephyrGames::ZephyrKit
