#pragma once
// EventRewardedSuggested: a rewarded video was offered to the player under
// PlacementId. The offering view models send it; the analytics provider turns
// it into the SDK's rewarded-ad-suggested call.

#include <string>
#include <utility>

#include "core/analytics/AnalyticsRecord.h"

namespace Monetisation::Ads {

class EventRewardedSuggested final : public Core::Analytics::AnalyticsRecord {
  BRIO_ANALYTICS_RECORD(EventRewardedSuggested)

 public:
  explicit EventRewardedSuggested(std::string placementId) : PlacementId(std::move(placementId)) {}

  std::string PlacementId;
};

}  // namespace Monetisation::Ads
