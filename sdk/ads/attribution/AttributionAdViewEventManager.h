#pragma once
// Paid ad impressions as "af_ad_view" attribution events: one by one, or, with
// a cadence of 2 or more, accumulated per ad format in the preference store and
// sent once the display count reaches the cadence. The settings are read from
// the config handle at each payment. Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "sdk/ads/attribution/AttributionConfig.h"
#include "sdk/config/ConfigHandle.h"
#include "sdk/core/facades/AnalyticsEvent.h"
#include "sdk/core/foundation/Logger.h"

namespace ZephyrGames::ZephyrKit {

class AttributionAdViewEventManager {
 public:
  static constexpr std::string_view kFullTypeName = "ZephyrGames.ZephyrKit.AttributionAdViewEventManager";
  static constexpr std::string_view kAdViewEventName = "af_ad_view";

  explicit AttributionAdViewEventManager(
      std::shared_ptr<Zephyr::Sdk::Configuration::IConfigHandle<AttributionConfig>> configHandle);

  void OnAdRevenue(const AdRevenueData& revenue);

  static std::string DisplayKey(std::string_view adType) { return "zephyr_" + std::string(adType) + "_accumulated_display"; }
  static std::string RevenueKey(std::string_view adType) { return "zephyr_" + std::string(adType) + "_accumulated_revenue"; }
  static std::string CurrencyKey(std::string_view adType) {
    return "zephyr_" + std::string(adType) + "_accumulated_currency";
  }
  // Locale-free shortest round-trip text; parsing accepts what FormatRevenue writes
  // (an unreadable stored value is 0).
  static std::string FormatRevenue(double value);
  static double ParseRevenue(std::string_view text);

 private:
  void Accumulate(const AdRevenueData& revenue);
  void SendIfDue(const std::string& adType, const AdViewEventSettings& settings);
  static void SendAdViewEvent(const std::string& adType, double revenue, const std::string& currency);

  std::shared_ptr<Zephyr::Sdk::Configuration::IConfigHandle<AttributionConfig>> _configHandle;
  std::shared_ptr<Zephyr::Sdk::Logging::ILogger> _logger;
};

}  // namespace ZephyrGames::ZephyrKit
