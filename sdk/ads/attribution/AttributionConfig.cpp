/*
 * Describes the ad-view settings to the configuration system by member name and picks the settings
 * for one ad type. RegisterAttributionTypes makes both classes known, and their DescribeMembers
 * functions supply the names and the ways to read and write each value.
 */
#include "sdk/ads/attribution/AttributionConfig.h"

#include <mutex>

#include "sdk/config/Config.h"
#include "sdk/config/ConfigIds.h"
#include "sdk/config/ConfigurationTypes.h"

namespace ZephyrGames::ZephyrKit {

void AdViewEventSettings::DescribeMembers(Zephyr::Sdk::Configuration::MemberList<AdViewEventSettings>& m) {
  using S = AdViewEventSettings;
  m.Field("Enabled", &S::Enabled);
  // Written through the setter, so a loaded value is clamped like any other: a configured -3
  // becomes 0.
  m.Property<int>("Cadence", [](const S& s) { return s.Cadence(); }, [](S& s, int v) { s.SetCadence(v); });
  m.Property<double>("RevenueThreshold", [](const S& s) { return s.RevenueThreshold(); },
                     [](S& s, double v) { s.SetRevenueThreshold(v); });
}

// The match is exact and case-sensitive, so "Banner" gets the defaults. The reference points into
// this config and is valid only as long as it lives.
const AdViewEventSettings& AttributionConfig::SettingsFor(std::string_view adTypeName) const {
  if (adTypeName == "banner") return BannerSettings;
  if (adTypeName == "interstitial") return InterstitialSettings;
  if (adTypeName == "rewarded_video") return RewardedVideoSettings;
  return DefaultSettings;
}

void AttributionConfig::DescribeMembers(Zephyr::Sdk::Configuration::MemberList<AttributionConfig>& m) {
  m.Field("DefaultSettings", &AttributionConfig::DefaultSettings);
  m.Field("BannerSettings", &AttributionConfig::BannerSettings);
  m.Field("InterstitialSettings", &AttributionConfig::InterstitialSettings);
  m.Field("RewardedVideoSettings", &AttributionConfig::RewardedVideoSettings);
}

void RegisterAttributionTypes() {
  static std::once_flag once;
  // Repeated calls return without registering anything again.
  std::call_once(once, [] {
    using namespace Zephyr::Sdk::Configuration;
    RegisterConfigurationTypes();
    RegisterSerializable<AdViewEventSettings>(std::string(AdViewEventSettings::kFullTypeName));
    RegisterConfig<AttributionConfig>(std::string(AttributionConfig::kFullTypeName),
                                      ConfigAttribute(std::string(ConfigIds::AttributionAdView)));
  });
}

}  // namespace ZephyrGames::ZephyrKit
