/*
 * Keeps the payments in one list held by the current engine world: TrackAdRevenue appends to it,
 * and TrackedAdRevenue returns a reference to that same list, so later payments show through it.
 */
#include "sdk/core/facades/PlayerMonetizationProfile.h"

#include "engine/WorldLocal.h"

namespace ZephyrGames::ZephyrKit {

namespace {
struct ProfileState {
  explicit ProfileState(engine::World&) {}
  std::vector<AdRevenueData> payments;
};
}  // namespace

engine::Task<> PlayerMonetizationProfile::TrackAdRevenue(AdRevenueData revenue) {
  engine::WorldLocal<ProfileState>::Get().payments.push_back(std::move(revenue));
  co_return;
}

const std::vector<AdRevenueData>& PlayerMonetizationProfile::TrackedAdRevenue() {
  return engine::WorldLocal<ProfileState>::Get().payments;
}

}  // namespace ZephyrGames::ZephyrKit
