/*
 * Runs the banner from load to destruction. BannerAdEvents moves the provider's callbacks to the
 * main thread and compares availability once a second; PolicyBasedBannerAdProvider loads through
 * the waterfall and shows, hides or destroys the result. A show that is refused stays pending
 * until a tick reports the banner available, which calls ShowAd again. InitializeAsync must finish
 * first: until then loads, hides and destroys are ignored.
 */
#include "sdk/ads/BannerAds.h"

#include "sdk/ads/AdShowReporting.h"
#include "sdk/core/foundation/ThreadInfo.h"

namespace Zephyr::Sdk::Ads {

namespace {
constexpr std::string_view kBannerAdTypeName = "banner";
}  // namespace

BannerAdEvents::BannerAdEvents(std::shared_ptr<ITypedAdBlocker> adBlocker, std::shared_ptr<IBannerAdProvider> adProviderEvents,
                               std::shared_ptr<IGameClock> gameClock, std::shared_ptr<Logging::ILogger> logger)
    : _adBlocker(std::move(adBlocker)),
      _adProviderEvents(std::move(adProviderEvents)),
      _gameClock(std::move(gameClock)),
      _logger(std::move(logger)) {}

BannerAdEvents::~BannerAdEvents() { Deinitialize(); }

// The object must already be owned by a shared_ptr, or weak_from_this gives an empty pointer and
// each callback is dropped. Calling it again replaces the earlier subscriptions and timer.
void BannerAdEvents::Initialize(engine::CancelToken exitToken) {
  Deinitialize();
  std::weak_ptr<BannerAdEvents> weak = weak_from_this();
  const auto& context = Foundation::ThreadInfo::MainThreadSynchronizationContext();
  // On the provider's thread: copy and post, nothing more.
  _loadedId = _adProviderEvents->AdLoaded().Subscribe([weak, &context](const AdInfoPtr& info) {
    // The info is captured by value because the provider's reference may be gone when the post
    // runs. The weak pointer lets a late post end quietly once this object is destroyed.
    context.Post([weak, info] {
      auto self = weak.lock();
      if (!self) return;
      if (self->OnAdLoadedHandling) self->OnAdLoadedHandling(info);
      // Set without raising a change here; the next Tick finds the difference and announces it.
      self->_adAvailability.LoadedAd = info;
      self->_loaded.InvokeContained([&](std::exception_ptr e) { self->_logger->LogError(e); }, info);
    });
  });
  _loadFailedId = _adProviderEvents->AdLoadFailed().Subscribe([weak, &context](const AdInfoPtr& info) {
    context.Post([weak, info] {
      auto self = weak.lock();
      if (!self || self->_loadFailed.Count() == 0) return;
      self->_loadFailed.InvokeContained([&](std::exception_ptr e) { self->_logger->LogError(e); }, info);
    });
  });
  // A cancelled source cannot be reused, so each Initialize makes a new one. The timer stops on
  // Deinitialize or on exit, whichever comes first.
  _tickCancellationTokenSource.emplace();
  _gameClock->ScheduleCallback(
      [weak] {
        if (auto self = weak.lock()) self->Tick();
      },
      TimeSpanFromSeconds(1), engine::CancelToken::Linked(_tickCancellationTokenSource->Token(), exitToken));
}

// Harmless before Initialize and when repeated: the source is optional and an id of 0 means not
// subscribed.
void BannerAdEvents::Deinitialize() {
  if (_tickCancellationTokenSource) {
    _tickCancellationTokenSource->Cancel();
    _tickCancellationTokenSource.reset();
  }
  if (_loadedId != 0) _adProviderEvents->AdLoaded().Unsubscribe(_loadedId);
  if (_loadFailedId != 0) _adProviderEvents->AdLoadFailed().Unsubscribe(_loadFailedId);
  _loadedId = _loadFailedId = 0;
}

void BannerAdEvents::Tick() {
  // Against the value of the previous tick: loads and shows change the loaded
  // ad between ticks, and must show up as a change too.
  const bool was = _lastAvailable;
  // Asked anew on each tick, because policies can change their answer without any ad event.
  _adAvailability.IsAllowed = _adBlocker->CanShowAd();
  const bool now = _adAvailability.IsAvailable();
  // Stored before the handlers run, so the next tick compares with this one. A banner loaded 0.4
  // seconds after a tick is announced about 0.6 seconds later, if policies allow it.
  _lastAvailable = now;
  if (now != was)
    _availabilityChanged.InvokeContained([this](std::exception_ptr e) { _logger->LogError(e); }, now,
                                         _adAvailability.LoadedAd);
}

// The waterfall's lambda uses _adProvider and _adStyle, which are declared after AdWaterfall and
// so are not yet built when it is stored. It must run only after construction.
PolicyBasedBannerAdProvider::PolicyBasedBannerAdProvider(
    std::shared_ptr<IBannerAdProvider> adProvider, std::shared_ptr<Configuration::IConfigHandle<BannerWaterfallConfig>> configHandle,
    std::shared_ptr<ITypedAdBlocker> adBlocker, std::shared_ptr<IGameClock> gameClock,
    std::shared_ptr<IConnectivity> connectivity, std::shared_ptr<Logging::ILogger> logger, engine::CancelToken exitToken)
    : AdBlocker(std::move(adBlocker)),
      AdWaterfall(
          [this](const std::string& unit) { return _adProvider->LoadAdAsync(unit, _adLoadPlacementName, _adStyle); },
          configHandle, Logging::LoggerFactory::Create("Zephyr.Sdk.Ads.AdWaterfall")),
      _adStyle(configHandle->Config().DefaultBannerStyle),
      _adProvider(std::move(adProvider)),
      _gameClock(std::move(gameClock)),
      _connectivity(std::move(connectivity)),
      _logger(std::move(logger)),
      _exitToken(std::move(exitToken)) {
  _events = std::make_shared<BannerAdEvents>(AdBlocker, _adProvider, _gameClock, _logger);
  _events->OnAdLoadedHandling = [this](const AdInfoPtr& info) {
    // Only while a run is current: a superseded run's late banner is not adopted here.
    if (!_run->loadCts || !info) return;
    // Finds the waterfall entry by ad unit id. With duplicate ids the last entry wins; with no
    // match LoadedAdConfig keeps its value.
    for (const AdPlacementConfig& entry : AdWaterfall.AdPlacements())
      if (entry.AdUnitId == info->AdUnitId()) LoadedAdConfig = entry;
  };
  // Only a loaded banner needs the push: a later load passes the current _adStyle itself.
  _styleSubscription = _adStyle.PropertyChanged.Subscribe([this](std::string_view) {
    if (_isInitialized && LoadedAdConfig) _adProvider->SetAdStyle(LoadedAdConfig->AdUnitId, _adStyle);
  });
}

PolicyBasedBannerAdProvider::~PolicyBasedBannerAdProvider() {
  if (_run->loadCts) _run->loadCts->Cancel();
}

// The flag is set last, so a provider start that throws leaves the controller uninitialised and
// without subscriptions.
engine::Task<> PolicyBasedBannerAdProvider::InitializeAsync() {
  auto start = _adProvider->InitializeAsync();
  co_await start;
  _events->Initialize(_exitToken);
  _availabilitySubscription =
      _events->AdAvailabilityChanged().Subscribe([this](bool available, const AdInfoPtr&) { OnAvailabilityChanged(available); });
  _isInitialized = true;
}

void PolicyBasedBannerAdProvider::LoadAd(const std::string& placementName) {
  if (!_isInitialized) return;
  if (_run->loadCts) _run->loadCts->Cancel();
  _adLoadPlacementName = placementName;
  _run->loadCts.emplace();
  // Tells runs apart when they end late. If run 1 is still unwinding after run 2 began, 1 no
  // longer equals the current 2, and run 1 leaves the shared state alone.
  const std::uint64_t generation = ++_run->generation;
  engine::Spawn(RunLoad(generation, engine::CancelToken::Linked(_run->loadCts->Token(), _exitToken)));
}

engine::Task<> PolicyBasedBannerAdProvider::RunLoad(std::uint64_t generation, engine::CancelToken token) {
  // Ends the run's claim on the shared state only while it is the newest one.
  struct EndOfRun {
    // Its own share of the state, so the destructor below never has to reach through the
    // controller.
    std::shared_ptr<RunState> run;
    std::uint64_t generation;
    // Runs on every way out of the coroutine, whether it returns or a wait throws, so IsLoading
    // turns false when the newest run ends.
    ~EndOfRun() {
      if (generation == run->generation) run->loadCts.reset();
    }
  } end{_run, generation};
  const TimeSpan second = TimeSpanFromSeconds(1);
  while (true) {
    // Both conditions are tested again every second until they hold together, then the waterfall
    // is run once. A failed load is not retried here.
    if (AdBlocker->CanPreloadAd() && _connectivity->IsInternetReachable()) {
      auto load = AdWaterfall.LoadAd(token);
      std::optional<AdPlacementConfig> loaded = co_await load;
      // A newer LoadAd may have started during the wait. An empty result is stored too, which
      // clears the previous entry.
      if (generation == _run->generation) LoadedAdConfig = std::move(loaded);
      co_return;
    }
    auto wait = _gameClock->Delay(second, token);
    co_await wait;
  }
}

bool PolicyBasedBannerAdProvider::IsAdAvailable() {
  AdUnavailableReason reason;
  return IsAdAvailable(reason);
}

bool PolicyBasedBannerAdProvider::IsAdAvailable(AdUnavailableReason& reason) {
  return TestAdAvailability(_isInitialized, *AdBlocker, LoadedAdConfig, AdWaterfall.IsInProgress(), *_adProvider, reason);
}

void PolicyBasedBannerAdProvider::ShowAd() {
  // The banner never reports a refusal: it stays pending instead.
  const auto reporting = IAdShowReporting::Current();
  if (reporting) reporting->UserTriesToShowAnAd(_adLoadPlacementName, kBannerAdTypeName);
  AdUnavailableReason reason;
  if (!IsAdAvailable(reason)) {
    if (reason == AdUnavailableReason::RejectedByAdPolicy)
      _logger->LogWarning(
          "Ad cannot be shown due to ad policies. Banner will be shown automatically when ad policies allow it, unless "
          "you call HideAd() in the meantime.");
    // Any refusal leaves the show pending, not just one by policy; only the policy case logs a
    // warning.
    _adShowIsPending = true;
    return;
  }
  _adShowIsPending = false;
  if (reporting) reporting->AdProviderShowRequest(_adLoadPlacementName, kBannerAdTypeName);
  _adProvider->ShowAd(LoadedAdConfig->AdUnitId);
}

// LoadedAdConfig is kept, so a later ShowAd can use the same banner without loading again.
void PolicyBasedBannerAdProvider::HideAd() {
  if (!_isInitialized) return;
  _adShowIsPending = false;
  if (LoadedAdConfig) _adProvider->HideAd(LoadedAdConfig->AdUnitId);
}

void PolicyBasedBannerAdProvider::DestroyAd() {
  if (!_isInitialized) return;
  // A show still pending is only withdrawn, and a banner already loaded stays; it takes another
  // call to destroy it.
  if (_adShowIsPending) {
    _adShowIsPending = false;
    return;
  }
  if (!LoadedAdConfig) return;
  _adProvider->DestroyAd(LoadedAdConfig->AdUnitId);
  // Both records are cleared, after the unit id has been used: this one so the next Tick sees the
  // loss, the config so hides and rectangle queries find no banner.
  _events->Availability().LoadedAd.reset();
  LoadedAdConfig.reset();
}

// Gives an empty rectangle when there is no loaded banner to measure.
RectInt PolicyBasedBannerAdProvider::GetAdRect() {
  if (!_isInitialized || !LoadedAdConfig) return {};
  return _adProvider->GetAdRect(LoadedAdConfig->AdUnitId);
}

// ShowAd tests availability again, and if the answer has changed since the tick it simply marks
// the show as pending once more.
void PolicyBasedBannerAdProvider::OnAvailabilityChanged(bool available) {
  if (available && _adShowIsPending) ShowAd();
}

}  // namespace Zephyr::Sdk::Ads
