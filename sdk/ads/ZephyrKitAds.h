#pragma once
// The older ads interface of the bridge. Its behaviour is in the default bodies
// below: each first asks the SDK's initialisation state (ZephyrKit's
// Initialization()); before the SDK has started a show does nothing and a test
// is false, while LoadBanner, SetBannerPosition and SetBannerBackgroundColor wait
// for Initialized and run then. BridgeAds() is the bridge's object (the start-up
// sits below the ad layer, so the bridge class cannot carry it itself).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "sdk/ads/IAdverts.h"
#include "sdk/core/facades/ZephyrKit.h"

namespace ZephyrGames::ZephyrKit {

// The older banner enums.
enum class BannerPosition { TOP = 0, BOTTOM = 1 };
enum class BannerSize { BANNER = 0, LARGE = 1, RECTANGLE = 2, SMART = 3 };

struct BannerData {
  BannerSize Size = BannerSize::BANNER;
  BannerPosition Position = BannerPosition::BOTTOM;
  engine::Color BackgroundColor{0, 0, 0, 0};
  friend bool operator==(const BannerData&, const BannerData&) = default;
};

class IZephyrKitAds {
 public:
  virtual ~IZephyrKitAds() = default;

  virtual void ShowRewardedVideoAd(const std::string& placementName, const std::string& placementId = {});
  virtual void ShowHighValueRewardedVideoAd(const std::string& placementName);
  virtual bool IsRewardedVideoAdAvailable(const std::string& placementId = {});
  virtual bool IsHighValueRewardedVideoAdAvailable();
  virtual void ShowInterstitial(const std::string& placementName, const std::string& placementId = {});
  virtual void ShowHighValueInterstitial(const std::string& placementName);
  virtual bool IsInterstitialAvailable(const std::string& placementId = {});
  virtual bool IsHighValueInterstitialAvailable();
  // Preloading is automatic: these do nothing.
  virtual void LoadExtraRewardedVideoAd() {}
  virtual void LoadHighValueRewardedVideoAd() {}
  virtual void LoadExtraInterstitial() {}
  virtual void LoadHighValueInterstitial() {}

  virtual void ShowBanner(const std::string& placementId = {});
  virtual void HideBanner(const std::string& placementId = {});
  virtual void DestroyBanner(const std::string& placementId = {});
  // Sets the position (TOP gives Top, any other value Bottom) and loads with no
  // placement name; size, colour and placementId are not used.
  virtual void LoadBanner(BannerSize size, BannerPosition position, const std::optional<std::string>& placementId,
                          engine::Color color);
  // The shorter forms: size BANNER, position BOTTOM, no placementId, colour (0, 0, 0, 0).
  void LoadBanner() { LoadBanner(BannerSize::BANNER, BannerPosition::BOTTOM, std::nullopt, {0, 0, 0, 0}); }
  void LoadBanner(BannerSize size) { LoadBanner(size, BannerPosition::BOTTOM, std::nullopt, {0, 0, 0, 0}); }
  void LoadBanner(BannerPosition position) { LoadBanner(BannerSize::BANNER, position, std::nullopt, {0, 0, 0, 0}); }
  void LoadBanner(const std::string& placementId) {
    LoadBanner(BannerSize::BANNER, BannerPosition::BOTTOM, placementId, {0, 0, 0, 0});
  }
  void LoadBanner(BannerSize size, BannerPosition position) { LoadBanner(size, position, std::nullopt, {0, 0, 0, 0}); }
  void LoadBanner(BannerPosition position, const std::string& placementId) {
    LoadBanner(BannerSize::BANNER, position, placementId, {0, 0, 0, 0});
  }
  void LoadBanner(BannerSize size, const std::string& placementId) {
    LoadBanner(size, BannerPosition::BOTTOM, placementId, {0, 0, 0, 0});
  }
  void LoadBanner(BannerSize size, BannerPosition position, const std::string& placementId) {
    LoadBanner(size, position, placementId, {0, 0, 0, 0});
  }
  virtual void SetBannerPosition(BannerPosition position, const std::string& placementId = {});
  virtual void SetBannerBackgroundColor(engine::Color color, const std::string& placementId = {});
  // 0 before the SDK has started.
  virtual int GetBannerHeight(const std::string& placementId = {});
  // Empty before the SDK has started.
  virtual std::vector<BannerData> GetAllDisplayedBannerData();

 protected:
  // Where the bodies look; tests and the bridge keep the defaults.
  virtual IZephyrKitInitialization* AdsInitialization() const { return ZephyrKit::Initialization(); }
  virtual std::shared_ptr<IAdverts> AdsFacade() const { return ZephyrKit::Ads(); }

 private:
  // The facade once the SDK has started, else null.
  std::shared_ptr<IAdverts> Started() const;
  // Runs `work` now when started, else once Initialized fires.
  void WhenInitialized(std::function<void()> work);
};

// The bridge's IZephyrKitAds.
IZephyrKitAds& BridgeAds();

}  // namespace ZephyrGames::ZephyrKit
