/*
 * Registers the ad layer's config types and provider service interfaces under their full type
 * names. Types registered with RegisterConfig also get a config id and an editor tab, while the
 * plain serializable ones get only a name. A once flag guards the whole sequence, so repeated
 * calls do nothing more after one has succeeded.
 */
#include "sdk/ads/AdsTypes.h"

#include <mutex>
#include <string>

#include "sdk/ads/AdPolicies.h"
#include "sdk/ads/AdWaterfall.h"
#include "sdk/ads/Adverts.h"
#include "sdk/config/Config.h"
#include "sdk/config/ConfigIds.h"
#include "sdk/config/ConfigurationTypes.h"

namespace Zephyr::Sdk::Ads {

void RegisterAdsTypes() {
  static std::once_flag once;
  // Concurrent callers wait here until the running registration ends. If it throws, the flag stays
  // unset and the next call starts again from the top.
  std::call_once(once, [] {
    using namespace Configuration;
    RegisterConfigurationTypes();
    RegisterSerializable<AdPlacementConfig>(std::string(AdPlacementConfig::kFullTypeName));
    RegisterSerializable<GrowthCurve>(std::string(GrowthCurve::kFullTypeName));
    RegisterSerializable<BannerStyle>(std::string(BannerStyle::kFullTypeName));
    // The waterfall configs hold fields of the three types registered above: Ads, ExtraLoadDelay
    // and, for banners only, DefaultBannerStyle.
    RegisterConfig<InterstitialWaterfallConfig>(std::string(InterstitialWaterfallConfig::kFullTypeName),
                                                ConfigAttribute(std::string(ConfigIds::InterstitialWaterfall)).Tab("ZEPHYR/Ads"));
    RegisterConfig<RewardedWaterfallConfig>(std::string(RewardedWaterfallConfig::kFullTypeName),
                                            ConfigAttribute(std::string(ConfigIds::RewardedWaterfall)).Tab("ZEPHYR/Ads"));
    RegisterConfig<BannerWaterfallConfig>(std::string(BannerWaterfallConfig::kFullTypeName),
                                          ConfigAttribute(std::string(ConfigIds::BannerWaterfall)).Tab("ZEPHYR/Ads"));
    // These three policy types get no config id here, unlike AdPolicyConfig at the end.
    RegisterSerializable<InterstitialAdPolicyConfig>(std::string(InterstitialAdPolicyConfig::kFullTypeName));
    RegisterSerializable<RewardedAdPolicyConfig>(std::string(RewardedAdPolicyConfig::kFullTypeName));
    RegisterSerializable<BannerAdPolicyConfig>(std::string(BannerAdPolicyConfig::kFullTypeName));
    RegisterConfig<AdProviderSelectionConfig>(std::string(AdProviderSelectionConfig::kFullTypeName),
                                              ConfigAttribute(std::string(ConfigIds::AdProviderSelection)).Tab("ZEPHYR/Ads"));
    // Each ad format has its own instantiation of IServiceProvider, so each needs its own
    // registration and a distinct name.
    Foundation::ReflectionUtility::RegisterInterface<IServiceProvider<IRewardedAdProvider>>(
        "Zephyr.Sdk.Ads.IServiceProvider<IRewardedAdProvider>");
    Foundation::ReflectionUtility::RegisterInterface<IServiceProvider<IInterstitialAdProvider>>(
        "Zephyr.Sdk.Ads.IServiceProvider<IInterstitialAdProvider>");
    Foundation::ReflectionUtility::RegisterInterface<IServiceProvider<IBannerAdProvider>>(
        "Zephyr.Sdk.Ads.IServiceProvider<IBannerAdProvider>");
    RegisterConfig<AdPolicyConfig>(std::string(AdPolicyConfig::kFullTypeName),
                                   ConfigAttribute(std::string(ConfigIds::AdPolicies)).Tab("ZEPHYR/Ads"));
  });
}

}  // namespace Zephyr::Sdk::Ads
