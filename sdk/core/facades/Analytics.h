#pragma once
// The analytics facade the game calls. Every call builds its event and hands it
// to AnalyticsEventTracker; calls made before the SDK has started are tracked
// like any other. Main thread only (the tracker itself accepts any thread).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "sdk/core/facades/AnalyticsDatabase.h"
#include "sdk/core/facades/AnalyticsEvent.h"

namespace ZephyrGames::ZephyrKit {

struct DesignDimensions {
  std::string Key1, Key2, Key3, Key4, Key5;
  std::optional<float> Score;
};

enum class ResourceFlowType { Undefined = 0, Source = 1, Sink = 2 };
enum class ResourceFlowReason { RewardedVideoAd = 0, InterstitialAd = 1, InAppPurchase = 2, Progression = 3, Obsolete = 4, Other = 5 };

using ExtraParameters = std::map<std::string, nlohmann::ordered_json>;

class DesignEvent final : public AnalyticsEvent {
 public:
  DesignEvent(std::string name, std::optional<DesignDimensions> dims)
      : AnalyticsEvent("design"), Name(std::move(name)), Dimensions(std::move(dims)) {}
  std::string EventName() const override { return Name; }
  std::string Name;
  std::optional<DesignDimensions> Dimensions;
};

class ResourceFlowEvent final : public AnalyticsEvent {
 public:
  ResourceFlowEvent() : AnalyticsEvent("resource_flow") {}
  std::string EventName() const override { return "resource_flow"; }
  ResourceFlowType FlowType = ResourceFlowType::Undefined;
  std::string Currency;
  float FlowAmount = 0, FinalAmount = 0;
  std::string ItemType, ItemId;
  ResourceFlowReason Reason = ResourceFlowReason::Other;
  std::optional<EventId> TriggeringEventId;
};

class ProgressionEvent final : public AnalyticsEvent {
 public:
  ProgressionEvent(std::string name, int levelId) : AnalyticsEvent("progression"), Name(std::move(name)), LevelId(levelId) {}
  std::string EventName() const override { return Name; }
  std::string Name;  // "level_started", "level_completed", "level_first_completed"
  int LevelId;
  double DurationSeconds = 0;
  long long TotalGameplaySeconds = 0;
};

class CheckpointEvent final : public AnalyticsEvent {
 public:
  explicit CheckpointEvent(std::string id) : AnalyticsEvent("checkpoint"), CheckpointId(std::move(id)) {}
  std::string EventName() const override { return CheckpointId; }
  std::string CheckpointId;
};

class RewardedAdSuggestedEvent final : public AnalyticsEvent {
 public:
  explicit RewardedAdSuggestedEvent(std::string placement) : AnalyticsEvent("ad_event"), Placement(std::move(placement)) {}
  std::string EventName() const override { return "rv_suggested"; }
  std::string Placement;
};

// The SDK's ads analytics as the facade sees it; the ad layer supplies it.
class IAdsAnalytics {
 public:
  virtual ~IAdsAnalytics() = default;
  virtual EventId RewardedAdSuggested(const std::string& placementName, const ExtraParameters& extra) = 0;
};

class Analytics {
 public:
  // Makes the one ads analytics of the world over the analytics database and the gameplay clock.
  using AdsAnalyticsFactory =
      std::function<std::shared_ptr<IAdsAnalytics>(std::shared_ptr<AnalyticsDatabase>, std::shared_ptr<IGameplayClock>)>;
  // Set by the ad layer before the start; kept for the process.
  static void SetAdsAnalyticsFactory(AdsAnalyticsFactory factory);
  // The analytics start: makes the ads analytics once per world (again: nothing).
  static void Initialize();
  // Told the id of every completed level (the attribution counter of levels); set by the ad layer.
  static void SetLevelCompletedAttribution(std::function<void(int levelId)> hook);
  // None before Initialize (or without a factory).
  static std::shared_ptr<IAdsAnalytics> Ads();
  // The world's analytics database, read on first use.
  static std::shared_ptr<AnalyticsDatabase> Database();

  static constexpr std::string_view kFullTypeName = "ZephyrGames.ZephyrKit.Analytics";

  static EventId DesignEvent(const std::string& eventName, const std::optional<DesignDimensions>& dimensions = {},
                             const ExtraParameters& extra = {});
  // None (and an error logged) for a negative flow amount.
  static std::optional<EventId> ResourceFlowEvent(ResourceFlowType flowType, const std::string& currency,
                                                  float flowAmount, float finalAmount, const std::string& itemType,
                                                  const std::string& itemId, ResourceFlowReason reason,
                                                  const std::optional<EventId>& triggeringEventId = {},
                                                  const ExtraParameters& extra = {});
  static std::optional<EventId> ResourceFlowEvent(ResourceFlowType flowType, const std::string& currency,
                                                  float flowAmount, float finalAmount, ResourceFlowReason reason,
                                                  const std::optional<EventId>& triggeringEventId = {},
                                                  const ExtraParameters& extra = {});
  static EventId LevelStarted(int levelId, const ExtraParameters& extra = {});
  static EventId LevelCompleted(const ExtraParameters& extra = {});
  static EventId Checkpoint(const std::string& checkpointId, const ExtraParameters& extra = {});
  static EventId GameEnded(const ExtraParameters& extra = {});
  static EventId RewardedAdSuggested(const std::string& placementName, const ExtraParameters& extra = {});

  static int CurrentLevelId();
  static std::map<std::string, std::string> GetUserProperties();
  // The system tracks no impression ids.
  static std::optional<std::string> GetCurrentImpressionIdFor(const std::string&) { return std::nullopt; }
  // Whole seconds of play in this process.
  static long long TotalGameplaySeconds();
};

}  // namespace ZephyrGames::ZephyrKit
