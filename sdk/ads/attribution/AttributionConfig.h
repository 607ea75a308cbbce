#pragma once
// "sdk-attribution-ad-view": when paid impressions become ad-view events, per
// ad format. A negative cadence or threshold is stored and read as 0.

#include <string>
#include <string_view>

#include "sdk/config/Serialization.h"

namespace ZephyrGames::ZephyrKit {

class AdViewEventSettings {
 public:
  static constexpr std::string_view kFullTypeName = "ZephyrGames.ZephyrKit.AdViewEventSettings";

  bool Enabled = true;
  int Cadence() const { return cadence_; }
  void SetCadence(int value) { cadence_ = value < 0 ? 0 : value; }
  double RevenueThreshold() const { return revenueThreshold_; }
  // Not-a-number counts as negative.
  void SetRevenueThreshold(double value) { revenueThreshold_ = value > 0 ? value : 0; }

  static void DescribeMembers(Zephyr::Sdk::Configuration::MemberList<AdViewEventSettings>& m);

 private:
  int cadence_ = 1;
  double revenueThreshold_ = 0;
};

class AttributionConfig {
 public:
  static constexpr std::string_view kFullTypeName = "ZephyrGames.ZephyrKit.AttributionConfig";

  AdViewEventSettings DefaultSettings;
  AdViewEventSettings BannerSettings;
  AdViewEventSettings InterstitialSettings;
  AdViewEventSettings RewardedVideoSettings;

  // "banner", "interstitial", "rewarded_video"; anything else: the defaults.
  const AdViewEventSettings& SettingsFor(std::string_view adTypeName) const;

  static void DescribeMembers(Zephyr::Sdk::Configuration::MemberList<AttributionConfig>& m);
};

// Registers the config and its settings with the configuration system (once).
void RegisterAttributionTypes();

}  // namespace ZephyrGames::ZephyrKit
