#pragma once
// Ad load waterfalls: one run tries the ad units of the format's config in
// order until one loads, then retries the last unit a few times after growing
// delays. The config is taken afresh at the start of every run, so remote
// changes apply to the next run.
//
// The failed-pass counter survives between runs and only a pass that loads
// resets it: once MaxWaterfallAttempts passes in a row have loaded nothing, the
// waterfall loads nothing more for the life of the process (until a config
// update raises the limit).

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Cancel.h"
#include "engine/Task.h"
#include "sdk/ads/BannerStyle.h"
#include "sdk/config/ConfigHandle.h"
#include "sdk/config/Serialization.h"
#include "sdk/core/foundation/Exceptions.h"
#include "sdk/core/foundation/Logger.h"

namespace Zephyr::Sdk::Ads {

struct AdPlacementConfig {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Ads.AdPlacementConfig";
  std::string AdUnitId;
  bool IsHighValue = false;
  friend bool operator==(const AdPlacementConfig&, const AdPlacementConfig&) = default;
  static void DescribeMembers(Configuration::MemberList<AdPlacementConfig>& m) {
    m.Field("AdUnitId", &AdPlacementConfig::AdUnitId);
    m.Field("IsHighValue", &AdPlacementConfig::IsHighValue);
  }
};

struct GrowthCurve {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Ads.GrowthCurve";
  float InitialValue = 0;
  float GrowthRate = 0;

  GrowthCurve() = default;
  GrowthCurve(int initialValue, float growthRate) : InitialValue(static_cast<float>(initialValue)), GrowthRate(growthRate) {}

  // InitialValue × (1 + GrowthRate)^iterations, in single precision.
  float GetExponentialGrowth(int iterations) const {
    return InitialValue * std::pow(1.0f + GrowthRate, static_cast<float>(iterations));
  }

  static void DescribeMembers(Configuration::MemberList<GrowthCurve>& m) {
    m.Field("InitialValue", &GrowthCurve::InitialValue);
    m.Field("GrowthRate", &GrowthCurve::GrowthRate);
  }
};

// A float delay in milliseconds cut to whole milliseconds; negative or NaN is 0,
// and a value beyond int's range is int's largest (a remote value must not make
// the conversion undefined).
int WholeMilliseconds(float milliseconds);

struct AdWaterfallConfig {
  int MaxWaterfallAttempts = 3;
  int ExtraLoadAttempts = 2;
  GrowthCurve ExtraLoadDelay{500, 0.5f};
  std::vector<AdPlacementConfig> Ads;

  template <class T>
  static void DescribeWaterfall(Configuration::MemberList<T>& m) {
    m.Field("MaxWaterfallAttempts", &AdWaterfallConfig::MaxWaterfallAttempts);
    m.Field("ExtraLoadAttempts", &AdWaterfallConfig::ExtraLoadAttempts);
    m.Field("ExtraLoadDelay", &AdWaterfallConfig::ExtraLoadDelay);
    m.Field("Ads", &AdWaterfallConfig::Ads, {Configuration::CollectionHandling::Replace});
  }
};

// "sdk-ads-interstitial-waterfall"
struct InterstitialWaterfallConfig : AdWaterfallConfig {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Ads.InterstitialWaterfallConfig";
  static void DescribeMembers(Configuration::MemberList<InterstitialWaterfallConfig>& m) { DescribeWaterfall(m); }
};

// "sdk-ads-rewarded-waterfall"
struct RewardedWaterfallConfig : AdWaterfallConfig {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Ads.RewardedWaterfallConfig";
  static void DescribeMembers(Configuration::MemberList<RewardedWaterfallConfig>& m) { DescribeWaterfall(m); }
};

// "sdk-ads-banner-waterfall". A null DefaultBannerStyle in the data keeps the
// default style (Bottom, colour 0, 0, 0, 0).
struct BannerWaterfallConfig : AdWaterfallConfig {
  static constexpr std::string_view kFullTypeName = "Zephyr.Sdk.Ads.BannerWaterfallConfig";
  BannerStyle DefaultBannerStyle;
  static void DescribeMembers(Configuration::MemberList<BannerWaterfallConfig>& m) {
    DescribeWaterfall(m);
    m.Field("DefaultBannerStyle", &BannerWaterfallConfig::DefaultBannerStyle);
  }
};

class IAdWaterfall {
 public:
  virtual ~IAdWaterfall() = default;
  virtual int FailedWaterfallAttempts() const = 0;
  virtual bool IsInProgress() const = 0;
  // The entry of the unit that loaded, or none.
  virtual engine::Task<std::optional<AdPlacementConfig>> LoadAd(engine::CancelToken token) = 0;
};

// True when that unit loaded an ad.
using AdLoader = std::function<engine::Task<bool>(const std::string& adUnitId)>;

// Main thread only. The waterfall must outlive its runs (its controller owns it
// for the life of the process).
template <class TConfig>
class AdWaterfall final : public IAdWaterfall {
 public:
  AdWaterfall(AdLoader adLoader, std::shared_ptr<Configuration::IConfigHandle<TConfig>> configHandle,
              std::shared_ptr<Logging::ILogger> logger)
      : _adLoader(std::move(adLoader)), _configHandle(std::move(configHandle)), _logger(std::move(logger)) {
    if (!_adLoader) throw Foundation::ArgumentNullException("adLoader");
    if (!_configHandle) throw Foundation::ArgumentNullException("configHandle");
  }

