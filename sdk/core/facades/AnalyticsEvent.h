#pragma once
// The SDK's tracked events and the tracker every one of them goes through.
//
// AnalyticsEventTracker::TrackEvent hands an event to every registered
// analytics back-end in registration order and then raises EventTracked, on
// the main thread: from another thread the event is posted there and the id
// comes back at once. State is per engine world (emptied when a world ends).

#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "sdk/core/foundation/Guid.h"
#include "sdk/core/facades/KitHandler.h"

namespace ZephyrGames::ZephyrKit {

struct EventId {
  Zephyr::Sdk::Foundation::Guid Id;
  static EventId New() { return EventId{Zephyr::Sdk::Foundation::Guid::NewGuid()}; }
  friend bool operator==(const EventId&, const EventId&) = default;
};

class AnalyticsEvent {
 public:
  explicit AnalyticsEvent(std::string category) : EventCategory(std::move(category)) {}
  virtual ~AnalyticsEvent() = default;

  const EventId& GetEventId() const { return id_; }
  virtual std::string EventName() const = 0;

  std::string EventCategory;
  std::map<std::string, nlohmann::ordered_json> ExtraParameters;

 private:
  EventId id_ = EventId::New();
};

// One paid ad impression, as the mediation providers report it.
struct AdRevenueData {
  std::string AdUnitIdentifier;
  std::string AdFormat;
  std::string NetworkName;
  std::string NetworkPlacement;
  std::string Placement;
  std::string CreativeIdentifier;
  std::string RevenuePrecision;
  std::string Currency;
  double Revenue = 0;
  // The analytics ad type name ("banner", "interstitial", "rewarded_video"), set by the ad reporting.
  std::string AdType;
};

// An analytics back-end of the SDK core.
class AnalyticsBase {
 public:
  virtual ~AnalyticsBase() = default;
  virtual void TrackEvent(const AnalyticsEvent& event) = 0;
  virtual void TrackAdRevenue(const AdRevenueData&) {}
};

class AnalyticsEventTracker {
 public:
  // Safe from any thread; the id is returned at once.
  static EventId TrackEvent(std::shared_ptr<const AnalyticsEvent> event);
  static void TrackAdRevenue(AdRevenueData revenue);

  // Main thread only.
  static void AddBackend(std::shared_ptr<AnalyticsBase> backend);
  static void RemoveBackend(const std::shared_ptr<AnalyticsBase>& backend);
  static MulticastEvent<const AnalyticsEvent&>& EventTracked();
};

}  // namespace ZephyrGames::ZephyrKit
