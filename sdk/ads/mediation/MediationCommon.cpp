/*
 * Relays the engine's pause, focus and quit callbacks to per-world events, and runs the registered
 * pre-initialization services around ad loads. The broadcaster component receives an engine
 * callback and raises the matching event, with a handler's exception logged instead of reaching
 * the engine. On the other path the ad monitor hands each hook to its controller, which visits the
 * services one by one in list order and logs a failure before going on. Both the events and the
 * service list live in world-local state.
 */
#include "sdk/ads/mediation/MediationCommon.h"

#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Mediation {

namespace {
struct AppEventsState {
  Foundation::Event<bool> paused, focused;
  Foundation::Event<> quit;
};
struct PreInitSubscribers {
  std::vector<std::shared_ptr<MediationPreInitializationService>> list;
};
}  // namespace

void ApplicationEvents::EnsureBroadcaster() {
  // Instance is null once the quit flag is set, so asking for an event during shutdown makes no
  // new host; the caller still gets the event itself.
  if (auto* b = ApplicationEventBroadcaster::Instance()) b->Owner().SetHideFlags(engine::HideFlags::HideAndDontSave);
}
Foundation::Event<bool>& ApplicationEvents::ApplicationPaused() {
  EnsureBroadcaster();
  return engine::WorldLocal<AppEventsState>::Get().paused;
}
Foundation::Event<bool>& ApplicationEvents::ApplicationFocused() {
  EnsureBroadcaster();
  return engine::WorldLocal<AppEventsState>::Get().focused;
}
Foundation::Event<>& ApplicationEvents::ApplicationQuit() {
  EnsureBroadcaster();
  return engine::WorldLocal<AppEventsState>::Get().quit;
}

void ApplicationEventBroadcaster::OnApplicationPause(bool paused) {
  engine::WorldLocal<AppEventsState>::Get().paused.InvokeContained([](std::exception_ptr e) {
    Logging::LoggerFactory::Create(kLoggerCategory)->LogError(e);
  }, paused);
}
void ApplicationEventBroadcaster::OnApplicationFocus(bool focused) {
  engine::WorldLocal<AppEventsState>::Get().focused.InvokeContained([](std::exception_ptr e) {
    Logging::LoggerFactory::Create(kLoggerCategory)->LogError(e);
  }, focused);
}
void ApplicationEventBroadcaster::OnApplicationQuit() {
  // Set before the handlers run: a quit handler that touches ApplicationEvents must not create a
  // host object while the world is going down.
  SetAppQuitting();
  engine::WorldLocal<AppEventsState>::Get().quit.InvokeContained(
      [](std::exception_ptr e) { Logging::LoggerFactory::Create(kLoggerCategory)->LogError(e); });
}

std::vector<std::shared_ptr<MediationPreInitializationService>>& MediationPreInitializationService::Subscribers() {
  return engine::WorldLocal<PreInitSubscribers>::Get().list;
}

// The list is copied here, so a service added to Subscribers later is not seen by a controller
// that already exists.
PreInitializationController::PreInitializationController()
    : services(MediationPreInitializationService::Subscribers()), logger(Logging::LoggerFactory::Create(kLoggerCategory)) {}

void PreInitializationController::BeforeInitialization() {
  for (const auto& s : services) {
    try {
      s->BeforeInitialization();
    } catch (...) {
      logger->LogError("Exception while executing BeforeInitialization for service " + s->ServiceName(),
                       std::current_exception());
    }
  }
}

namespace {
// Arguments are taken by value because the coroutine frame must own them: the callers return the
// task unawaited, and their own references may end before it finishes. Each hook is awaited before
// the next starts, so one slow service delays the rest and the load.
template <class Hook>
engine::Task<> RunHooks(std::vector<std::shared_ptr<MediationPreInitializationService>> services,
                        std::shared_ptr<Logging::ILogger> logger, std::string adUnitId, Hook hook, std::string text) {
  for (const auto& s : services) {
    try {
      auto t = hook(*s, adUnitId);
      co_await t;
    } catch (...) {
      logger->LogError(text + s->ServiceName(), std::current_exception());
    }
  }
}
}  // namespace

engine::Task<> PreInitializationController::BeforeBannerLoad(const std::string& adUnitId) {
  return RunHooks(services, logger, adUnitId,
                  [](MediationPreInitializationService& s, const std::string& id) { return s.BeforeBannerLoad(id); },
                  "Exception while executing preloading Banner ad with pre-initialization service ");
}
engine::Task<> PreInitializationController::BeforeInterstitialLoad(const std::string& adUnitId) {
  return RunHooks(services, logger, adUnitId,
                  [](MediationPreInitializationService& s, const std::string& id) { return s.BeforeInterstitialLoad(id); },
                  "Exception while executing preloading Interstitial ad with pre-initialization service ");
}
engine::Task<> PreInitializationController::BeforeRewardedVideoLoad(const std::string& adUnitId) {
  return RunHooks(services, logger, adUnitId,
                  [](MediationPreInitializationService& s, const std::string& id) { return s.BeforeRewardedVideoLoad(id); },
                  "Exception while executing preloading Rewarded Video ad with pre-initialization service ");
}

// One monitor object serves three formats, so this can run once for each provider that
// initializes, and a service may see BeforeInitialization more than once.
engine::Task<> PreInitializationAdMonitor::Initialize() {
  controller.BeforeInitialization();
  co_return;
}
engine::Task<> PreInitializationAdMonitor::BeforeInterstitialAdLoadAsync(const std::string& adUnitId) {
  return controller.BeforeInterstitialLoad(adUnitId);
}
engine::Task<> PreInitializationAdMonitor::BeforeRewardedAdLoadAsync(const std::string& adUnitId) {
  return controller.BeforeRewardedVideoLoad(adUnitId);
}
engine::Task<> PreInitializationAdMonitor::BeforeAdLoadAsync(const std::string& adUnitId, const IReadOnlyBannerStyle&) {
  return controller.BeforeBannerLoad(adUnitId);
}

}  // namespace Zephyr::Sdk::Mediation
