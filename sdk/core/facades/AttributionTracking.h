#pragma once
// The attribution side of the SDK core: what the bridge's attribution calls
// send. Where the events go is the SDK core's own business; here every call is
// recorded for the current world, and tests read the record. Main thread only.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ZephyrGames::ZephyrKit {

// Parameters keep their order (the partner parameters of an ad-view event are sent in a fixed order).
using AttributionParameters = std::vector<std::pair<std::string, std::string>>;

struct AttributionEventRecord {
  std::string EventName;
  std::optional<AttributionParameters> PartnerParameters;  // none: a plain attribution event
  std::optional<AttributionParameters> Parameters;
  friend bool operator==(const AttributionEventRecord&, const AttributionEventRecord&) = default;
};

class IZephyrKitAnalytics {
 public:
  virtual ~IZephyrKitAnalytics() = default;
  virtual void TrackAttributionEvent(const std::string& eventName,
                                     const std::optional<AttributionParameters>& parameters = std::nullopt) = 0;
  virtual void TrackAttributionEventWithPartnerParameters(
      const std::string& eventName, const AttributionParameters& partnerParameters,
      const std::optional<AttributionParameters>& parameters = std::nullopt) = 0;
};

// The recorded sink behind the bridge's attribution calls.
class AttributionSink final : public IZephyrKitAnalytics {
 public:
  void TrackAttributionEvent(const std::string& eventName,
                             const std::optional<AttributionParameters>& parameters = std::nullopt) override;
  void TrackAttributionEventWithPartnerParameters(
      const std::string& eventName, const AttributionParameters& partnerParameters,
      const std::optional<AttributionParameters>& parameters = std::nullopt) override;

  // The events sent in this world, oldest first.
  static const std::vector<AttributionEventRecord>& Recorded();
  static void ClearRecorded();
  // The sink every caller reaches when no bridge is set.
  static AttributionSink& Shared();
};

}  // namespace ZephyrGames::ZephyrKit
