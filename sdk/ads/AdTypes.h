#pragma once
// The shared ad values of the ad layer: why an ad cannot be shown, the ad and
// reward records that providers hand over, and their older event forms.

#include <memory>
#include <string>
#include <string_view>

#include "sdk/core/facades/AdRecords.h"

namespace Zephyr::Sdk::Ads {

enum class AdUnavailableReason {
  Unknown = 0,  // also the value reported while the ad is available
  ModuleNotInitialized = 1,
  RejectedByAdPolicy = 2,
  AdNotLoaded = 3,
  RejectedByAdProvider = 4,
  AdLoading = 5,
};

std::string_view AdUnavailableReasonName(AdUnavailableReason reason);

// Providers pass their own implementing records.
class IAdInfo {
 public:
  virtual ~IAdInfo() = default;
  virtual std::string AdUnitId() const = 0;
  virtual std::string PlacementName() const = 0;
};

class IAdReward {
 public:
  virtual ~IAdReward() = default;
  virtual std::string Name() const = 0;
  virtual int Amount() const = 0;
  virtual std::string AdPlacementName() const = 0;
};

// May be null: an availability change after a show carries no ad.
using AdInfoPtr = std::shared_ptr<const IAdInfo>;
using AdRewardPtr = std::shared_ptr<const IAdReward>;

// The older payload: PlacementId is the ad unit id (not the placement name),
// the placement type Default. No ad gives an empty PlacementId.
ZephyrGames::ZephyrKit::AdInfo ToAdInfo(const IAdInfo* info, AdType type);
inline ZephyrGames::ZephyrKit::AdInfo ToAdInfo(const AdInfoPtr& info, AdType type) { return ToAdInfo(info.get(), type); }

// No reward gives the empty record.
ZephyrGames::ZephyrKit::VideoAdReward ToVideoAdReward(const IAdReward* reward);

}  // namespace Zephyr::Sdk::Ads
