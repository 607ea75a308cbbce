/*
 * Turns ad values into other forms: a reason into its name, and provider records into the older
 * event payloads. It keeps no state, and both converters accept null.
 */
#include "sdk/ads/AdTypes.h"

namespace Zephyr::Sdk::Ads {

std::string_view AdUnavailableReasonName(AdUnavailableReason reason) {
  switch (reason) {
    case AdUnavailableReason::Unknown: return "Unknown";
    case AdUnavailableReason::ModuleNotInitialized: return "ModuleNotInitialized";
    case AdUnavailableReason::RejectedByAdPolicy: return "RejectedByAdPolicy";
    case AdUnavailableReason::AdNotLoaded: return "AdNotLoaded";
    case AdUnavailableReason::RejectedByAdProvider: return "RejectedByAdProvider";
    case AdUnavailableReason::AdLoading: return "AdLoading";
  }
  // Reached only by a number outside the enum, such as 6 cast to it.
  return "?";
}

ZephyrGames::ZephyrKit::AdInfo ToAdInfo(const IAdInfo* info, AdType type) {
  ZephyrGames::ZephyrKit::AdInfo result;
  // With a null info only PlacementId stays at its default; both types are still set below.
  if (info != nullptr) result.PlacementId = info->AdUnitId();
  result.AdType = type;
  result.AdPlacementType = ZephyrGames::ZephyrKit::AdPlacementType::Default;
  return result;
}

ZephyrGames::ZephyrKit::VideoAdReward ToVideoAdReward(const IAdReward* reward) {
  if (reward == nullptr) return {};
  return {reward->Name(), reward->Amount(), reward->AdPlacementName()};
}

}  // namespace Zephyr::Sdk::Ads