  int FailedWaterfallAttempts() const override { return _failedWaterfallAttempts; }
  bool IsInProgress() const override { return *_adLoadInProgress > 0; }
  const std::vector<AdPlacementConfig>& AdPlacements() const { return _configHandle->Config().Ads; }

  engine::Task<std::optional<AdPlacementConfig>> LoadAd(engine::CancelToken token) override {
    _configHandle->UpdateConfig();
    ++*_adLoadInProgress;
    // Decreased however the run ends: a result, a loader's exception or a
    // cancellation. The count is shared with the run, whose frame may be
    // destroyed after the waterfall (at the end of the world).
    struct InProgress {
      std::shared_ptr<int> count;
      ~InProgress() { --*count; }
    } inProgress{_adLoadInProgress};
    // One config object for the whole run: an overlapping run may adopt a newer one.
    const std::shared_ptr<const TConfig> config = _configHandle->ConfigPtr();
    for (int pass = 0; pass < config->MaxWaterfallAttempts; ++pass) {
      auto once = RunWaterfallAdLoadOnce(config, token);
      std::optional<AdPlacementConfig> loaded = co_await once;
      if (loaded) co_return loaded;
    }
    co_return std::nullopt;
  }

 private:
  engine::Task<std::optional<AdPlacementConfig>> RunWaterfallAdLoadOnce(std::shared_ptr<const TConfig> config,
                                                                       engine::CancelToken token) {
    if (_failedWaterfallAttempts >= config->MaxWaterfallAttempts) co_return std::nullopt;
    auto first = GetFirstAdConfigThatLoads(config, token);
    std::optional<AdPlacementConfig> loaded = co_await first;
    if (loaded) {
      _failedWaterfallAttempts = 0;
    } else {
      ++_failedWaterfallAttempts;
    }
    co_return loaded;
  }

  engine::Task<std::optional<AdPlacementConfig>> GetFirstAdConfigThatLoads(std::shared_ptr<const TConfig> config,
                                                                          engine::CancelToken token) {
    const std::vector<AdPlacementConfig>& ads = config->Ads;
    if (ads.empty()) co_return std::nullopt;
    for (const AdPlacementConfig& entry : ads) {
      auto load = _adLoader(entry.AdUnitId);
      if (load.IsValid() && co_await load) co_return entry;
    }
    const AdPlacementConfig& last = ads.back();
    for (int i = 0; i < config->ExtraLoadAttempts; ++i) {
      auto delay = engine::DelayMs(WholeMilliseconds(config->ExtraLoadDelay.GetExponentialGrowth(i)),
                                   engine::TimeKind::Real, token);
      co_await delay;
      auto load = _adLoader(last.AdUnitId);
      if (load.IsValid() && co_await load) co_return last;
    }
    co_return std::nullopt;
  }

  AdLoader _adLoader;
  std::shared_ptr<Configuration::IConfigHandle<TConfig>> _configHandle;
  std::shared_ptr<Logging::ILogger> _logger;
  int _failedWaterfallAttempts = 0;
  std::shared_ptr<int> _adLoadInProgress = std::make_shared<int>(0);
};

}  // namespace Zephyr::Sdk::Ads
