/*
 * Finds the show reporting by casting the analytics facade's ad object, giving null when the cast
 * fails.
 */
#include "sdk/ads/AdShowReporting.h"

#include "sdk/core/facades/Analytics.h"

namespace Zephyr::Sdk::Ads {

std::shared_ptr<IAdShowReporting> IAdShowReporting::Current() {
  return std::dynamic_pointer_cast<IAdShowReporting>(ZephyrGames::ZephyrKit::Analytics::Ads());
}

}  // namespace Zephyr::Sdk::Ads
