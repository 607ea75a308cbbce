#include "sdk/core/facades/BannerSafeAreaHelper.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/World.h"
#include "sdk/core/facades/ZephyrKit.h"

namespace ZephyrGames::ZephyrKit {

namespace {
std::function<std::optional<BannerSpace>()>& Provider() {
  static auto* p = new std::function<std::optional<BannerSpace>()>();
  return *p;
}
const bool registered = [] {
  engine::World::AddResetHook([] { Provider() = nullptr; });
  return true;
}();
}  // namespace

void BannerSafeAreaHelper::SetBannerSpaceProvider(std::function<std::optional<BannerSpace>()> provider) {
  (void)registered;
  Provider() = std::move(provider);
}

engine::Rect BannerSafeAreaHelper::GetBannerAdjustedSafeArea() {
  engine::Rect area = engine::Screen::SafeArea();
  auto* init = ZephyrKit::Initialization();
  if (!init || !init->IsInitialized() || !ZephyrKit::Ads() || !Provider()) return area;
  const std::optional<BannerSpace> banner = Provider()();
  if (!banner) return area;
  const float h = std::clamp(banner->Height, 0.0f, area.height);
  if (!banner->AtTop) area.y += h;
  area.height -= h;
  return area;
}

}  // namespace ZephyrGames::ZephyrKit
