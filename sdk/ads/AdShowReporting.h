#pragma once
// What the controllers tell the SDK's ad reporting about each show: the
// attempt first, then either the refusal (with its reason) or the request that
// goes to the provider. The reporting lives above this layer; the controllers
// reach it through the analytics facade at the moment they report, since the
// analytics start comes after the facade is built.

#include <memory>
#include <string>
#include <string_view>

#include "sdk/ads/AdTypes.h"
#include "sdk/core/facades/AnalyticsEvent.h"

namespace Zephyr::Sdk::Ads {

class IAdShowReporting {
 public:
  virtual ~IAdShowReporting() = default;
  virtual ZephyrGames::ZephyrKit::EventId UserTriesToShowAnAd(const std::string& placementName,
                                                              std::string_view adTypeName) = 0;
  virtual ZephyrGames::ZephyrKit::EventId AdShowFailed(const std::string& placementName, AdUnavailableReason reason,
                                                       std::string_view adTypeName) = 0;
  virtual ZephyrGames::ZephyrKit::EventId AdProviderShowRequest(const std::string& placementName,
                                                                std::string_view adTypeName) = 0;

  // The world's ad reporting (Analytics::Ads) when it reports shows; none
  // before the analytics start.
  static std::shared_ptr<IAdShowReporting> Current();
};

}  // namespace Zephyr::Sdk::Ads
