/*
 * Turns each paid impression into either an immediate attribution event or an addition to running
 * totals. OnAdRevenue picks the route from the settings of the ad type: below a cadence of 2
 * nothing is stored, otherwise Accumulate writes the totals and SendIfDue reads them back, so they
 * must run in that order. The totals live under three preference keys per ad type; this object
 * keeps no sum of its own.
 */
#include "sdk/ads/attribution/AttributionAdViewEventManager.h"

#include <charconv>
#include <cmath>

#include "engine/Prefs.h"
#include "sdk/core/facades/ZephyrKit.h"

namespace ZephyrGames::ZephyrKit {

AttributionAdViewEventManager::AttributionAdViewEventManager(
    std::shared_ptr<Zephyr::Sdk::Configuration::IConfigHandle<AttributionConfig>> configHandle)
    : _configHandle(std::move(configHandle)),
      _logger(Zephyr::Sdk::Logging::LoggerFactory::Create(kFullTypeName)) {}

std::string AttributionAdViewEventManager::FormatRevenue(double value) {
  // The shortest round-trip text of a double needs at most 24 characters, so 64 are enough.
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : "0";
}

double AttributionAdViewEventManager::ParseRevenue(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "1.5x" gives 0, not 1.5. "inf" and "nan" do parse, so they are
  // turned into 0 here before they can spoil a later sum.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return 0;
  return value;
}

void AttributionAdViewEventManager::OnAdRevenue(const AdRevenueData& revenue) {
  if (!_configHandle) return;
  if (!_configHandle->IsUpToDate()) _configHandle->UpdateConfig();
  // A copy: the settings must not change under us if a handler adopts a newer config.
  const AdViewEventSettings settings = _configHandle->Config().SettingsFor(revenue.AdType);
  if (!settings.Enabled) return;
  // Cadences 0 and 1 both mean one event per impression; here the threshold applies to the single
  // payment, not to a sum.
  if (settings.Cadence() < 2) {
    if (settings.RevenueThreshold() <= revenue.Revenue) SendAdViewEvent(revenue.AdType, revenue.Revenue, revenue.Currency);
    return;
  }
  Accumulate(revenue);
  SendIfDue(revenue.AdType, settings);
}

void AttributionAdViewEventManager::Accumulate(const AdRevenueData& revenue) {
  const std::string& type = revenue.AdType;
  const std::string currencyKey = CurrencyKey(type);
  const std::string stored =
      engine::Prefs::HasKey(currencyKey) ? engine::Prefs::GetString(currencyKey) : revenue.Currency;
  // An empty stored currency matches anything. On a mismatch neither the count nor the sum moves,
  // so amounts in two currencies are never added together.
  if (!stored.empty() && stored != revenue.Currency) {
    _logger->LogError("Currency mismatch for ad type " + type + ". Expected " + stored + " but received " +
                      revenue.Currency + ".");
    return;
  }
  engine::Prefs::SetString(currencyKey, revenue.Currency);
  engine::Prefs::SetInt(DisplayKey(type), engine::Prefs::GetInt(DisplayKey(type), 0) + 1);
  const double sum = ParseRevenue(engine::Prefs::GetString(RevenueKey(type), "0")) + revenue.Revenue;
  engine::Prefs::SetString(RevenueKey(type), FormatRevenue(sum));
}

void AttributionAdViewEventManager::SendIfDue(const std::string& type, const AdViewEventSettings& settings) {
  const int displays = engine::Prefs::GetInt(DisplayKey(type), 0);
  // Reaching or passing the cadence: a cadence lowered remotely below the stored
  // count must not stop the events for good.
  if (displays < settings.Cadence()) return;
  const double accumulated = ParseRevenue(engine::Prefs::GetString(RevenueKey(type), "0"));
  std::string currency = engine::Prefs::GetString(CurrencyKey(type));
  if (currency.empty()) currency = "USD";
  // The totals restart even if the threshold is missed: with cadence 3 and threshold 0.05, three
  // payments of 0.01 send nothing and the next round begins at 0.
  if (accumulated >= settings.RevenueThreshold()) SendAdViewEvent(type, accumulated, currency);
  engine::Prefs::SetInt(DisplayKey(type), 0);
  engine::Prefs::SetString(RevenueKey(type), "0");
}

void AttributionAdViewEventManager::SendAdViewEvent(const std::string& adType, double revenue,
                                                    const std::string& currency) {
  ZephyrKit::BridgeAnalytics().TrackAttributionEventWithPartnerParameters(
      std::string(kAdViewEventName), {{"ad_type", adType}, {"revenue", FormatRevenue(revenue)}, {"currency", currency}});
}

}  // namespace ZephyrGames::ZephyrKit
