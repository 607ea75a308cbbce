/*
 * Builds the game's analytics events and hands each one to AnalyticsEventTracker, returning the id
 * the event got when it was constructed. Two kinds of state are held per world: the level history,
 * which LevelStarted writes and LevelCompleted reads, and the database with the ads analytics made
 * over it. The factory and the level hook belong to the process instead, so they carry over from
 * one world to the next. The ad layer must set the factory before Initialize runs, since Ads stays
 * empty until then and suggestions take the fallback event.
 */
#include "sdk/core/facades/Analytics.h"

#include <cmath>
#include <set>

#include "engine/Time.h"
#include "engine/World.h"
#include "engine/WorldLocal.h"
#include "sdk/core/foundation/Logger.h"

namespace ZephyrGames::ZephyrKit {

namespace {

// Level history of this run; the back-ends keep what outlives it.
struct LevelHistory {
  // LevelCompleted takes no level id and reports this one, so LevelStarted has to come first;
  // without it the level is 0 and the duration counts from time 0.
  int current = 0;
  double startedAt = 0;
  // Holds each finished level once, which is how a replay is told from a first completion.
  std::set<int> completed;
};

LevelHistory& History() { return engine::WorldLocal<LevelHistory>::Get(); }

struct AnalyticsState {
  explicit AnalyticsState(engine::World&) {}
  std::shared_ptr<AnalyticsDatabase> database;
  std::shared_ptr<IAdsAnalytics> ads;
};

// Allocated once and never deleted, so it stays usable while other statics are being destroyed at
// exit.
Analytics::AdsAnalyticsFactory& Factory() {
  static auto* f = new Analytics::AdsAnalyticsFactory();
  return *f;
}

std::function<void(int)>& LevelHook() {
  static auto* f = new std::function<void(int)>();
  return *f;
}

template <class E>
EventId Track(std::shared_ptr<E> e, const ExtraParameters& extra) {
  // Set before the hand-over because the tracker takes a pointer to const and, on the main thread,
  // delivers the event inside the call.
  e->ExtraParameters = extra;
  return AnalyticsEventTracker::TrackEvent(std::move(e));
}

// Without a current world there is no clock to read, so the time is 0.
double Now() { return engine::World::Current() ? engine::Time::RealtimeSinceStartupAsDouble() : 0.0; }

}  // namespace

EventId Analytics::DesignEvent(const std::string& eventName, const std::optional<DesignDimensions>& dimensions,
                               const ExtraParameters& extra) {
  // The namespace is spelled out because inside this class plain DesignEvent names the static
  // method, not the event type.
  return Track(std::make_shared<ZephyrKit::DesignEvent>(eventName, dimensions), extra);
}

std::optional<EventId> Analytics::ResourceFlowEvent(ResourceFlowType flowType, const std::string& currency,
                                                    float flowAmount, float finalAmount, const std::string& itemType,
                                                    const std::string& itemId, ResourceFlowReason reason,
                                                    const std::optional<EventId>& triggeringEventId,
                                                    const ExtraParameters& extra) {
  // The sign lives in flowType: spending 50 coins is Sink with 50, while -50 is rejected before
  // any event is built. Zero passes.
  if (flowAmount < 0) {
    Zephyr::Sdk::Logging::LoggerFactory::Create(kFullTypeName)
        ->LogError("flowAmount cannot be negative. If you want to track subtraction transaction, please use "
                   "ResourceFlowType.Sink with absolute flowAmount.");
    return std::nullopt;
  }
  auto e = std::make_shared<ZephyrKit::ResourceFlowEvent>();
  e->FlowType = flowType;
  e->Currency = currency;
  e->FlowAmount = flowAmount;
  e->FinalAmount = finalAmount;
  e->ItemType = itemType;
  e->ItemId = itemId;
  e->Reason = reason;
  e->TriggeringEventId = triggeringEventId;
  return Track(std::move(e), extra);
}

std::optional<EventId> Analytics::ResourceFlowEvent(ResourceFlowType flowType, const std::string& currency,
                                                    float flowAmount, float finalAmount, ResourceFlowReason reason,
                                                    const std::optional<EventId>& triggeringEventId,
                                                    const ExtraParameters& extra) {
  // Empty item type and id stand for a flow without an item; the negative check happens in the
  // overload called here.
  return ResourceFlowEvent(flowType, currency, flowAmount, finalAmount, "", "", reason, triggeringEventId, extra);
}

EventId Analytics::LevelStarted(int levelId, const ExtraParameters& extra) {
  auto& h = History();
  // Replaces the level in progress without closing it, so starting level 4 during level 3 tracks
  // no completion for 3.
  h.current = levelId;
  h.startedAt = Now();
  auto e = std::make_shared<ProgressionEvent>("level_started", levelId);
  e->TotalGameplaySeconds = TotalGameplaySeconds();
  return Track(std::move(e), extra);
}

EventId Analytics::LevelCompleted(const ExtraParameters& extra) {
  auto& h = History();
  // Taken before tracking, so time spent in back-ends, handlers and the hook is not counted, and
  // both completion events carry the same duration.
  const double duration = Now() - h.startedAt;
  auto e = std::make_shared<ProgressionEvent>("level_completed", h.current);
  e->DurationSeconds = duration;
  const EventId id = Track(std::move(e), extra);
  if (const auto& hook = LevelHook()) {
    try {
      // Runs on every completion, replays included. A throw is logged here so that it cannot stop
      // the first-completion event below.
      hook(h.current);
    } catch (...) {
      Zephyr::Sdk::Logging::LoggerFactory::Create(kFullTypeName)->LogError(std::current_exception());
    }
  }
  // insert reports true only for a new id: finishing level 3 twice tracks level_completed twice
  // but level_first_completed once.
  if (h.completed.insert(h.current).second) {
    auto first = std::make_shared<ProgressionEvent>("level_first_completed", h.current);
    first->DurationSeconds = duration;
    Track(std::move(first), extra);
  }
  // The id of level_completed, even when a first-completion event followed it.
  return id;
}

EventId Analytics::Checkpoint(const std::string& checkpointId, const ExtraParameters& extra) {
  return Track(std::make_shared<CheckpointEvent>(checkpointId), extra);
}

EventId Analytics::GameEnded(const ExtraParameters& extra) { return Checkpoint("game_ended", extra); }

void Analytics::SetLevelCompletedAttribution(std::function<void(int)> hook) { LevelHook() = std::move(hook); }

void Analytics::SetAdsAnalyticsFactory(AdsAnalyticsFactory factory) { Factory() = std::move(factory); }

void Analytics::Initialize() {
  auto& state = engine::WorldLocal<AnalyticsState>::Get();
  // With no factory yet nothing is stored, so a later call can still create the ads analytics.
  if (state.ads || !Factory()) return;
  state.ads = Factory()(Database(), std::make_shared<GameplayClock>());
}

std::shared_ptr<IAdsAnalytics> Analytics::Ads() {
  const auto* state = engine::WorldLocal<AnalyticsState>::Find();
  return state != nullptr ? state->ads : nullptr;
}

std::shared_ptr<AnalyticsDatabase> Analytics::Database() {
  // Created on first demand and then shared, so the ads analytics and other callers count on the
  // same object.
  auto& state = engine::WorldLocal<AnalyticsState>::Get();
  if (!state.database) state.database = std::make_shared<AnalyticsDatabase>();
  return state.database;
}

EventId Analytics::RewardedAdSuggested(const std::string& placementName, const ExtraParameters& extra) {
  // The ad layer's event replaces the core's own, so one suggestion is not tracked twice.
  if (auto ads = Ads()) return ads->RewardedAdSuggested(placementName, extra);
  // No ad layer in this build: the core's own suggestion event.
  return Track(std::make_shared<RewardedAdSuggestedEvent>(placementName), extra);
}

int Analytics::CurrentLevelId() { return History().current; }

std::map<std::string, std::string> Analytics::GetUserProperties() {
  // At level 3 with two different levels completed and 125.7 seconds on the clock this gives "3",
  // "2" and "125".
  return {{"level", std::to_string(History().current)},
          {"levels_completed", std::to_string(History().completed.size())},
          {"total_playtime", std::to_string(TotalGameplaySeconds())}};
}

long long Analytics::TotalGameplaySeconds() { return static_cast<long long>(std::floor(Now())); }

}  // namespace ZephyrGames::ZephyrKit
