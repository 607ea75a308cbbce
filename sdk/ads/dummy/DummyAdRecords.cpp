/*
 * Supplies the readable text of a reward and its comparison through the base interface.
 */
#include "sdk/ads/dummy/DummyAdRecords.h"

namespace Zephyr::Sdk::Ads::Dummy {

std::string AdReward::ToString() const {
  return "AdReward { Name = " + _name + ", Amount = " + std::to_string(_amount) +
         ", AdPlacementName = " + _adPlacementName + " }";
}

bool AdReward::Equals(const IAdReward& other) const {
  // Another reward type casts to null and so compares unequal.
  const auto* typed = dynamic_cast<const AdReward*>(&other);
  return typed != nullptr && *typed == *this;
}

}  // namespace Zephyr::Sdk::Ads::Dummy
