#pragma once
// The full-screen controllers (rewarded and interstitial): at most one ad kept
// loaded through the format's waterfall, the policies asked before preloading
// and before every show, and the provider's callbacks re-raised as facade events.
//
// Every provider callback is posted to the main thread before anything changes;
// what reacts to it (the loaded ad, the impression count, the reload after a
// failed show or a hide, the facade event) runs from that posted handling.
// Callbacks are always posted (the listener test happens on the main thread),
// so the providers' threads never read the facade's subscriber lists.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Cancel.h"
#include "engine/Task.h"
#include "sdk/ads/AdPolicies.h"
#include "sdk/ads/AdProviders.h"
#include "sdk/ads/AdShowReporting.h"
#include "sdk/ads/AdWaterfall.h"
#include "sdk/ads/GameState.h"
#include "sdk/ads/IAdverts.h"
#include "sdk/core/foundation/Format.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Ads {

struct AdAvailability {
  bool IsAllowed = false;
  AdInfoPtr LoadedAd;
  bool IsAvailable() const { return IsAllowed && LoadedAd != nullptr; }
};

// The test every controller makes before a show, in this order; the reason is
// Unknown while the ad is available.
template <class Provider>
bool TestAdAvailability(bool initialized, ITypedAdBlocker& blocker, const std::optional<AdPlacementConfig>& loaded,
                        bool loading, Provider& provider, AdUnavailableReason& reason) {
  if (!initialized) return reason = AdUnavailableReason::ModuleNotInitialized, false;
  if (!blocker.CanShowAd()) return reason = AdUnavailableReason::RejectedByAdPolicy, false;
  if (!loaded) return reason = loading ? AdUnavailableReason::AdLoading : AdUnavailableReason::AdNotLoaded, false;
  if (!provider.CanShowAd(loaded->AdUnitId)) return reason = AdUnavailableReason::RejectedByAdProvider, false;
  reason = AdUnavailableReason::Unknown;
  return true;
}

// The record a controller makes itself (a refused show): value equality over both fields.
struct FullScreenAdInfo final : IAdInfo {
  FullScreenAdInfo(std::optional<std::string> unit, std::string placement)
      : Unit(std::move(unit)), Placement(std::move(placement)) {}
  std::string AdUnitId() const override { return Unit.value_or(std::string()); }
  std::string PlacementName() const override { return Placement; }
  friend bool operator==(const FullScreenAdInfo& a, const FullScreenAdInfo& b) {
    return a.Unit == b.Unit && a.Placement == b.Placement;
  }
  std::optional<std::string> Unit;  // none: no ad was loaded
  std::string Placement;
};

class FullScreenAdEvents final : public IRewardedAdEvents, public std::enable_shared_from_this<FullScreenAdEvents> {
 public:
  FullScreenAdEvents(std::shared_ptr<ITypedAdBlocker> adBlocker, std::shared_ptr<IFullScreenAdProvider> adProviderEvents,
                     std::shared_ptr<IGameClock> gameClock, std::shared_ptr<Logging::ILogger> logger);
  ~FullScreenAdEvents() override;
  FullScreenAdEvents(const FullScreenAdEvents&) = delete;
  FullScreenAdEvents& operator=(const FullScreenAdEvents&) = delete;

  AdEvent<const AdInfoPtr&, bool>& AdAvailabilityChanged() override { return _availabilityChanged; }
  AdEvent<const AdInfoPtr&>& AdShown() override { return _shown; }
  AdEvent<const AdInfoPtr&>& AdShowFailed() override { return _showFailed; }
  AdEvent<const AdInfoPtr&>& AdHidden() override { return _hidden; }
  AdEvent<const AdInfoPtr&, const AdRewardPtr&>& AdRewardEarned() override { return _rewardEarned; }

  // Subscribes to the provider and starts the availability check every second
  // on the game clock (until Deinitialize or the exit token).
  void Initialize(engine::CancelToken exitToken);
  void Deinitialize();
  const AdAvailability& Availability() const { return _adAvailability; }

  // The layer's hooks, run on the main thread from the posted handling: after
  // the loaded ad is cleared and before AdShown is raised (the impression), and
  // after AdShowFailed or AdHidden is raised (the reload).
  std::function<void()> OnAdShownHandled;
  std::function<void()> OnAdEndedHandled;

 private:
  template <class Handle>
  void PostToMain(Handle handle);
  void Tick();
  void OnLoaded(const AdInfoPtr& info);
  void OnShown(const AdInfoPtr& info);
  void OnShowFailed(const AdInfoPtr& info);
  void OnHidden(const AdInfoPtr& info);
  void OnRewardEarned(const AdInfoPtr& info, const AdRewardPtr& reward);

  std::shared_ptr<ITypedAdBlocker> _adBlocker;
  std::shared_ptr<IFullScreenAdProvider> _adProviderEvents;
  std::shared_ptr<IGameClock> _gameClock;
  std::shared_ptr<Logging::ILogger> _logger;
  AdAvailability _adAvailability;
  bool _lastAvailable = false;
  std::optional<engine::CancelSource> _tickCancellationTokenSource;
  Foundation::SubscriptionId _loadedId = 0, _shownId = 0, _showFailedId = 0, _hiddenId = 0, _rewardId = 0;

