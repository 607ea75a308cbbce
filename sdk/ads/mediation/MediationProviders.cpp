/*
 * Connects interstitial, rewarded and banner providers to the mediation SDK. The service provider
 * builds one shared initializer and, for each format, a provider with its own analytics and
 * monitors. SDK callbacks are posted to the main thread, where a provider records analytics and
 * raises its events. A load listens to the provider's internal loaded and failed events, lets the
 * monitors prepare, sends the request, waits for the outcome and asks the monitors to accept the
 * fill. InitializeAsync has to come before a load, since it makes the subscriptions the load waits
 * on.
 */
#include "sdk/ads/mediation/MediationProviders.h"

#include <cmath>
#include <mutex>

#include "engine/Camera.h"
#include "engine/World.h"
#include "sdk/ads/mediation/PreBidAdMonitor.h"
#include "sdk/config/Config.h"
#include "sdk/core/foundation/ReflectionUtility.h"

namespace Zephyr::Sdk::Mediation {

namespace {

using Kit::Privacy::ConsentKind;
using Kit::Privacy::ConsentStatus;

// Runs fn on the main thread at the next main-queue pass, if the owner still lives.
template <class Owner, class Fn>
void Post(const std::weak_ptr<Owner>& owner, Fn fn) {
  // The weak pointer is locked when the queued call runs, not when it is posted. A call that
  // outlives its provider does nothing, and a live provider is held until fn returns.
  engine::PostToMain([owner, fn = std::move(fn)]() mutable {
    if (auto self = owner.lock()) fn(*self);
  });
}

// Returns a closure that removes the listener again. It holds a reference to the list, so it may
// run only while that list exists.
template <class... Args, class F>
std::function<void()> Listen(platform::CallbackList<Args...>& list, F&& fn) {
  const std::uint64_t id = list.Add(std::forward<F>(fn));
  return [&list, id] { list.Remove(id); };
}

// Runs the removals only if the world they were made in is still current, and otherwise drops them
// uncalled. Either way the list ends empty and the world null, so a second call does nothing.
void Unsubscribe(std::vector<std::function<void()>>& unsubscribe, const engine::World*& world) {
  if (world != nullptr && engine::World::Current() == world) {
    for (auto& u : unsubscribe) u();
  }
  unsubscribe.clear();
  world = nullptr;
}

AdInfoPtr Info(const std::string& unit, const std::string& placement) {
  return std::make_shared<const AdInfo>(unit, placement);
}

}  // namespace

// --- the initializer ------------------------------------------------------------

MediationInitializer::MediationInitializer(std::shared_ptr<IExternalAnalytics> externalAnalytics,
                                           std::shared_ptr<Configuration::IConfigService> configService,
                                           Kit::Privacy::PrivacyService* privacyService)
    : _externalAnalytics(std::move(externalAnalytics)),
      _configService(std::move(configService)),
      _privacyService(privacyService) {}

// The providers share one start. The first caller spawns Run and later callers wait for the same
// attempt; after a success they return at once, and after a failure the next call starts a new
// attempt.
engine::Task<> MediationInitializer::Initialize() {
  if (!_state || (_state->done && _state->error)) {
    _state = std::make_shared<Start>();
    engine::Spawn(Run(_state));
  }
  // A local copy ties this caller to its own attempt. If that attempt fails and another caller
  // retries first, _state is replaced, but the error read below is still the right one.
  auto start = _state;
  if (!start->done) {
    auto wait = engine::WaitUntil([start] { return start->done; });
    co_await wait;
  }
  if (start->error) std::rethrow_exception(start->error);
}

// Nobody awaits this spawned task, so an exception is stored in start for the waiters to rethrow.
engine::Task<> MediationInitializer::Run(std::shared_ptr<Start> start) {
  try {
    auto analytics = _externalAnalytics->Initialize();
    co_await analytics;
    // Consent, the unit list and the user id are all handed over before the SDK is initialized.
    // The user id is read only after the analytics have finished their own start.
    BindConsent();
    const std::vector<std::string> units = AdUnitIds();
    std::string joined;
    // The comma goes in front of each unit but the first: units a, b and c give "a", then "a,b",
    // then "a,b,c".
    for (const auto& u : units) joined += (joined.empty() ? "" : ",") + u;
    Sdk::MediationSdk::SetExtraParameter("disable_b2b_ad_unit_ids", joined);
    Sdk::MediationSdk::SetUserId(_externalAnalytics->UserId());
    engine::Completion<> started;
    auto& callbacks = Sdk::MediationSdk::Initialized();
    // Added before Initialize, so that a callback raised during that call is not missed.
    const std::uint64_t id = callbacks.Add([started]() mutable { started.TrySetResult(); });
    try {
      Sdk::MediationSdk::Initialize(units);
    } catch (...) {
      // Without this the handler of a failed attempt would stay registered beside the one the next
      // attempt adds.
      callbacks.Remove(id);
      throw;
    }
    co_await started;
    Sdk::MediationSdk::Initialized().Remove(id);
  } catch (...) {
    start->error = std::current_exception();
  }
  // Set last, after error, because waiters poll done and then read error.
  start->done = true;
}

void MediationInitializer::BindConsent() {
  auto apply = [](ConsentStatus status) {
    // Only a consent the user gave counts as given.
    Sdk::MediationSdk::SetHasUserConsent(status == ConsentStatus::Granted);
  };
  // With no privacy service the status is taken as not determined, which apply passes on as no
  // consent.
  if (_privacyService == nullptr) {
    apply(ConsentStatus::NotDetermined);
    return;
  }
  // Run calls this again when a failed start is retried. The flag keeps a second handler from
  // being added, while the current status is still applied each time.
  if (!_consentBound) {
    _consentBound = true;
    _privacyService->ConsentStatusChanged.Add(Kit::Handler<ConsentKind, ConsentStatus>(
        [apply](ConsentKind kind, ConsentStatus status) {
          if (kind == ConsentKind::AdsTailoring) apply(status);
        }));
  }
  // The handler above reports changes only, so the status already in force has to be applied here.
  apply(_privacyService->GetConsentStatus(ConsentKind::AdsTailoring));
}

// Collects interstitial units, then rewarded, then banner, in waterfall order. Duplicates are
// kept: a unit named in two waterfalls appears twice. Without a config service the list is empty.
std::vector<std::string> MediationInitializer::AdUnitIds() const {
  std::vector<std::string> out;
  if (!_configService) return out;
  auto add = [&out](const Ads::AdWaterfallConfig& c) {
    for (const auto& a : c.Ads) out.push_back(a.AdUnitId);
  };
  add(_configService->GetHandle<Ads::InterstitialWaterfallConfig>()->Config());
  add(_configService->GetHandle<Ads::RewardedWaterfallConfig>()->Config());
  add(_configService->GetHandle<Ads::BannerWaterfallConfig>()->Config());
  return out;
}

AdRevenueData CreateAdRevenueData(const Sdk::AdInfo& info) {
  AdRevenueData d;
  d.Currency = "USD";
  d.AdUnitIdentifier = info.adUnitIdentifier;
  d.NetworkName = info.networkName;
  d.Placement = info.placement;
  // A revenue of -1, within 0.0001, marks an error and is reported as 0 with precision "error", so
  // that it does not lower a revenue sum. For example -1.00005 counts as the error, while 0 and
  // 0.02 pass through with the SDK's own precision.
  if (std::abs(info.revenue - -1.0) <= 0.0001) {
    d.Revenue = 0;
    d.RevenuePrecision = "error";
  } else {
    d.Revenue = info.revenue;
    d.RevenuePrecision = info.revenuePrecision;
  }
  return d;
}

// --- full-screen providers --------------------------------------------------------

template <bool R>
FullScreenMediationProvider<R>::FullScreenMediationProvider(std::shared_ptr<Logging::ILogger> logger,
                                                            std::shared_ptr<IMediationInitializer> initializer,
                                                            std::shared_ptr<AdAnalytics> analyticsController,
                                                            std::vector<std::shared_ptr<Monitor>> monitors)
    : _analyticsController(std::move(analyticsController)),
      _logger(logger),
      _mediationInitializer(std::move(initializer)),
      _adMonitor(std::move(monitors), logger) {}

template <bool R>
FullScreenMediationProvider<R>::~FullScreenMediationProvider() {
  Unsubscribe(_unsubscribe, _subscribedWorld);
}

// Ties the provider to the current world's callbacks. Each listener copies its arguments into the
// posted call, because the SDK's references may be gone by the time the main queue runs it.
template <bool R>
void FullScreenMediationProvider<R>::Subscribe() {
  const engine::World* world = engine::World::Current();
  // A repeated call in the same world must not add the listeners twice, or each callback would be
  // handled twice. In a new world the old set is dropped and a fresh one made.
  if (_subscribedWorld == world) return;
  Unsubscribe(_unsubscribe, _subscribedWorld);
  _subscribedWorld = world;
  auto& cb = Sdk::MediationSdk::Callbacks(kFormat);
  std::weak_ptr<FullScreenMediationProvider> self = this->weak_from_this();
  _unsubscribe.push_back(Listen(cb.Loaded, [self](const std::string& u, const Sdk::AdInfo& i) {
    Post(self, [u, i](FullScreenMediationProvider& p) { p.OnLoaded(u, i); });
  }));
  _unsubscribe.push_back(Listen(cb.LoadFailed, [self](const std::string& u, const Sdk::ErrorInfo& e) {
    Post(self, [u, e](FullScreenMediationProvider& p) { p.OnLoadFailed(u, e); });
  }));
  _unsubscribe.push_back(Listen(cb.Displayed, [self](const std::string& u, const Sdk::AdInfo& i) {
    Post(self, [u, i](FullScreenMediationProvider& p) { p.OnDisplayed(u, i); });
  }));
  _unsubscribe.push_back(Listen(cb.DisplayFailed, [self](const std::string& u, const Sdk::ErrorInfo&, const Sdk::AdInfo& i) {
    Post(self, [u, i](FullScreenMediationProvider& p) { p.OnDisplayFailed(u, i); });
  }));
  _unsubscribe.push_back(Listen(cb.Hidden, [self](const std::string& u, const Sdk::AdInfo& i) {
    Post(self, [u, i](FullScreenMediationProvider& p) { p.OnHidden(u, i); });
  }));
  _unsubscribe.push_back(Listen(cb.Clicked, [self](const std::string& u, const Sdk::AdInfo& i) {
    Post(self, [u, i](FullScreenMediationProvider& p) { p.OnClicked(u, i); });
  }));
  _unsubscribe.push_back(Listen(cb.RevenuePaid, [self](const std::string&, const Sdk::AdInfo& i) {
    Post(self, [i](FullScreenMediationProvider& p) { p.OnRevenue(i); });
  }));
  // Rewards are listened for on the rewarded side only; the interstitial instantiation drops this
  // block at compile time.
  if constexpr (R) {
    _unsubscribe.push_back(
        Listen(cb.RewardReceived, [self](const std::string& u, const Sdk::Reward& r, const Sdk::AdInfo& i) {
          Post(self, [u, r, i](FullScreenMediationProvider& p) { p.OnReward(u, r, i); });
        }));
  }
}

// Subscribes before anything is awaited, so the listeners are in place when the SDK starts.
// Monitor failures are contained by the bundle, but an exception from the analytics or the
// initializer reaches the caller.
template <bool R>
engine::Task<> FullScreenMediationProvider<R>::InitializeAsync() {
  Subscribe();
  auto monitors = _adMonitor.Initialize();
  co_await monitors;
  auto analytics = _analyticsController->Initialize();
  co_await analytics;
  auto init = _mediationInitializer->Initialize();
  co_await init;
}

// Asks the SDK alone. The monitors are consulted in ShowAd, so a true here can still end in a
// failed show.
template <bool R>
bool FullScreenMediationProvider<R>::CanShowAd(const std::string& adId) {
  return Sdk::MediationSdk::IsAdReady(kFormat, adId);
}

template <bool R>
engine::Task<bool> FullScreenMediationProvider<R>::LoadAdAsync(const std::string& adUnitId) {
  // Holds the provider across the suspensions below, even if the owner releases it during the
  // load.
  auto keep = this->shared_from_this();
  // Copied because the caller's string may be gone once this coroutine has been suspended.
  const std::string unit = adUnitId;
  auto attempt = DoLoadAsync(unit);
  const bool loaded = co_await attempt;
  // The public loaded event is raised here, after validation, and not in OnLoaded. False covers a
  // request that could not be sent, a load the SDK failed and a fill the monitors refused; all
  // three tell the monitors the load is used up.
  if (loaded) {
    EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(_adLoaded, _logger, Info(unit, ""));
  } else {
    _adMonitor.AdLoadConsumed(unit);
    EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(_adLoadFailed, _logger, Info(unit, ""));
  }
  co_return loaded;
}

template <bool R>
engine::Task<bool> FullScreenMediationProvider<R>::DoLoadAsync(std::string adUnitId) {
  // Both subscriptions are made before the request goes out, so a quick answer finds the
  // completion waiting.
  engine::Completion<bool> completion;
  // Not matched against the unit: the layer never has two attempts of a format at once.
  const auto loadedId = _internalAdLoaded.Subscribe([completion](const std::string&) mutable { completion.TrySetResult(true); });
  const auto failedId = _internalAdLoadFailed.Subscribe([completion](const std::string&) mutable { completion.TrySetResult(false); });
  bool result = false;
  std::exception_ptr error;
  try {
    auto start = TryLoadAd(adUnitId);
    const bool started = co_await start;
    // If nothing was sent, no callback will come, and awaiting the completion would hang the load.
    if (started) {
      const bool loaded = co_await completion;
      if (loaded) {
        // A fill is not yet a success: a monitor that answers false turns it into a failed load.
        auto validate = _adMonitor.ValidateAdLoadAsync(adUnitId);
        result = co_await validate;
      }
    }
  } catch (...) {
    // The exception is kept and rethrown at the end, so that both subscriptions are removed on
    // this path too.
    error = std::current_exception();
  }
  _internalAdLoaded.Unsubscribe(loadedId);
  _internalAdLoadFailed.Unsubscribe(failedId);
  if (error) std::rethrow_exception(error);
  co_return result;
}

// True means only that the request was sent; the outcome arrives later through OnLoaded or
// OnLoadFailed. An exception is logged here and becomes false.
template <bool R>
engine::Task<bool> FullScreenMediationProvider<R>::TryLoadAd(std::string adUnitId) {
  try {
    auto before = _adMonitor.BeforeAdLoadAsync(adUnitId);
    co_await before;
    Sdk::MediationSdk::SetExtraParameter(kFormat, adUnitId, "disable_auto_retries", "true");
    // Registered before LoadAd, so the analytics know of the start before any outcome.
    _analyticsController->RegisterAdLoadStarted(adUnitId);
    Sdk::MediationSdk::LoadAd(kFormat, adUnitId);
    co_return true;
  } catch (...) {
    _logger->LogError(R ? "Exception while loading a rewarded ad." : "Exception while loading an interstitial ad.",
                      std::current_exception());
  }
  co_return false;
}

template <bool R>
void FullScreenMediationProvider<R>::ShowAd(const std::string& adId, const std::string& placementName) {
  if (_adMonitor.ValidateAdCanShow(adId)) {
    // The custom data and the app-killed tracking are both prepared before the SDK is told to
    // show, since the ad may take over the screen from that call on.
    const std::string custom = _analyticsController->MakeFullScreenAdCustomData(adId, placementName);
    _analyticsController->StartTrackingAppKilledDuringAd(adId);
    Sdk::MediationSdk::ShowAd(kFormat, adId, placementName, custom);
    return;
  }
  // A monitor refused the show. The SDK is not called and so sends no callback, which is why the
  // failure event and the used-up notice are issued here.
  EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(_adShowFailed, _logger, Info(adId, placementName));
  _adMonitor.AdLoadConsumed(adId);
}

// Wakes the waiting DoLoadAsync through the internal event. The analytics count the fill at this
// point, even if a monitor refuses it afterwards.
template <bool R>
void FullScreenMediationProvider<R>::OnLoaded(const std::string& unit, const Sdk::AdInfo& info) {
  _analyticsController->RegisterAdLoaded(unit, &info);
  _internalAdLoaded.InvokeContained([this](std::exception_ptr e) { _logger->LogError(e); }, unit);
}

template <bool R>
void FullScreenMediationProvider<R>::OnLoadFailed(const std::string& unit, const Sdk::ErrorInfo& error) {
  _analyticsController->RegisterAdLoadFailed(unit, &error);
  _internalAdLoadFailed.InvokeContained([this](std::exception_ptr e) { _logger->LogError(e); }, unit);
}

// The load counts as used up as soon as the ad is on screen, so OnHidden does not report it to the
// monitors again.
template <bool R>
void FullScreenMediationProvider<R>::OnDisplayed(const std::string& unit, const Sdk::AdInfo& info) {
  _adMonitor.AdLoadConsumed(unit);
  _analyticsController->RegisterAdDisplayed(unit);
  EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(_adShown, _logger, Info(unit, info.placement));
}

// Covers a show the SDK accepted and then failed. Unlike the refusal in ShowAd it is also recorded
// in the analytics, and the placement comes from the SDK's record.
template <bool R>
void FullScreenMediationProvider<R>::OnDisplayFailed(const std::string& unit, const Sdk::AdInfo& info) {
  _adMonitor.AdLoadConsumed(unit);
  _analyticsController->RegisterAdDisplayFailed(unit);
  EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(_adShowFailed, _logger, Info(unit, info.placement));
}

template <bool R>
void FullScreenMediationProvider<R>::OnHidden(const std::string& unit, const Sdk::AdInfo& info) {
  _analyticsController->RegisterAdHidden(unit, info);
  EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(_adHidden, _logger, Info(unit, info.placement));
}

template <bool R>
void FullScreenMediationProvider<R>::OnClicked(const std::string& unit, const Sdk::AdInfo& info) {
  _analyticsController->RegisterAdClicked(unit);
  EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(_adClicked, _logger, Info(unit, info.placement));
}

// The unit is not passed along, because the revenue record takes its unit identifier from info.
template <bool R>
void FullScreenMediationProvider<R>::OnRevenue(const Sdk::AdInfo& info) {
  EventSafeInvoker::SafeInvoke<const AdRevenueData&>(_adRevenuePaid, _logger, CreateAdRevenueData(info));
}

template <bool R>
void FullScreenMediationProvider<R>::OnReward(const std::string& unit, const Sdk::Reward& reward, const Sdk::AdInfo& info) {
  // The explicit instantiations below compile each member for both formats, so the body has to
  // vanish for the interstitial one.
  if constexpr (R) {  // only the rewarded side listens for rewards
    AdRewardPtr r = std::make_shared<const AdReward>(reward.label, reward.amount, info.placement);
    EventSafeInvoker::SafeInvoke<const AdInfoPtr&, const AdRewardPtr&>(this->_adRewardEarned, _logger,
                                                                       Info(unit, info.placement), r);
  }
}

// The member templates are defined in this source file, so other files can link only against the
// two forms instantiated here: false for interstitials, true for rewarded ads.
template class FullScreenMediationProvider<false>;
template class FullScreenMediationProvider<true>;

// --- banners ------------------------------------------------------------------------

namespace {
// Any position other than Top is placed at the bottom centre.
Sdk::BannerPosition MapPosition(Ads::BannerPosition p) {
  return p == Ads::BannerPosition::Top ? Sdk::BannerPosition::TopCenter : Sdk::BannerPosition::BottomCenter;
}
// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

// Scales the SDK's layout to pixels and turns a y measured from the top into one measured from the
// bottom. With x 10, y 20, width 320, height 50, density 2 and a screen height of 1920, the result
// is x 20, y 1920 - 40 - 100 = 1780, width 640 and height 100.
Ads::RectInt BannerPixelRect(const Sdk::DpRect& layout, float density, int screenHeight) {
  const double w = layout.width, h = layout.height;
  // A layout without size gives the empty rectangle; otherwise the flip would still yield a y near
  // the screen height for a banner that covers nothing.
  if (w * w + h * h < 1e-10) return {};
  const double d = density;
  return {RoundHalfEven(layout.x * d), RoundHalfEven(screenHeight - layout.y * d - h * d), RoundHalfEven(w * d),
          RoundHalfEven(h * d)};
}

MediationBannerAdProvider::MediationBannerAdProvider(std::shared_ptr<Logging::ILogger> logger,
                                                     std::shared_ptr<IMediationInitializer> initializer,
                                                     std::shared_ptr<AdAnalytics> analyticsController,
                                                     std::vector<std::shared_ptr<IBannerAdMonitor>> monitors)
    : _analyticsController(std::move(analyticsController)),
      _logger(logger),
      _mediationInitializer(std::move(initializer)),
      _bannerAdMonitor(std::move(monitors), logger) {}

MediationBannerAdProvider::~MediationBannerAdProvider() { Unsubscribe(_unsubscribe, _subscribedWorld); }

engine::Task<> MediationBannerAdProvider::InitializeAsync() {
  const engine::World* world = engine::World::Current();
  // As with the full-screen providers, listeners are added once per world and moved when the world
  // changes.
  if (_subscribedWorld != world) {
    Unsubscribe(_unsubscribe, _subscribedWorld);
    _subscribedWorld = world;
    auto& cb = Sdk::MediationSdk::Callbacks(Sdk::AdFormat::Banner);
    std::weak_ptr<MediationBannerAdProvider> self = weak_from_this();
    _unsubscribe.push_back(Listen(cb.Clicked, [self](const std::string& u, const Sdk::AdInfo&) {
      Post(self, [u](MediationBannerAdProvider& p) {
        // The placement comes from the provider's own record of the banner. It is empty if the
        // banner was destroyed before the posted call ran, or was loaded without a placement.
        auto it = p._createdBanners.find(u);
        const std::string placement = it == p._createdBanners.end() ? "" : it->second.PlacementName.value_or("");
        EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(p._adClicked, p._logger, Info(u, placement));
      });
    }));
    _unsubscribe.push_back(Listen(cb.LoadFailed, [self](const std::string& u, const Sdk::ErrorInfo& e) {
      Post(self, [u, e](MediationBannerAdProvider& p) {
        p._analyticsController->RegisterAdLoadFailed(u, &e);
        p._internalAdLoadFailed.InvokeContained([&p](std::exception_ptr x) { p._logger->LogError(x); }, u);
      });
    }));
    _unsubscribe.push_back(Listen(cb.Loaded, [self](const std::string& u, const Sdk::AdInfo& i) {
      Post(self, [u, i](MediationBannerAdProvider& p) {
        p._analyticsController->RegisterAdLoaded(u, &i);
        p._internalAdLoaded.InvokeContained([&p](std::exception_ptr x) { p._logger->LogError(x); }, u);
      });
    }));
    // Runs directly inside the analytics event, not through the main queue. The weak pointer makes
    // it do nothing once the provider is gone.
    _analyticsController->CustomBannerDataInvalidated().Subscribe([self] {
      if (auto p = self.lock()) p->UpdateAllCustomBannerData();
    });
  }
  auto monitors = _bannerAdMonitor.Initialize();
  co_await monitors;
  auto analytics = _analyticsController->Initialize();
  co_await analytics;
  auto init = _mediationInitializer->Initialize();
  co_await init;
}

// A unit without a record is ignored. IsShown is kept here because GetAdRect reports a rectangle
// only for a shown banner.
void MediationBannerAdProvider::ShowAd(const std::string& adId) {
  auto it = _createdBanners.find(adId);
  if (it == _createdBanners.end()) return;
  it->second.IsShown = true;
  Sdk::MediationSdk::ShowBanner(adId);
}

void MediationBannerAdProvider::HideAd(const std::string& adId) {
  auto it = _createdBanners.find(adId);
  if (it == _createdBanners.end()) return;
  it->second.IsShown = false;
  Sdk::MediationSdk::HideBanner(adId);
}

// Needs no record: erasing an absent unit does nothing, and the monitors and the SDK are told in
// either case.
void MediationBannerAdProvider::DestroyAd(const std::string& adId) {
  _bannerAdMonitor.AdLoadConsumed(adId);
  _createdBanners.erase(adId);
  Sdk::MediationSdk::DestroyBanner(adId);
}

// Null for an unknown unit. SetAdStyle replaces the stored object instead of changing it, so a
// style handed out earlier keeps its values.
std::shared_ptr<const Ads::IReadOnlyBannerStyle> MediationBannerAdProvider::GetAdStyle(const std::string& adId) {
  auto it = _createdBanners.find(adId);
  return it == _createdBanners.end() ? nullptr : it->second.BannerStyle;
}

void MediationBannerAdProvider::SetAdStyle(const std::string& adId, const Ads::IReadOnlyBannerStyle& style) {
  auto it = _createdBanners.find(adId);
  if (it == _createdBanners.end()) return;
  // Stores a copy, so a later change to the caller's style takes effect only through another
  // SetAdStyle.
  it->second.BannerStyle = std::make_shared<const Ads::BannerStyle>(style);
  const engine::Color c = style.BackgroundColor();
  Sdk::MediationSdk::SetBannerBackgroundColor(adId, c.r, c.g, c.b, c.a);
  Sdk::MediationSdk::UpdateBannerPosition(adId, MapPosition(style.Position()));
}

engine::Task<bool> MediationBannerAdProvider::LoadAdAsync(const std::string& adUnitId, const std::string& placementName,
                                                          const Ads::IReadOnlyBannerStyle& style) {
  auto keep = shared_from_this();
  const std::string unit = adUnitId;
  // The layer's own banner passes no placement as the empty text.
  std::optional<std::string> placement;
  if (!placementName.empty()) placement = placementName;
  // The style is copied into a shared object, since TryLoadAd still reads it after awaiting the
  // monitors, when the caller's reference may have ended.
  auto attempt = DoLoadAsync(unit, placement, std::make_shared<const Ads::BannerStyle>(style));
  const bool loaded = co_await attempt;
  // Loaded is announced only after the monitors have accepted the fill. A failed load is first
  // reported to them as used up and then announced.
  if (loaded) {
    EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(_adLoaded, _logger, Info(unit, ""));
  } else {
    _bannerAdMonitor.AdLoadConsumed(unit);
    EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(_adLoadFailed, _logger, Info(unit, ""));
  }
  co_return loaded;
}

engine::Task<bool> MediationBannerAdProvider::DoLoadAsync(std::string adUnitId, std::optional<std::string> placementName,
                                                          std::shared_ptr<const Ads::IReadOnlyBannerStyle> style) {
  engine::Completion<bool> completion;
  // Matched to the unit: a late callback of another banner completes nothing here.
  const auto loadedId = _internalAdLoaded.Subscribe([completion, adUnitId](const std::string& u) mutable {
    if (u == adUnitId) completion.TrySetResult(true);
  });
  const auto failedId = _internalAdLoadFailed.Subscribe([completion, adUnitId](const std::string& u) mutable {
    if (u == adUnitId) completion.TrySetResult(false);
  });
  bool result = false;
  std::exception_ptr error;
  try {
    // The listeners above are already in place, so an answer that arrives during the setup is kept
    // by the completion until it is awaited.
    auto start = TryLoadAd(adUnitId, placementName, style);
    const bool started = co_await start;
    if (started) {
      const bool loaded = co_await completion;
      if (loaded) {
        auto validate = _bannerAdMonitor.ValidateAdLoadAsync(adUnitId);
        result = co_await validate;
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  _internalAdLoaded.Unsubscribe(loadedId);
  _internalAdLoadFailed.Unsubscribe(failedId);
  // A failed attempt destroys its banner, so the next attempt of the unit starts afresh.
  if (!result && _createdBanners.contains(adUnitId)) {
    // Reached when the SDK failed the load, a monitor refused the fill or an exception came after
    // the banner was created. If TryLoadAd itself failed it has already removed the record, and
    // this is skipped.
    _createdBanners.erase(adUnitId);
    Sdk::MediationSdk::DestroyBanner(adUnitId);
  }
  // Rethrown only now, after the listeners and the banner have been cleaned up.
  if (error) std::rethrow_exception(error);
  co_return result;
}

// Sets the banner up and returns true without a separate load call; the outcome comes through the
// SDK's Loaded and LoadFailed callbacks.
engine::Task<bool> MediationBannerAdProvider::TryLoadAd(std::string adUnitId, std::optional<std::string> placementName,
                                                        std::shared_ptr<const Ads::IReadOnlyBannerStyle> style) {
  try {
    // The existence check comes after this await, because _createdBanners may change while the
    // monitors are working.
    auto before = _bannerAdMonitor.BeforeAdLoadAsync(adUnitId, *style);
    co_await before;
    _analyticsController->RegisterAdLoadStarted(adUnitId);
    if (_createdBanners.contains(adUnitId)) throw std::logic_error("A banner of " + adUnitId + " exists already.");
    Sdk::MediationSdk::CreateBanner(adUnitId, MapPosition(style->Position()));
    Sdk::MediationSdk::SetExtraParameter(Sdk::AdFormat::Banner, adUnitId, "adaptive_banner", "true");
    Sdk::MediationSdk::SetExtraParameter(Sdk::AdFormat::Banner, adUnitId, "disable_auto_retries", "true");
    // The record has to exist before SetAdStyle, which ignores unknown units. It starts hidden and
    // with a null style, which the next line fills in.
    _createdBanners[adUnitId] = BannerInfo{nullptr, false, placementName};
    SetAdStyle(adUnitId, *style);
    Sdk::MediationSdk::SetBannerPlacement(adUnitId, placementName);
    UpdateCustomBannerData(adUnitId, placementName);
    co_return true;
  } catch (...) {
    _logger->LogError("Exception while loading a banner ad.", std::current_exception());
  }
  _createdBanners.erase(adUnitId);
  Sdk::MediationSdk::DestroyBanner(adUnitId);
  co_return false;
}

void MediationBannerAdProvider::UpdateCustomBannerData(const std::string& adUnitId,
                                                       const std::optional<std::string>& placementName) {
  Sdk::MediationSdk::SetBannerCustomData(adUnitId, _analyticsController->MakeBannerAdCustomData(adUnitId, placementName));
}

// Runs when the analytics report that earlier custom data no longer holds. Hidden banners are
// refreshed as well, each with the placement it was loaded with.
void MediationBannerAdProvider::UpdateAllCustomBannerData() {
  for (const auto& [unit, info] : _createdBanners) UpdateCustomBannerData(unit, info.PlacementName);
}

Ads::RectInt MediationBannerAdProvider::GetAdRect(const std::string& adId) {
  auto it = _createdBanners.find(adId);
  // For an unknown or hidden banner the result is empty and the SDK is not asked for a layout.
  if (it == _createdBanners.end() || !it->second.IsShown) return {};
  return BannerPixelRect(Sdk::MediationSdk::GetBannerLayout(adId), Sdk::MediationSdk::ScreenDensity(), engine::Screen::Height());
}

// --- the service provider ------------------------------------------------------------

MediationServiceProvider::MediationServiceProvider()
    : MediationServiceProvider(Configuration::Config::Service(), std::make_shared<ZephyrSdkAnalytics>()) {}

MediationServiceProvider::MediationServiceProvider(std::shared_ptr<Configuration::IConfigService> configService,
                                                   std::shared_ptr<IExternalAnalytics> externalAnalytics) {
  auto logger = Logging::LoggerFactory::Create(kLoggerCategory);
  // One initializer goes to all three providers, so the SDK is started once whichever of them
  // initializes first.
  _initializer = std::make_shared<MediationInitializer>(externalAnalytics, std::move(configService),
                                                        &Kit::Privacy::PrivacyService::Instance());
  MonitorInstances monitors = InstantiateMonitors();
  // Each format has its own AdAnalytics, but all of them report through the same external
  // analytics object.
  _interstitialAdProvider = std::make_shared<MediationInterstitialAdProvider>(
      logger, _initializer, std::make_shared<AdAnalytics>(externalAnalytics, Kit::AdType::Interstitial),
      std::move(monitors.Interstitial));
  _rewardedAdProvider = std::make_shared<MediationRewardedAdProvider>(
      logger, _initializer, std::make_shared<AdAnalytics>(externalAnalytics, Kit::AdType::RewardedVideo),
      std::move(monitors.Rewarded));
  _bannerAdProvider = std::make_shared<MediationBannerAdProvider>(
      logger, _initializer, std::make_shared<AdAnalytics>(externalAnalytics, Kit::AdType::Banner), std::move(monitors.Banner));
}

void RegisterMediationTypes() {
  using Foundation::ReflectionUtility;
  static std::once_flag once;
  // Repeated calls register these types once. RegisterPreBidTypes stands outside the flag and is
  // called each time.
  std::call_once(once, [] {
  ReflectionUtility::Register<MediationServiceProvider, Ads::IServiceProvider<Ads::IInterstitialAdProvider>,
                              Ads::IServiceProvider<Ads::IRewardedAdProvider>, Ads::IServiceProvider<Ads::IBannerAdProvider>>(
      std::string(MediationServiceProvider::kFullTypeName));
  ReflectionUtility::Register<PreInitializationAdMonitor, IInterstitialAdMonitor, IRewardedAdMonitor, IBannerAdMonitor>(
      std::string(PreInitializationAdMonitor::kFullTypeName));
  });
  PreBid::RegisterPreBidTypes();
}

}  // namespace Zephyr::Sdk::Mediation
