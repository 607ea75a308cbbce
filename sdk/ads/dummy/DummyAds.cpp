/*
 * Runs the dummy ads' life cycle: a load waits on the outcome object, then sets a flag
 * (interstitial, rewarded) or builds a hidden banner, and a show opens or reveals the screen
 * object. The full-screen template keeps one Show record per open screen, which the button
 * handlers mark as done and a spawned coroutine watches in order to tear the screen down. The
 * banner provider instead holds on to a single live object and the style last set, which its other
 * methods act on. Handlers capture their provider by raw pointer, so a provider must outlive its
 * open screens and its banner.
 */
#include "sdk/ads/dummy/DummyAds.h"

#include <cmath>
#include <mutex>

#include "engine/World.h"
#include "sdk/ads/AdsTypes.h"
#include "sdk/ads/EventSafeInvoker.h"
#include "sdk/config/Config.h"
#include "sdk/config/ConfigIds.h"
#include "sdk/config/ConfigurationTypes.h"
#include "sdk/core/foundation/ReflectionUtility.h"

namespace Zephyr::Sdk::Ads::Dummy {

namespace {
std::shared_ptr<Logging::ILogger> Log(const char* category) { return Logging::LoggerFactory::Create(category); }

AdInfoPtr Info(const std::string& unit, const std::string& placement) {
  return std::make_shared<const AdInfo>(unit, placement);
}

void Raise(AdEvent<const AdInfoPtr&>& event, const std::shared_ptr<Logging::ILogger>& log, const AdInfoPtr& info) {
  EventSafeInvoker::SafeInvoke<const AdInfoPtr&>(event, log, info);
}

// Rounds half to even, as the banner rectangle wants.
int RoundEven(float v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

void RegisterDummyAdsTypes() {
  static std::once_flag once;
  // The registry entries are made once per process even with concurrent callers. The document
  // registration stays outside the guard because it is idempotent by itself.
  std::call_once(once, [] {
    using namespace Configuration;
    RegisterAdsTypes();
    RegisterConfig<DummyAdsConfig>(std::string(DummyAdsConfig::kFullTypeName),
                                   ConfigAttribute(std::string(ConfigIds::DummyAds)).Tab("ZEPHYR/Ads"));
    Foundation::ReflectionUtility::Register<DummyAdsServiceProvider, IServiceProvider<IRewardedAdProvider>,
                                            IServiceProvider<IInterstitialAdProvider>,
                                            IServiceProvider<IBannerAdProvider>>(std::string(kDummyAdsServiceProviderName));
  });
  RegisterDummyAdDocuments();
}

// --- load outcome ------------------------------------------------------------------

DummyAdsConfig DummyLoadOutcome::Current() const {
  // Looked up on each call, not in the constructor, so a provider built before the config service
  // exists picks it up at a later load.
  auto service = _service ? _service : Configuration::Config::Service();
  if (!service) return {};
  return service->GetHandle<DummyAdsConfig>()->Config();
}

engine::Task<bool> DummyLoadOutcome::Wait(std::string adUnitId, std::string formatName,
                                          double (DummyAdsConfig::*duration)() const) const {
  // One copy serves the whole load, so a config change during the wait affects neither the prompt
  // choice nor the duration.
  const DummyAdsConfig config = Current();
  const double seconds = (config.*duration)();
  if (config.ShowAdPrompts) {
    co_return co_await LoadAdPromptContainer::Show(std::move(adUnitId), std::move(formatName), seconds);
  }
  // A configured -1 arrives here as 0 and succeeds without a delay. With prompts on, that 0 still
  // goes to the prompt, since the branch above comes first.
  if (seconds > 0) co_await engine::Delay(seconds, engine::TimeKind::Real);
  co_return true;
}

// --- interstitial and rewarded ------------------------------------------------------

template <class TProvider, class TScreen>
DummyFullScreenAdProvider<TProvider, TScreen>::DummyFullScreenAdProvider(
    std::shared_ptr<Configuration::IConfigService> service, const Format& format)
    : _format(format), _outcome(std::move(service)), _log(Log(format.logCategory)) {
  // The documents must be registered before the next line looks the template up by its path.
  RegisterDummyAdDocuments();
  _template = engine::UiResources::LoadTemplate(format.templatePath);
}

template <class TProvider, class TScreen>
engine::Task<> DummyFullScreenAdProvider<TProvider, TScreen>::InitializeAsync() {
  co_return;
}

template <class TProvider, class TScreen>
bool DummyFullScreenAdProvider<TProvider, TScreen>::CanShowAd(const std::string&) {
  return _isAdLoaded;
}

template <class TProvider, class TScreen>
engine::Task<bool> DummyFullScreenAdProvider<TProvider, TScreen>::LoadAdAsync(const std::string& adUnitId) {
  // An ad that is already loaded is reported as success without raising AdLoaded again, whichever
  // unit id is asked for.
  if (_isAdLoaded) co_return true;
  // The parameter refers to the caller's string, which may be gone when the coroutine resumes, so
  // the events use this copy.
  const std::string unit = adUnitId;
  const bool ok = co_await _outcome.Wait(unit, _format.name, _format.loadDuration);
  if (ok) {
    _isAdLoaded = true;
    Raise(_adLoaded, _log, Info(unit, {}));
  } else {
    Raise(_adLoadFailed, _log, Info(unit, {}));
  }
  co_return _isAdLoaded;
}

template <class TProvider, class TScreen>
void DummyFullScreenAdProvider<TProvider, TScreen>::ShowAd(const std::string& adId, const std::string& placementName) {
  auto show = OpenScreen(adId, placementName);
  if (show) engine::Spawn(RunShow(std::move(show)));
}

template <class TProvider, class TScreen>
auto DummyFullScreenAdProvider<TProvider, TScreen>::OpenScreen(const std::string& adId, const std::string& placementName)
    -> std::shared_ptr<Show> {
  const AdInfoPtr info = Info(adId, placementName);
  // Nothing is instantiated without a loaded ad. That case, a missing template and a template
  // without the expected component all end in AdShowFailed below, and the loaded flag keeps its
  // value.
  engine::Object* screen = (_isAdLoaded && _template) ? engine::Instantiate(_template.Get()) : nullptr;
  auto* ad = screen ? screen->GetComponent<TScreen>() : nullptr;
  if (ad == nullptr) {
    if (screen) engine::Destroy(screen);
    Raise(_adShowFailed, _log, info);
    return nullptr;
  }
  // Must come before the subscriptions, because the handlers read the ad info back from the
  // screen.
  ad->SetAdInfo(info);
  auto show = std::make_shared<Show>();
  show->screen = engine::Ref<engine::Object>(screen);
  show->ad = ad;
  Show* raw = show.get();  // the handlers go with the screen; the state outlives it
  show->closed = ad->Closed.Subscribe([this, raw] { OnClosed(*raw); });
  show->failed = ad->FailedToShow.Subscribe([this, raw] {
    if (raw->done) return;
    raw->done = true;
    Raise(_adShowFailed, _log, raw->ad->AdInfo());
  });
  // The ad is used up before AdShown is raised, so a handler that starts the next load at once
  // does not hit the early return in LoadAdAsync.
  _isAdLoaded = false;
  Raise(_adShown, _log, info);
  return show;
}

template <class TProvider, class TScreen>
void DummyFullScreenAdProvider<TProvider, TScreen>::OnClosed(Show& show) {
  if (show.done) return;
  // Set before the events are raised, so a Closed or FailedToShow that arrives while they run
  // finds the show finished and adds no second outcome.
  show.done = true;
  Raise(_adHidden, _log, show.ad->AdInfo());
  // Decided at compile time, because the interstitial screen has no Reward() and the branch would
  // not compile for it. A rewarded screen closed without a grant raises only AdHidden.
  if constexpr (IsRewardedAdProvider<TProvider>) {
    if (show.ad->Reward()) {
      EventSafeInvoker::SafeInvoke<const AdInfoPtr&, const AdRewardPtr&>(this->_adRewardEarned, _log, show.ad->AdInfo(),
                                                                         show.ad->Reward());
    }
  }
}

template <class TProvider, class TScreen>
std::function<bool()> DummyFullScreenAdProvider<TProvider, TScreen>::Ended(std::shared_ptr<Show> show) {
  // A screen destroyed from outside ends the show too.
  return [show] { return show->done || !show->screen; };
}

template <class TProvider, class TScreen>
engine::Task<> DummyFullScreenAdProvider<TProvider, TScreen>::RunShow(std::shared_ptr<Show> show) {
  co_await engine::WaitUntil(Ended(show));
  // The screen destroys itself from its buttons (deferred, once).
  if (show->screen) {
    // The handlers hold a raw pointer to the Show, which is freed when this coroutine ends. They
    // must be gone by then, as the screen may still exist for a while after Destroy.
    show->ad->Closed.Unsubscribe(show->closed);
    show->ad->FailedToShow.Unsubscribe(show->failed);
    engine::Destroy(show->screen.Get());
  }
}

// The template's member definitions live in this source file, so these two lines produce the code
// other files link against. A further format needs its own line here and an extern one in the
// header.
template class DummyFullScreenAdProvider<IInterstitialAdProvider, DummyInterstitialAd>;
template class DummyFullScreenAdProvider<IRewardedAdProvider, DummyRewardedAd>;

DummyInterstitialAdProvider::DummyInterstitialAdProvider(std::shared_ptr<Configuration::IConfigService> service)
    : DummyFullScreenAdProvider(std::move(service), {"Interstitial", kInterstitialAdPath,
                                                     &DummyAdsConfig::InterstitialLoadDuration,
                                                     "Zephyr.Sdk.Ads.Dummy.DummyInterstitialAdProvider"}) {}

DummyRewardedAdProvider::DummyRewardedAdProvider(std::shared_ptr<Configuration::IConfigService> service)
    : DummyFullScreenAdProvider(std::move(service), {"Rewarded", kRewardedAdPath, &DummyAdsConfig::RewardedLoadDuration,
                                                     "Zephyr.Sdk.Ads.Dummy.DummyRewardedAdProvider"}) {}

// --- banner ---------------------------------------------------------------------------

DummyBannerAdProvider::DummyBannerAdProvider(std::shared_ptr<Configuration::IConfigService> service)
    : _outcome(std::move(service)), _log(Log("Zephyr.Sdk.Ads.Dummy.DummyBannerAdProvider")) {
  RegisterDummyAdDocuments();
}

DummyBannerAdProvider::~DummyBannerAdProvider() = default;

engine::Task<> DummyBannerAdProvider::InitializeAsync() {
  auto load = engine::UiResources::LoadTemplateAsync(std::string(kBannerAdPath));
  // Loading the template early is optional: LoadAdAsync fetches it itself when it is still empty.
  _template = co_await load;
}

DummyBannerAd* DummyBannerAdProvider::Banner() const {
  engine::Object* o = _instantiatedBannerAd.TryGet();
  return o ? o->GetComponent<DummyBannerAd>() : nullptr;
}

DummyBannerAd& DummyBannerAdProvider::RequireBanner() const {
  DummyBannerAd* banner = Banner();
  // Show, hide and destroy come through here and throw, while CanShowAd, SetAdStyle and GetAdRect
  // accept a missing banner.
  if (banner == nullptr) throw NoBannerAdError();
  return *banner;
}

bool DummyBannerAdProvider::CanShowAd(const std::string&) { return Banner() != nullptr; }

void DummyBannerAdProvider::ShowAd(const std::string&) { RequireBanner().Owner().SetActive(true); }

void DummyBannerAdProvider::HideAd(const std::string&) { RequireBanner().Owner().SetActive(false); }

void DummyBannerAdProvider::DestroyAd(const std::string&) {
  engine::Object& o = RequireBanner().Owner();
  // Cleared before the destroy, so CanShowAd turns false at once even if the object lingers. The
  // reference above had to be taken first.
  _instantiatedBannerAd = nullptr;
  engine::Destroy(&o);
}

void DummyBannerAdProvider::SetAdStyle(const std::string&, const IReadOnlyBannerStyle& style) {
  auto copy = std::make_shared<const BannerStyle>(style);
  if (DummyBannerAd* banner = Banner()) banner->SetBannerStyle(*copy);
  // Stored last: if the banner rejects the position with an error, the previous style stays
  // current. Without a banner the style is only remembered.
  _currentStyle = std::move(copy);
}

engine::Task<bool> DummyBannerAdProvider::LoadAdAsync(const std::string& adUnitId, const std::string& placementName,
                                                      const IReadOnlyBannerStyle& style) {
  // One info object serves all events of this load, including clicks long after it.
  const AdInfoPtr info = Info(adUnitId, placementName);
  const auto loadStyle = std::make_shared<const BannerStyle>(style);  // the caller's may not outlive the wait
  const bool ok = co_await _outcome.Wait(adUnitId, "Banner", &DummyAdsConfig::BannerLoadDuration);
  if (!ok) {
    Raise(_adLoadFailed, _log, info);
    co_return false;
  }
  if (!_template) _template = engine::UiResources::LoadTemplate(kBannerAdPath);
  engine::Object* made = _template ? engine::Instantiate(_template.Get()) : nullptr;
  auto* banner = made ? made->GetComponent<DummyBannerAd>() : nullptr;
  // On this failure, as on a cancelled prompt, an earlier banner and its style stay untouched,
  // since the replacement happens further down.
  if (banner == nullptr) {
    if (made) engine::Destroy(made);
    Raise(_adLoadFailed, _log, info);
    co_return false;
  }
  // Only one banner at a time: the one of an earlier load would stay on screen
  // with nobody able to hide it.
  if (engine::Object* previous = _instantiatedBannerAd.TryGet()) engine::Destroy(previous);
  engine::KeepAcrossLoads(made);
  _instantiatedBannerAd = engine::Ref<engine::Object>(made);
  banner->BannerClicked.Subscribe([this, info] { Raise(_adClicked, _log, info); });
  // Needs the new object to be stored already, because SetAdStyle finds the banner through that
  // reference. It also replaces a style set during the wait.
  SetAdStyle(adUnitId, *loadStyle);
  // A loaded banner stays hidden until ShowAd. Hiding it before AdLoaded is raised lets a handler
  // call ShowAd without being undone here.
  made->SetActive(false);
  Raise(_adLoaded, _log, info);
  co_return true;
}

RectInt DummyBannerAdProvider::GetAdRect(const std::string&) {
  DummyBannerAd* banner = Banner();
  // A hidden banner counts as having no rectangle, just like a missing one.
  if (banner == nullptr || !banner->Owner().ActiveInHierarchy()) return {};
  const engine::Rect r = banner->GetBannerRect();
  // Each value is rounded by itself, with halves going to the even neighbour: x 10.5 becomes 10
  // and width 321.5 becomes 322.
  return RectInt{RoundEven(r.x), RoundEven(r.y), RoundEven(r.width), RoundEven(r.height)};
}

// --- service provider -----------------------------------------------------------------

DummyAdsServiceProvider::DummyAdsServiceProvider()
    : _rewardedAdProvider(std::make_shared<DummyRewardedAdProvider>()),
      _interstitialAdProvider(std::make_shared<DummyInterstitialAdProvider>()),
      _bannerAdProvider(std::make_shared<DummyBannerAdProvider>()) {}

}  // namespace Zephyr::Sdk::Ads::Dummy
