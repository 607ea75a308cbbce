#pragma once
// The ad records the older event hub (Events) carries and the ad layer fills:
// the ad format, the older payloads AdInfo and VideoAdReward.

#include <string>
#include <string_view>

namespace Zephyr::Sdk::Ads {

enum class AdType { Undefined = 0, Video = 1, RewardedVideo = 2, Playable = 3, Interstitial = 4, OfferWall = 5, Banner = 6 };

// The enum's own name ("RewardedVideo"); the number for a value outside the list.
std::string_view AdTypeName(AdType type);

}  // namespace Zephyr::Sdk::Ads

namespace ZephyrGames::ZephyrKit {

using Zephyr::Sdk::Ads::AdType;

enum class AdPlacementType { HighValue = 0, Default = 1, User = 2 };

struct AdInfo {
  std::string PlacementId;
  ZephyrGames::ZephyrKit::AdType AdType = ZephyrGames::ZephyrKit::AdType::Undefined;
  ZephyrGames::ZephyrKit::AdPlacementType AdPlacementType = ZephyrGames::ZephyrKit::AdPlacementType::Default;
  friend bool operator==(const AdInfo&, const AdInfo&) = default;
};

struct VideoAdReward {
  std::string rewardName;
  int rewardAmount = 0;
  std::string placementName;
  friend bool operator==(const VideoAdReward&, const VideoAdReward&) = default;
};

}  // namespace ZephyrGames::ZephyrKit
