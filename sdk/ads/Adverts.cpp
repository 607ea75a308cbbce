/*
 * Builds the ads facade and connects it to the start-up. InstallAdLayer stores a hook; when that
 * runs, Create picks one provider per format through CrossModuleServiceProvider and the
 * constructor wraps them in the policy controllers. The three controllers share one game state, ad
 * blocker, clock, connectivity test and quit token. RelayToEvents then forwards their events to
 * the static Events hub, while a background task waits for the network before it initialises the
 * controllers.
 */
#include "sdk/ads/Adverts.h"

#include <limits>
#include <mutex>
#include <unordered_map>

#include "engine/Application.h"
#include "engine/WorldLocal.h"
#include "sdk/ads/AdsTypes.h"
#include "sdk/config/Config.h"
#include "sdk/core/facades/Events.h"
#include "sdk/core/facades/OnboardingSessionInfo.h"
#include "sdk/core/startup/ZephyrBridge.h"

namespace Zephyr::Sdk::Ads {

namespace Kit = ZephyrGames::ZephyrKit;

namespace {
// Allocated once and never destroyed, so lookups during static destruction still find it. The
// transparent std::less<> lets PriorityOf search by string_view without building a string.
// Priorities hold for the whole process, unlike the instances below.
std::map<std::string, int, std::less<>>& Priorities() {
  static auto* p = new std::map<std::string, int, std::less<>>();
  return *p;
}
struct ProviderInstances {
  std::mutex mutex;
  // Keyed by the type description's address. The pointer is type-erased, and GetService casts it
  // to the wanted interface with CastTo.
  std::unordered_map<const Foundation::TypeInfo*, std::shared_ptr<void>> byType;
};
}  // namespace

// The lock is held during creation, so two callers cannot build the same provider twice; in
// return, a provider's construction must not come back here. If creation throws, the slot stays
// null and the next lookup tries again.
std::shared_ptr<void> CrossModuleServiceProvider::ProviderInstance(const Foundation::TypeInfo& type) {
  auto& instances = engine::WorldLocal<ProviderInstances>::Get();
  std::lock_guard lock(instances.mutex);
  auto& slot = instances.byType[&type];
  if (!slot) slot = Foundation::ReflectionUtility::CreateInstance(type);
  return slot;
}

// The name must equal the type's FullName() exactly, as PriorityOf compares whole strings. A
// second call for the same name replaces the first value.
void CrossModuleServiceProvider::SetPriority(const std::string& fullTypeName, int priority) {
  Priorities()[fullTypeName] = priority;
}
// Afterwards the dummies count as 0 too, so registration order alone decides until Create sets
// their priority again.
void CrossModuleServiceProvider::ClearPriorities() { Priorities().clear(); }
int CrossModuleServiceProvider::PriorityOf(std::string_view fullTypeName) {
  auto it = Priorities().find(fullTypeName);
  return it == Priorities().end() ? 0 : it->second;
}

// The order of the body matters: the game state comes first because the blocker, clock and quit
// token are taken from it, and the controllers come last because they take all of these.
// configService must not be null, as its handles are fetched here. Nothing is started yet; that is
// left to InitializeAsync.
Adverts::Adverts(std::shared_ptr<Configuration::IConfigService> configService, std::shared_ptr<IRewardedAdProvider> rewarded,
                 std::shared_ptr<IInterstitialAdProvider> interstitial, std::shared_ptr<IBannerAdProvider> banner,
                 bool isFirstGameSession, std::shared_ptr<IGameClock> clock)
    : _configService(std::move(configService)),
      _rewardedProvider(rewarded ? std::move(rewarded) : std::make_shared<NoOpRewardedAdProvider>()),
      _interstitialProvider(interstitial ? std::move(interstitial) : std::make_shared<NoOpInterstitialAdProvider>()),
      _bannerProvider(banner ? std::move(banner) : std::make_shared<NoOpBannerAdProvider>()) {
  RegisterAdsTypes();
  _gameStateController = clock ? std::make_unique<AdsGameStateController>(isFirstGameSession, std::move(clock))
                               : std::make_unique<AdsGameStateController>(isFirstGameSession);
  auto state = _gameStateController->GameStatePtr();
  // One blocker serves all formats, so they are judged against the same game state and policy
  // config. Each controller sees it through a TypedAdBlocker that fixes its ad type.
  _adBlocker = std::make_shared<PolicyAdBlocker>(state);
  _adBlocker->FollowConfig(_configService->GetHandle<AdPolicyConfig>());
  auto gameClock = state->GameClockPtr();
  const auto& connectivity = _connectivity;
  // Handed to each controller, so that quitting the game also ends their waits.
  const engine::CancelToken exit = state->GameQuitCancellationToken();

  _rewarded = std::make_unique<PolicyBasedFullScreenAds<RewardedWaterfallConfig>>(
      std::make_shared<FullScreenRewardedAdProvider>(_rewardedProvider), _configService->GetHandle<RewardedWaterfallConfig>(),
      std::make_shared<TypedAdBlocker>(_adBlocker, AdType::RewardedVideo), gameClock, connectivity,
      Logging::LoggerFactory::Create("Zephyr.Sdk.Ads.RewardedAds"), exit);
  _interstitial = std::make_unique<PolicyBasedFullScreenAds<InterstitialWaterfallConfig>>(
      std::make_shared<FullScreenInterstitialAdProvider>(_interstitialProvider),
      _configService->GetHandle<InterstitialWaterfallConfig>(),
      std::make_shared<TypedAdBlocker>(_adBlocker, AdType::Interstitial), gameClock, connectivity,
      Logging::LoggerFactory::Create("Zephyr.Sdk.Ads.InterstitialAds"), exit);
  // The banner controller takes its provider directly, whereas the two full-screen formats go
  // through an adapter to a common interface.
  _banner = std::make_unique<PolicyBasedBannerAdProvider>(
      _bannerProvider, _configService->GetHandle<BannerWaterfallConfig>(),
      std::make_shared<TypedAdBlocker>(_adBlocker, AdType::Banner), gameClock, connectivity,
      Logging::LoggerFactory::Create("Zephyr.Sdk.Ads.BannerAds"), exit);

  // Impressions are counted from the main-thread handling of each AdShown.
  auto* controller = _gameStateController.get();
  // The raw pointer relies on member order: _gameStateController is declared before the
  // controllers and therefore destroyed after them.
  _rewarded->Events().OnAdShownHandled = [controller] { controller->OnRewardedAdShown(); };
  _interstitial->Events().OnAdShownHandled = [controller] { controller->OnInterstitialAdShown(); };
  // Must follow the creation of all three controllers, since it subscribes to their events.
  RelayToEvents();
}

Adverts::~Adverts() = default;

engine::Task<> Adverts::InitializeAsync() {
  auto rewarded = _rewarded->InitializeAsync();
  co_await rewarded;
  auto interstitial = _interstitial->InitializeAsync();
  co_await interstitial;
  auto banner = _banner->InitializeAsync();
  co_await banner;
}

// The network is tested before the first delay, so a device that is already online starts at once.
// If it comes online after 2.5 seconds, the tests at 0, 1 and 2 seconds fail and the one at about
// 3 seconds starts the controllers.
engine::Task<> Adverts::InitializeWhenOnlineAsync() {
  AdsGameState& state = _gameStateController->GameState();
  const engine::CancelToken exit = state.GameQuitCancellationToken();
  while (!_connectivity->IsInternetReachable()) {
    auto wait = state.GameClock().Delay(TimeSpanFromSeconds(1), exit);
    co_await wait;
  }
  auto start = InitializeAsync();
  co_await start;
}

// The handlers capture nothing and raise static events, so they do not depend on the facade's
// lifetime and their subscription ids need not be kept. Each one adds the ad type, because the
// hub's events are separate per format.
void Adverts::RelayToEvents() {
  using Kit::Events;
  auto& rv = _rewarded->Events();
  rv.AdAvailabilityChanged().Subscribe([](const AdInfoPtr& info, bool available) {
    Events::onRewardedVideoAvailabilityChangedEvent().Raise(available, ToAdInfo(info, AdType::RewardedVideo));
  });
  rv.AdShown().Subscribe([](const AdInfoPtr& info) {
    Events::onRewardedVideoAdStartedEvent().Raise(ToAdInfo(info, AdType::RewardedVideo));
  });
  rv.AdShowFailed().Subscribe([](const AdInfoPtr& info) {
    Events::onRewardedVideoAdShowFailedEvent().Raise(ToAdInfo(info, AdType::RewardedVideo));
  });
  rv.AdHidden().Subscribe([](const AdInfoPtr& info) {
    Events::onRewardedVideoAdClosedEvent().Raise(ToAdInfo(info, AdType::RewardedVideo));
  });
  rv.AdRewardEarned().Subscribe([](const AdInfoPtr& info, const AdRewardPtr& reward) {
    Events::onRewardedVideoAdRewardedEvent().Raise(ToVideoAdReward(reward.get()), ToAdInfo(info, AdType::RewardedVideo));
  });
  auto& is = _interstitial->Events();
  is.AdAvailabilityChanged().Subscribe([](const AdInfoPtr& info, bool available) {
    // Only the change to available is passed on, as the hub's event carries no flag. Available,
    // unavailable, available therefore raises it twice.
    if (available) Events::onInterstitialAdReadyEvent().Raise(ToAdInfo(info, AdType::Interstitial));
  });
  is.AdShown().Subscribe([](const AdInfoPtr& info) {
    Events::onInterstitialAdShowSucceededEvent().Raise(ToAdInfo(info, AdType::Interstitial));
  });
  is.AdShowFailed().Subscribe([](const AdInfoPtr& info) {
    Events::onInterstitialAdShowFailedEvent().Raise(ToAdInfo(info, AdType::Interstitial));
  });
  is.AdHidden().Subscribe([](const AdInfoPtr& info) {
    Events::onInterstitialAdClosedEvent().Raise(ToAdInfo(info, AdType::Interstitial));
  });
  auto& bn = _banner->Events();
  // For banners only the load results are relayed.
  bn.AdLoaded().Subscribe([](const AdInfoPtr& info) { Events::onBannerAdLoadedEvent().Raise(ToAdInfo(info, AdType::Banner)); });
  bn.AdLoadFailed().Subscribe([](const AdInfoPtr& info) {
    Events::onBannerAdLoadFailedEvent().Raise(ToAdInfo(info, AdType::Banner));
  });
}

// The dummies' priority must be set before the three GetService calls, which read priorities while
// they scan.
std::shared_ptr<Adverts> Adverts::Create(std::shared_ptr<Configuration::IConfigService> configService,
                                         bool isFirstGameSession) {
  RegisterAdsTypes();
  const auto selection = configService->GetHandle<AdProviderSelectionConfig>();
  const AdProviderSelectionConfig& s = selection->Config();
  // The engine's own editor flag (false headless), not the foundation's fixed one.
  const bool forceDummies = engine::Application::IsEditor() ? s.ForceDummyAdsInEditor : s.ForceDummyAdsOnDevice;
  // With the maximum, no other plug-in can outrank the dummies. With the minimum, a plug-in at the
  // unset priority 0 beats them, yet they still answer for a format nobody else supplies, because
  // GetService accepts its first candidate whatever the priority.
  CrossModuleServiceProvider::SetPriority(std::string(kDummyAdsServiceProviderName),
                                          forceDummies ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min());
  auto rewarded = CrossModuleServiceProvider::GetService<IRewardedAdProvider>();
  auto interstitial = CrossModuleServiceProvider::GetService<IInterstitialAdProvider>();
  auto banner = CrossModuleServiceProvider::GetService<IBannerAdProvider>();
  return std::make_shared<Adverts>(std::move(configService), std::move(rewarded), std::move(interstitial),
                                   std::move(banner), isFirstGameSession);
}

namespace {
// Takes the pointer by value so that the coroutine frame keeps the facade alive until the start
// has ended, even if the caller drops it.
engine::Task<> StartInBackground(std::shared_ptr<Adverts> ads) {
  auto start = ads->InitializeWhenOnlineAsync();
  co_await start;
}
}  // namespace

void InstallAdLayer() {
  RegisterAdsTypes();
  // Only stores the factory. The config service and the onboarding flag are read when the start-up
  // calls it, not now.
  Kit::ZephyrBridge::SetAdLayerFactory([]() -> engine::Task<std::shared_ptr<IAdverts>> {
    auto ads = Adverts::Create(Configuration::Config::Service(), Kit::OnboardingSessionInfo::IsOnboardingSession());
    // Spawned rather than awaited: the start-up gets the facade immediately and is not held up
    // while the device is offline.
    engine::Spawn(StartInBackground(ads));
    co_return ads;
  });
}

}  // namespace Zephyr::Sdk::Ads
