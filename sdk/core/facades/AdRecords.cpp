/*
 * Turns an ad format into the spelling of its enumerator through one switch.
 */
#include "sdk/core/facades/AdRecords.h"

namespace Zephyr::Sdk::Ads {

std::string_view AdTypeName(AdType type) {
  switch (type) {
    case AdType::Undefined: return "Undefined";
    case AdType::Video: return "Video";
    case AdType::RewardedVideo: return "RewardedVideo";
    case AdType::Playable: return "Playable";
    case AdType::Interstitial: return "Interstitial";
    case AdType::OfferWall: return "OfferWall";
    case AdType::Banner: return "Banner";
  }
  // Reached only by a number cast to the enum, such as 9.
  return "?";
}

}  // namespace Zephyr::Sdk::Ads
