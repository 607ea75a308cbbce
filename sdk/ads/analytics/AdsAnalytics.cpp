/*
 * Turns the ad providers' callbacks and the facades' direct reports into tracked events, and keeps
 * the watched-ad counts that go with them. Install registers a factory; the object it makes asks
 * the ad layer source for providers once the SDK is initialised, and Initialize subscribes to
 * them. A callback copies what it needs, moves to the main thread through OnMain, and there either
 * sends one event or runs a handler that also updates counters and first-time flags. Revenue takes
 * its own path, through a coroutine that waits for the monetization profile.
 */
#include "sdk/ads/analytics/AdsAnalytics.h"

#include "engine/Prefs.h"
#include "sdk/config/Config.h"
#include "engine/Task.h"
#include "sdk/ads/analytics/AdEvents.h"
#include "sdk/ads/attribution/AttributionEventCounter.h"
#include "sdk/core/facades/PlayerMonetizationProfile.h"
#include "sdk/core/facades/ZephyrKit.h"
#include "sdk/core/foundation/Format.h"
#include "sdk/core/foundation/ThreadInfo.h"

namespace ZephyrGames::ZephyrKit {

namespace Events = Internal::Analytics;
using Zephyr::Sdk::Foundation::Format;
using Zephyr::Sdk::Foundation::SubscriptionId;
using Zephyr::Sdk::Foundation::ThreadInfo;

namespace {

// An event without ad info reports an empty placement.
std::string PlacementOf(const Zephyr::Sdk::Ads::AdInfoPtr& info) { return info ? info->PlacementName() : std::string(); }

// Builds the event from the arguments after `extra` and hands it over. The extra parameters are
// set first because the pointer is given away in the call.
template <class E, class... Args>
EventId TrackNew(const ExtraParameters& extra, Args&&... args) {
  auto event = std::make_shared<E>(std::forward<Args>(args)...);
  event->ExtraParameters = extra;
  return AnalyticsEventTracker::TrackEvent(std::move(event));
}

}  // namespace

// A null argument is replaced by a new default object, so later code uses both pointers without
// checking them.
AdsAnalytics::AdsAnalytics(std::shared_ptr<AnalyticsDatabase> database, std::shared_ptr<IGameplayClock> gameplayClock)
    : _database(database ? std::move(database) : std::make_shared<AnalyticsDatabase>()),
      _gameplayClock(gameplayClock ? std::move(gameplayClock) : std::make_shared<GameplayClock>()),
      _logger(Zephyr::Sdk::Logging::LoggerFactory::Create(kFullTypeName)) {}

// The subscriptions hold a raw `this` and must go before the object does. The body runs before the
// members are destroyed, so _adLayer still keeps the providers alive while their events are being
// unsubscribed.
AdsAnalytics::~AdsAnalytics() { Unsubscribe(); }

// Allocated once and never freed, so the source stays usable during static destruction. An empty
// function means that no source is set.
static AdsAnalytics::AdLayerSource& Source() {
  static auto* s = new AdsAnalytics::AdLayerSource();
  return *s;
}

// Only stores the source. It is asked when an instance tries to bind, so setting it after that
// attempt does not bind the instance.
void AdsAnalytics::SetAdLayerSource(AdLayerSource source) { Source() = std::move(source); }

void AdsAnalytics::BindFromSource() {
  // Checking IsBound first avoids asking the source for a layer that would not be used.
  if (IsBound() || !Source()) return;
  const std::optional<AdLayer> layer = Source()();
  if (!layer) return;
  if (auto service = Zephyr::Sdk::Configuration::Config::Service()) {
    Initialize(*layer, *service);
  } else {
    // No configuration system in this run: the ad-view events keep their defaults.
    Initialize(*layer, std::make_shared<Zephyr::Sdk::Configuration::ConfigHandle<AttributionConfig>>(
                           std::make_shared<const AttributionConfig>()));
  }
}

void AdsAnalytics::Install() {
  Analytics::SetAdsAnalyticsFactory([](std::shared_ptr<AnalyticsDatabase> db, std::shared_ptr<IGameplayClock> clock) {
    // The analytics start runs once per run, with the bridge reachable.
    AttributionEventCounter::Initialize();
    // A shared_ptr must own the object before it binds, because OnMain depends on weak_from_this.
    auto ads = std::make_shared<AdsAnalytics>(std::move(db), std::move(clock));
    if (IZephyrKitInitialization* init = ZephyrKit::Initialization()) {
      if (init->IsInitialized()) {
        ads->BindFromSource();
      } else {
        // The handler holds a weak pointer, so waiting for Initialized does not keep the object
        // alive; if it is gone by then, nothing is bound.
        std::weak_ptr<AdsAnalytics> weak = ads;
        init->Initialized().Add(Handler<>([weak] {
          if (auto self = weak.lock()) self->BindFromSource();
        }));
      }
    }
    return ads;
  });
  Analytics::SetLevelCompletedAttribution([](int levelId) {
    // The level is set, not added: completing level 5 stores 5, whatever was there before.
    AttributionEventCounter::SetValue(AttributionEventCounter::LevelAchieved, levelId);
    AttributionEvents::TrackLevelCompleted(levelId);
  });
}

template <class Work>
void AdsAnalytics::OnMain(Work work) {
  // Weak, so work still queued when the object is destroyed is dropped. An object not owned by a
  // shared_ptr gives an empty pointer here, and its work would never run.
  std::weak_ptr<AdsAnalytics> weak = weak_from_this();
  auto run = [weak, work = std::move(work)]() mutable {
    if (auto self = weak.lock()) {
      // An exception is logged here, so a failing handler does not throw into the provider that
      // raised the event or into the main thread's queue.
      try {
        work(*self);
      } catch (...) {
        self->_logger->LogError(std::current_exception());
      }
    }
  };
  if (ThreadInfo::IsMainThread()) {
    run();
  } else {
    ThreadInfo::MainThreadSynchronizationContext().Post(std::move(run));
  }
}

template <class Event>
SubscriptionId AdsAnalytics::Track(Zephyr::Sdk::Ads::AdEvent<const AdInfoPtr&>& source) {
  return source.Subscribe([this](const AdInfoPtr& info) {
    // The placement is copied on the raising thread, while the level is read when the work runs,
    // so a posted event carries the level current at that later moment.
    OnMain([placement = PlacementOf(info)](AdsAnalytics&) {
      if constexpr (std::is_base_of_v<Events::BannerAdEvent, Event>) {
        TrackNew<Event>({}, placement);
      } else {
        TrackNew<Event>({}, placement, Analytics::CurrentLevelId());
      }
    });
  });
}

void AdsAnalytics::Initialize(const AdLayer& adLayer, Zephyr::Sdk::Configuration::IConfigService& configService) {
  // Registration comes before the handle for AttributionConfig is requested. It also runs when the
  // object is already bound, as that check is in the other overload.
  RegisterAttributionTypes();
  Initialize(adLayer, configService.GetHandle<AttributionConfig>());
}

void AdsAnalytics::Initialize(
    const AdLayer& adLayer, std::shared_ptr<Zephyr::Sdk::Configuration::IConfigHandle<AttributionConfig>> attributionConfig) {
  if (IsBound()) return;
  // Setting the manager is what makes IsBound true, so a second call returns early and cannot
  // subscribe twice.
  _attributionAdViewEventManager = std::make_shared<AttributionAdViewEventManager>(std::move(attributionConfig));
  // The copy is made before subscribing because the undo actions refer to events reached through
  // these providers.
  _adLayer = adLayer;
  // Stores an undo action for each subscription. It holds the event by reference and the id by
  // value.
  auto keep = [this](auto& event, SubscriptionId id) {
    _unsubscribe.push_back([&event, id] { event.Unsubscribe(id); });
  };
  // Makes a revenue handler for one ad type. The type is copied into a string, so the handler does
  // not depend on the view passed in.
  auto revenue = [this](std::string_view type) {
    return [this, type = std::string(type)](const AdRevenueData& data) {
      OnMain([type, data](AdsAnalytics& self) { self.OnRevenue(type, data); });
    };
  };
  // The events are owned by the providers kept in _adLayer, so they outlive the subscriptions.
  if (auto& banner = _adLayer.BannerAdProvider) {
    keep(banner->AdClicked(), Track<Events::BannerAdClicked>(banner->AdClicked()));
    // Load failures come from the banner facade, the other banner events from the provider.
    // Without a banner provider the facade is not listened to either.
    if (_adLayer.BannerAds)
      keep(_adLayer.BannerAds->Events().AdLoadFailed(),
           Track<Events::BannerAdLoadFailed>(_adLayer.BannerAds->Events().AdLoadFailed()));
    keep(banner->AdRevenuePaid(), banner->AdRevenuePaid().Subscribe(revenue(BannerAdTypeName)));
  }
  if (auto& inter = _adLayer.InterstitialAdProvider) {
    keep(inter->AdLoaded(), Track<Events::InterstitialAdReady>(inter->AdLoaded()));
    keep(inter->AdLoadFailed(), Track<Events::InterstitialAdLoadFailed>(inter->AdLoadFailed()));
    keep(inter->AdHidden(), Track<Events::InterstitialAdClosed>(inter->AdHidden()));
    keep(inter->AdClicked(), Track<Events::InterstitialAdClicked>(inter->AdClicked()));
    keep(inter->AdShowFailed(), Track<Events::InterstitialAdShowFailed>(inter->AdShowFailed()));
    // An interstitial counts as watched when it is shown, not when it is closed.
    keep(inter->AdShown(), inter->AdShown().Subscribe([this](const AdInfoPtr& info) {
      OnMain([placement = PlacementOf(info)](AdsAnalytics& self) { self.OnInterstitialWatched(placement); });
    }));
    keep(inter->AdRevenuePaid(), inter->AdRevenuePaid().Subscribe(revenue(InterstitialAdTypeName)));
  }
  if (auto& rewarded = _adLayer.RewardedAdProvider) {
    // A rewarded ad counts as watched when the reward is earned; showing it only sends
    // RewardedAdOpened.
    keep(rewarded->AdRewardEarned(),
         rewarded->AdRewardEarned().Subscribe([this](const AdInfoPtr& info, const Zephyr::Sdk::Ads::AdRewardPtr&) {
           OnMain([placement = PlacementOf(info)](AdsAnalytics& self) { self.OnRewardEarned(placement); });
         }));
    keep(rewarded->AdShowFailed(), Track<Events::RewardedAdShowFailed>(rewarded->AdShowFailed()));
    keep(rewarded->AdShown(), Track<Events::RewardedAdOpened>(rewarded->AdShown()));
    keep(rewarded->AdHidden(), Track<Events::RewardedAdClosed>(rewarded->AdHidden()));
    keep(rewarded->AdRevenuePaid(), rewarded->AdRevenuePaid().Subscribe(revenue(RewardedVideoAdTypeName)));
  }
}

void AdsAnalytics::Unsubscribe() {
  for (auto& undo : _unsubscribe) undo();
  _unsubscribe.clear();
}

// The facades' reports run directly on the caller's thread instead of through OnMain, which lets
// them return the event id.
EventId AdsAnalytics::RewardedAdSuggested(const std::string& placementName, const ExtraParameters& extra) {
  return TrackNew<Events::RewardedAdSuggested>(extra, placementName, Analytics::CurrentLevelId());
}

EventId AdsAnalytics::UserTriesToShowAnAd(const std::string& placementName, std::string_view adTypeName) {
  return TrackNew<Events::UserTriesToShowAnAd>({}, placementName, std::string(adTypeName), Analytics::CurrentLevelId());
}

EventId AdsAnalytics::AdShowFailed(const std::string& placementName, Zephyr::Sdk::Ads::AdUnavailableReason reason,
                                   std::string_view adTypeName) {
  return TrackNew<Events::AdShowFailed>({}, placementName, std::string(adTypeName),
                                        std::string(Zephyr::Sdk::Ads::AdUnavailableReasonName(reason)),
                                        Analytics::CurrentLevelId());
}

EventId AdsAnalytics::AdProviderShowRequest(const std::string& placementName, std::string_view adTypeName) {
  return TrackNew<Events::AdProviderShowRequest>({}, placementName, std::string(adTypeName),
                                                 Analytics::CurrentLevelId());
}

// Both ad formats send the shared watched event, but each has its own lifetime key, so one
// rewarded ad and one interstitial do not make a pair. A stored 3 becomes 4, which is even, so the
// every-second event is sent too; a stored 4 becomes 5 and it is not.
void AdsAnalytics::CountWatched(std::string_view lifetimeKey, std::string_view everySecondEvent) {
  ZephyrKit::BridgeAnalytics().TrackAttributionEvent("count_rv-is_watched");
  Analytics::DesignEvent("count_rv-is_watched");
  const int count = engine::Prefs::GetInt(lifetimeKey, 0) + 1;
  engine::Prefs::SetInt(lifetimeKey, count);
  if (count % 2 == 0) {
    ZephyrKit::BridgeAnalytics().TrackAttributionEvent(std::string(everySecondEvent));
    Analytics::DesignEvent(std::string(everySecondEvent));
  }
}

// For the first reward ever at "Shop" this sends the session, ever and taken events, in that
// order. A second one in the same session sends only the taken event; after a restart the session
// event is sent again. An empty placement skips the first-time events but still counts.
void AdsAnalytics::OnRewardEarned(const std::string& placement) {
  ++_database->AdsHistory.RewardedAdsWatched;
  _database->Save();
  AttributionEventCounter::IncrementValue(AttributionEventCounter::RvWatched);
  AttributionEvents::TrackRewardedWatched();
  const int level = Analytics::CurrentLevelId();
  if (!placement.empty()) {
    const long long seconds = _gameplayClock->GetTotalGameplaySeconds();
    // insert reports true only for a placement not yet in the set, so the test and the marking are
    // one step.
    if (_rewardedAdsTakenThisSession.insert(placement).second)
      TrackNew<Events::RewardedAdFirstTakenSession>({}, placement, level, seconds);
    const std::string everKey = Format(kRewardedFirstTimeTakenEverKey, placement);
    if (engine::Prefs::GetInt(everKey, 0) == 0) {
      TrackNew<Events::RewardedAdFirstTakenEver>({}, placement, level, seconds);
      // The flag is stored after tracking, so if tracking throws, the next reward tries again.
      engine::Prefs::SetInt(everKey, 1);
    }
  }
  TrackNew<Events::RewardedAdTaken>({}, placement, level);
  CountWatched(kLifetimeRewardedWatchedKey, "count_2rv_watched");
}

// Works like OnRewardEarned but without a session event, and the success event goes out before the
// first-time one.
void AdsAnalytics::OnInterstitialWatched(const std::string& placement) {
  ++_database->AdsHistory.InterstitialAdsWatched;
  _database->Save();
  AttributionEventCounter::IncrementValue(AttributionEventCounter::IsWatched);
  AttributionEvents::TrackInterstitialWatched();
  const int level = Analytics::CurrentLevelId();
  TrackNew<Events::InterstitialAdShowSucceeded>({}, placement, level);
  if (!placement.empty()) {
    const std::string firstKey = Format(kInterstitialFirstTimeKey, placement);
    if (engine::Prefs::GetInt(firstKey, 0) == 0) {
      TrackNew<Events::InterstitialAdFirstWatchedEver>({}, placement, level, _gameplayClock->GetTotalGameplaySeconds());
      engine::Prefs::SetInt(firstKey, 1);
    }
  }
  CountWatched(kLifetimeInterstitialWatchedKey, "count_2is_watched");
}

namespace {
// The parameters are taken by value because they must survive in the coroutine after the caller
// has returned; references could dangle once it suspends.
engine::Task<> HandleRevenue(std::weak_ptr<AdsAnalytics> weak, std::shared_ptr<AttributionAdViewEventManager> manager,
                             std::shared_ptr<Zephyr::Sdk::Logging::ILogger> logger, AdRevenueData revenue) {
  try {
    auto profile = PlayerMonetizationProfile::TrackAdRevenue(revenue);
    // The profile update must finish before the revenue is tracked. If it throws, neither the
    // tracking nor the ad-view notification takes place.
    co_await profile;
    AnalyticsEventTracker::TrackAdRevenue(revenue);
    // Resumed on the main thread: the ad-view notification runs there.
    if (manager && !weak.expired()) manager->OnAdRevenue(revenue);
  } catch (...) {
    // The coroutine needs its own catch and logger: once it has suspended, OnMain's try block has
    // been left and the object may be gone.
    logger->LogError(std::current_exception());
  }
}
}  // namespace

void AdsAnalytics::OnRevenue(std::string adType, AdRevenueData revenue) {
  // The type of the provider that raised the event replaces whatever the revenue data carried.
  revenue.AdType = std::move(adType);
  engine::Spawn(HandleRevenue(weak_from_this(), _attributionAdViewEventManager, _logger, std::move(revenue)));
}

}  // namespace ZephyrGames::ZephyrKit
