#pragma once
// The banner controller: loads only when asked (LoadAd), through the banner
// waterfall and the banner policies, shows at once or as soon as the banner
// becomes available, and applies style changes to the loaded banner.
//
// Decided behaviour beyond the plain flow:
//  - A load that a newer LoadAd superseded neither writes LoadedAdConfig nor
//    clears the newer run's cancellation source (runs carry a generation).
//  - LoadedAdConfig is set when the posted AdLoaded is handled (before the
//    facade's AdLoaded), so a pending show at the next availability flip sees it.
//  - HideAd hides a loaded banner whatever the policies say, and clears a pending show.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Cancel.h"
#include "engine/Task.h"
#include "sdk/ads/AdPolicies.h"
#include "sdk/ads/AdProviders.h"
#include "sdk/ads/AdWaterfall.h"
#include "sdk/ads/FullScreenAds.h"
#include "sdk/ads/GameState.h"
#include "sdk/ads/IAdverts.h"

namespace Zephyr::Sdk::Ads {

class BannerAdEvents final : public IBannerAdEvents, public std::enable_shared_from_this<BannerAdEvents> {
 public:
  BannerAdEvents(std::shared_ptr<ITypedAdBlocker> adBlocker, std::shared_ptr<IBannerAdProvider> adProviderEvents,
                 std::shared_ptr<IGameClock> gameClock, std::shared_ptr<Logging::ILogger> logger);
  ~BannerAdEvents() override;
  BannerAdEvents(const BannerAdEvents&) = delete;
  BannerAdEvents& operator=(const BannerAdEvents&) = delete;

  AdEvent<const AdInfoPtr&>& AdLoaded() override { return _loaded; }
  AdEvent<const AdInfoPtr&>& AdLoadFailed() override { return _loadFailed; }
  // Used by the controller; not part of the facade.
  AdEvent<bool, const AdInfoPtr&>& AdAvailabilityChanged() { return _availabilityChanged; }

  void Initialize(engine::CancelToken exitToken);
  void Deinitialize();
  AdAvailability& Availability() { return _adAvailability; }

  // Run on the main thread when a posted AdLoaded is handled, before anything else.
  std::function<void(const AdInfoPtr&)> OnAdLoadedHandling;

 private:
  void Tick();

  std::shared_ptr<ITypedAdBlocker> _adBlocker;
  std::shared_ptr<IBannerAdProvider> _adProviderEvents;
  std::shared_ptr<IGameClock> _gameClock;
  std::shared_ptr<Logging::ILogger> _logger;
  AdAvailability _adAvailability;
  bool _lastAvailable = false;
  std::optional<engine::CancelSource> _tickCancellationTokenSource;
  Foundation::SubscriptionId _loadedId = 0, _loadFailedId = 0;
  AdEvent<bool, const AdInfoPtr&> _availabilityChanged;
  AdEvent<const AdInfoPtr&> _loaded, _loadFailed;
};

// Main thread only. Lives for the rest of the process once initialised.
class PolicyBasedBannerAdProvider final : public IBannerAds {
 public:
  PolicyBasedBannerAdProvider(std::shared_ptr<IBannerAdProvider> adProvider,
                              std::shared_ptr<Configuration::IConfigHandle<BannerWaterfallConfig>> configHandle,
                              std::shared_ptr<ITypedAdBlocker> adBlocker, std::shared_ptr<IGameClock> gameClock,
                              std::shared_ptr<IConnectivity> connectivity, std::shared_ptr<Logging::ILogger> logger,
                              engine::CancelToken exitToken = {});
  ~PolicyBasedBannerAdProvider() override;

  engine::Task<> InitializeAsync();

  IBannerAdEvents& Events() override { return *_events; }
  BannerAdEvents& BannerEvents() { return *_events; }
  IBannerStyle& AdStyle() override { return _adStyle; }
  void LoadAd(const std::string& placementName) override;
  void ShowAd() override;
  void HideAd() override;
  RectInt GetAdRect() override;
  void DestroyAd() override;

  bool IsAdAvailable();
  bool IsAdAvailable(AdUnavailableReason& reason);
  bool IsShowPending() const { return _adShowIsPending; }
  bool IsLoading() const { return _run->loadCts.has_value(); }

  std::shared_ptr<ITypedAdBlocker> AdBlocker;
  Ads::AdWaterfall<BannerWaterfallConfig> AdWaterfall;
  std::optional<AdPlacementConfig> LoadedAdConfig;

 private:
  engine::Task<> RunLoad(std::uint64_t generation, engine::CancelToken token);
  void OnAvailabilityChanged(bool available);

  BannerStyle _adStyle;
  std::shared_ptr<BannerAdEvents> _events;
  std::shared_ptr<IBannerAdProvider> _adProvider;
  std::shared_ptr<IGameClock> _gameClock;
  std::shared_ptr<IConnectivity> _connectivity;
  std::shared_ptr<Logging::ILogger> _logger;
  engine::CancelToken _exitToken;
  // Shared with the running loads, whose frames may outlive the controller.
  struct RunState {
    std::optional<engine::CancelSource> loadCts;
    std::uint64_t generation = 0;
  };
  std::shared_ptr<RunState> _run = std::make_shared<RunState>();
  std::string _adLoadPlacementName = "defaultPlacementName";
  bool _adShowIsPending = false;
  bool _isInitialized = false;
  Foundation::SubscriptionId _styleSubscription = 0, _availabilitySubscription = 0;
};

}  // namespace Zephyr::Sdk::Ads
