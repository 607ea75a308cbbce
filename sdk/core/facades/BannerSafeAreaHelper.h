#pragma once
// The screen's safe area less the space of the shown banner (once the SDK is
// initialised and the ad layer exists). The ad layer tells where its banner is.

#include <functional>
#include <optional>

#include "engine/Math.h"

namespace ZephyrGames::ZephyrKit {

struct BannerSpace {
  bool AtTop = false;
  float Height = 0;  // pixels
};

class BannerSafeAreaHelper {
 public:
  static engine::Rect GetBannerAdjustedSafeArea();
  // Set by the ad layer; none while no banner is shown.
  static void SetBannerSpaceProvider(std::function<std::optional<BannerSpace>()> provider);
};

}  // namespace ZephyrGames::ZephyrKit
