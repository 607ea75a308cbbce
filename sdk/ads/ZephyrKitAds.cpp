/*
 * Adapts the older ads interface, ZephyrKit's own, to the per-format ads facade. Calls that show,
 * hide, destroy or query go through Started and act at once; before initialisation they do nothing
 * or return false, 0 or an empty list. Loading a banner and setting its style go through
 * WhenInitialized, which holds the work until the SDK is ready. Strings other than the placement
 * names of full-screen shows are ignored.
 */
#include "sdk/ads/ZephyrKitAds.h"

namespace ZephyrGames::ZephyrKit {


namespace {
// Any value other than TOP becomes Bottom.
Zephyr::Sdk::Ads::BannerPosition ToStylePosition(ZephyrGames::ZephyrKit::BannerPosition older) {
  return older == ZephyrGames::ZephyrKit::BannerPosition::TOP ? Zephyr::Sdk::Ads::BannerPosition::Top
                                                               : Zephyr::Sdk::Ads::BannerPosition::Bottom;
}
}  // namespace

// Null covers both no SDK and one not yet initialised, so callers need a single test. The returned
// pointer keeps the facade alive during the call.
std::shared_ptr<IAdverts> IZephyrKitAds::Started() const {
  IZephyrKitInitialization* init = AdsInitialization();
  if (init == nullptr || !init->IsInitialized()) return nullptr;
  return AdsFacade();
}

// Work runs before this returns if the SDK is ready, otherwise when Initialized is raised. It
// should fetch the facade itself when it runs, since there may be none at the time of the call.
void IZephyrKitAds::WhenInitialized(std::function<void()> work) {
  IZephyrKitInitialization* init = AdsInitialization();
  if (init == nullptr) return;  // no SDK in this run: nothing will ever start
  if (init->IsInitialized()) {
    work();
    return;
  }
  init->Initialized().Add(Handler<>(std::move(work)));
}

void IZephyrKitAds::ShowRewardedVideoAd(const std::string& placementName, const std::string&) {
  if (auto ads = Started()) ads->Rewarded().ShowAd(placementName);
}
// Shows whichever rewarded ad is loaded, exactly as the plain call does; ask
// IsHighValueRewardedVideoAdAvailable first if the value matters.
void IZephyrKitAds::ShowHighValueRewardedVideoAd(const std::string& placementName) {
  if (auto ads = Started()) ads->Rewarded().ShowAd(placementName);
}
bool IZephyrKitAds::IsRewardedVideoAdAvailable(const std::string&) {
  auto ads = Started();
  return ads && ads->Rewarded().IsAdAvailable();
}
bool IZephyrKitAds::IsHighValueRewardedVideoAdAvailable() {
  auto ads = Started();
  return ads && ads->Rewarded().IsHighValueAdAvailable();
}
void IZephyrKitAds::ShowInterstitial(const std::string& placementName, const std::string&) {
  if (auto ads = Started()) ads->Interstitial().ShowAd(placementName);
}
void IZephyrKitAds::ShowHighValueInterstitial(const std::string& placementName) {
  if (auto ads = Started()) ads->Interstitial().ShowAd(placementName);
}
bool IZephyrKitAds::IsInterstitialAvailable(const std::string&) {
  auto ads = Started();
  return ads && ads->Interstitial().IsAdAvailable();
}
bool IZephyrKitAds::IsHighValueInterstitialAvailable() {
  auto ads = Started();
  return ads && ads->Interstitial().IsHighValueAdAvailable();
}
// Not held for later as LoadBanner is: a call before initialisation has no effect.
void IZephyrKitAds::ShowBanner(const std::string&) {
  if (auto ads = Started()) ads->Banner().ShowAd();
}
void IZephyrKitAds::HideBanner(const std::string&) {
  if (auto ads = Started()) ads->Banner().HideAd();
}
void IZephyrKitAds::DestroyBanner(const std::string&) {
  if (auto ads = Started()) ads->Banner().DestroyAd();
}

void IZephyrKitAds::LoadBanner(BannerSize, ZephyrGames::ZephyrKit::BannerPosition position,
                               const std::optional<std::string>&, engine::Color) {
  WhenInitialized([this, position] {
    if (auto ads = AdsFacade()) {
      // The position is set before the load so that the load starts with it. The size and colour
      // arguments are not used; the colour has its own setter.
      ads->Banner().AdStyle().SetPosition(ToStylePosition(position));
      ads->Banner().LoadAd({});
    }
  });
}

void IZephyrKitAds::SetBannerPosition(ZephyrGames::ZephyrKit::BannerPosition position, const std::string&) {
  WhenInitialized([this, position] {
    if (auto ads = AdsFacade()) ads->Banner().AdStyle().SetPosition(ToStylePosition(position));
  });
}

void IZephyrKitAds::SetBannerBackgroundColor(engine::Color color, const std::string&) {
  WhenInitialized([this, color] {
    if (auto ads = AdsFacade()) ads->Banner().AdStyle().SetBackgroundColor(color);
  });
}

// Also 0 while no banner is loaded, since the rectangle is then zero.
int IZephyrKitAds::GetBannerHeight(const std::string&) {
  auto ads = Started();
  return ads ? ads->Banner().GetAdRect().height : 0;
}

// Once the SDK has started this returns one entry, built from the current style without asking
// whether a banner is on screen. The size is reported as BANNER in every case.
std::vector<BannerData> IZephyrKitAds::GetAllDisplayedBannerData() {
  auto ads = Started();
  if (!ads) return {};
  const auto& style = ads->Banner().AdStyle();
  BannerData data;
  data.Size = BannerSize::BANNER;
  data.Position = style.Position() == Zephyr::Sdk::Ads::BannerPosition::Top
                      ? ZephyrGames::ZephyrKit::BannerPosition::TOP
                      : ZephyrGames::ZephyrKit::BannerPosition::BOTTOM;
  data.BackgroundColor = style.BackgroundColor();
  return {data};
}

namespace {
class BridgeAdsObject final : public IZephyrKitAds {};
}  // namespace

IZephyrKitAds& BridgeAds() {
  // Created on first use and never deleted, so the raw this captured by waiting banner work stays
  // valid.
  static auto* ads = new BridgeAdsObject();
  return *ads;
}

}  // namespace ZephyrGames::ZephyrKit
