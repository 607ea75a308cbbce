/*
 * Names the catalog keys as compile-time constants, plus one array for code that walks them all.
 * Ids are compared as exact text, so an altered character makes the lookup miss and the config
 * fall back to its defaults.
 */
#pragma once
// The catalog ids of every config of the SDK. The classes behind them are
// registered by the modules that own them.

#include <array>
#include <string_view>

namespace Zephyr::Sdk::Configuration::ConfigIds {

inline constexpr std::string_view Patching = "sdk-config-patching";
inline constexpr std::string_view Logger = "sdk-logger";
inline constexpr std::string_view Forkline = "sdk-forkline";
inline constexpr std::string_view ForklineBindings = "sdk-forkline-bindings";
inline constexpr std::string_view AdProviderSelection = "sdk-ads-ad-provider-selection";
inline constexpr std::string_view BannerWaterfall = "sdk-ads-banner-waterfall";
inline constexpr std::string_view InterstitialWaterfall = "sdk-ads-interstitial-waterfall";
inline constexpr std::string_view RewardedWaterfall = "sdk-ads-rewarded-waterfall";
inline constexpr std::string_view AdPolicies = "sdk-ad-policies";
inline constexpr std::string_view DummyAds = "sdk-ads-dummy";
inline constexpr std::string_view AttributionAdView = "sdk-attribution-ad-view";
inline constexpr std::string_view AttributionSampling = "sdk-attribution-sampling";
inline constexpr std::string_view AnalyticsSampling = "sdk-analytics-sampling";
// Has no "sdk-" prefix, so a prefix test cannot stand in for membership in All.
inline constexpr std::string_view Privacy = "zephyr-privacy-config";

// A new id must be added here too and the size raised. Raising 14 to 15 without adding an entry
// still compiles and leaves an empty id at the end.
inline constexpr std::array<std::string_view, 14> All = {
    Patching,    Logger,   Forkline,          ForklineBindings,    AdProviderSelection,
    BannerWaterfall, InterstitialWaterfall, RewardedWaterfall, AdPolicies, DummyAds,
    AttributionAdView, AttributionSampling, AnalyticsSampling, Privacy};

}  // namespace Zephyr::Sdk::Configuration::ConfigIds
