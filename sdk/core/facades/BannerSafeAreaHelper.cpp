/*
 * Shrinks the screen's safe area by the banner height the ad layer's provider reports, and returns
 * it unchanged while any precondition is missing.
 */
#include "sdk/core/facades/BannerSafeAreaHelper.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/WorldLocal.h"
#include "sdk/core/facades/ZephyrKit.h"
#include "engine/World.h"

namespace ZephyrGames::ZephyrKit {

namespace {
struct BannerSpaceProvider {
  std::function<std::optional<BannerSpace>()> get;
};
std::function<std::optional<BannerSpace>()>& Provider() { return engine::WorldLocal<BannerSpaceProvider>::Get().get; }
}  // namespace

void BannerSafeAreaHelper::SetBannerSpaceProvider(std::function<std::optional<BannerSpace>()> provider) {
  Provider() = std::move(provider);
}

engine::Rect BannerSafeAreaHelper::GetBannerAdjustedSafeArea() {
  engine::Rect area = engine::Screen::SafeArea();
  auto* init = ZephyrKit::Initialization();
  if (!init || !init->IsInitialized() || !ZephyrKit::Ads() || !Provider()) return area;
  const std::optional<BannerSpace> banner = Provider()();
  if (!banner) return area;
  // Limited to the area's height so that the result never becomes negative.
  const float h = std::clamp(banner->Height, 0.0f, area.height);
  // y grows upwards: in an area at y 0, height 2000, a 150 pixel bottom banner gives y 150, height
  // 1850, a top one y 0, height 1850.
  if (!banner->AtTop) area.y += h;
  area.height -= h;
  return area;
}

}  // namespace ZephyrGames::ZephyrKit
