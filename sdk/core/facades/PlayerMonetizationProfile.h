#pragma once
// The player's monetisation profile: the ad revenue payments taken in this
// world, in order. Main thread only.

#include <vector>

#include "engine/Task.h"
#include "sdk/core/facades/AnalyticsEvent.h"

namespace ZephyrGames::ZephyrKit {

class PlayerMonetizationProfile {
 public:
  // Completes once the payment is recorded.
  static engine::Task<> TrackAdRevenue(AdRevenueData revenue);
  static const std::vector<AdRevenueData>& TrackedAdRevenue();
};

}  // namespace ZephyrGames::ZephyrKit