  AdEvent<const AdInfoPtr&, bool> _availabilityChanged;
  AdEvent<const AdInfoPtr&> _shown, _showFailed, _hidden;
  AdEvent<const AdInfoPtr&, const AdRewardPtr&> _rewardEarned;
};

// Main thread only. Lives for the rest of the process once initialised.
template <class TConfig>
class PolicyBasedFullScreenAds final : public IRewardedAds, public IInterstitialAds {
 public:
  using AdInfo = FullScreenAdInfo;

  PolicyBasedFullScreenAds(std::shared_ptr<IFullScreenAdProvider> adProvider,
                           std::shared_ptr<Configuration::IConfigHandle<TConfig>> configHandle,
                           std::shared_ptr<ITypedAdBlocker> adBlocker, std::shared_ptr<IGameClock> gameClock,
                           std::shared_ptr<IConnectivity> connectivity, std::shared_ptr<Logging::ILogger> logger,
                           engine::CancelToken exitToken = {})
      : AdBlocker(std::move(adBlocker)),
        _adProvider(std::move(adProvider)),
        _gameClock(std::move(gameClock)),
        _connectivity(std::move(connectivity)),
        _logger(std::move(logger)),
        _exitToken(std::move(exitToken)),
        AdWaterfall(
            [provider = _adProvider](const std::string& unit) { return provider->LoadAdAsync(unit); },
            std::move(configHandle), _logger) {
    _events = std::make_shared<FullScreenAdEvents>(AdBlocker, _adProvider, _gameClock, _logger);
  }

  FullScreenAdEvents& Events() override { return *_events; }

  engine::Task<> InitializeAsync() {
    auto start = _adProvider->InitializeAsync();
    co_await start;
    _events->Initialize(_exitToken);
    _events->OnAdEndedHandled = [this] { engine::Spawn(RunWaterfall()); };
    engine::Spawn(Preload());
    _isInitialized = true;
  }

  bool IsAdAvailable() override {
    AdUnavailableReason reason;
    return IsAdAvailable(reason);
  }
  bool IsAdAvailable(AdUnavailableReason& reason) {
    return TestAdAvailability(_isInitialized, *AdBlocker, LoadedAdConfig, AdWaterfall.IsInProgress(), *_adProvider, reason);
  }
  bool IsHighValueAdAvailable() override { return IsAdAvailable() && LoadedAdConfig->IsHighValue; }

  void ShowAd(const std::string& placementName) override {
    const std::string adType = _adProvider->AnalyticsAdTypeName();
    const auto reporting = IAdShowReporting::Current();
    if (reporting) reporting->UserTriesToShowAnAd(placementName, adType);
    AdUnavailableReason reason;
    if (!IsAdAvailable(reason)) {
      if (reporting) reporting->AdShowFailed(placementName, reason, adType);
      _logger->LogError(Foundation::Format("Ad show failed: {0}", AdUnavailableReasonName(reason)));
      std::optional<std::string> unit;
      if (LoadedAdConfig) unit = LoadedAdConfig->AdUnitId;
      const AdInfoPtr info = std::make_shared<AdInfo>(unit, placementName);
      _events->AdShowFailed().InvokeContained([this](std::exception_ptr e) { _logger->LogError(e); }, info);
      return;
    }
    const AdPlacementConfig config = *LoadedAdConfig;
    LoadedAdConfig.reset();  // used up whatever happens next
    if (reporting) reporting->AdProviderShowRequest(placementName, adType);
    _logger->LogTrace("Requesting ShowAd from the Ad Provider. Ad Id:" + config.AdUnitId);
    _adProvider->ShowAd(config.AdUnitId, placementName);
  }

  IFullScreenAdProvider& Provider() { return *_adProvider; }

  std::shared_ptr<ITypedAdBlocker> AdBlocker;

 private:
  engine::Task<> Preload() {
    const TimeSpan second = TimeSpanFromSeconds(1);
    while (!AdBlocker->CanPreloadAd() || !_connectivity->IsInternetReachable()) {
      auto wait = _gameClock->Delay(second, _exitToken);
      co_await wait;
    }
    auto run = RunWaterfall();
    co_await run;
  }

  engine::Task<> RunWaterfall() {
    const TimeSpan second = TimeSpanFromSeconds(1);
    while (!_connectivity->IsInternetReachable()) {
      auto wait = _gameClock->Delay(second, _exitToken);
      co_await wait;
    }
    auto load = AdWaterfall.LoadAd(_exitToken);
    LoadedAdConfig = co_await load;
  }

  std::shared_ptr<FullScreenAdEvents> _events;
  std::shared_ptr<IFullScreenAdProvider> _adProvider;
  std::shared_ptr<IGameClock> _gameClock;
  std::shared_ptr<IConnectivity> _connectivity;
  std::shared_ptr<Logging::ILogger> _logger;
  engine::CancelToken _exitToken;
  bool _isInitialized = false;

 public:
  Ads::AdWaterfall<TConfig> AdWaterfall;
  std::optional<AdPlacementConfig> LoadedAdConfig;
};

}  // namespace Zephyr::Sdk::Ads
