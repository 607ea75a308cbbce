#pragma once
// The ad and reward records the dummy providers hand to the ad layer.

#include <string>
#include <utility>

#include "sdk/ads/AdTypes.h"

namespace Zephyr::Sdk::Ads::Dummy {

class AdInfo final : public IAdInfo {
 public:
  AdInfo(std::string adUnitId, std::string placementName)
      : _adUnitId(std::move(adUnitId)), _placementName(std::move(placementName)) {}
  std::string AdUnitId() const override { return _adUnitId; }
  std::string PlacementName() const override { return _placementName; }

 private:
  std::string _adUnitId;
  std::string _placementName;
};

class AdReward final : public IAdReward {
 public:
  AdReward(std::string name, int amount, std::string adPlacementName)
      : _name(std::move(name)), _amount(amount), _adPlacementName(std::move(adPlacementName)) {}
  std::string Name() const override { return _name; }
  int Amount() const override { return _amount; }
  std::string AdPlacementName() const override { return _adPlacementName; }
  // "AdReward { Name = n, Amount = 5, AdPlacementName = p }"
  std::string ToString() const;

  friend bool operator==(const AdReward& a, const AdReward& b) {
    return a._name == b._name && a._amount == b._amount && a._adPlacementName == b._adPlacementName;
  }
  // Equal only to another AdReward with the same three fields.
  bool Equals(const IAdReward& other) const;

 private:
  std::string _name;
  int _amount = 0;
  std::string _adPlacementName;
};

}  // namespace Zephyr::Sdk::Ads::Dummy
