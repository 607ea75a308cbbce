#pragma once
// The SDK core's analytics database (what of it the ad reporting uses: the
// watched-ad history) and its gameplay clock. The database lives in the
// preference store under one key; Save writes it there and the world's autosave
// takes it to disk, so a save never blocks a frame. Main thread only.

#include <string_view>

namespace ZephyrGames::ZephyrKit {

struct AdsHistory {
  int InterstitialAdsWatched = 0;
  int RewardedAdsWatched = 0;
};

class AnalyticsDatabase {
 public:
  static constexpr std::string_view kStorageKey = "com.zephyrgames.zephyrkit.analytics_database";

  // Reads the stored database; a missing or unreadable entry gives an empty one (logged when unreadable).
  AnalyticsDatabase();
  void Save();

  ZephyrGames::ZephyrKit::AdsHistory AdsHistory;
  int& InterstitialAdsWatched() { return AdsHistory.InterstitialAdsWatched; }
  int& RewardedAdsWatched() { return AdsHistory.RewardedAdsWatched; }
};

class IGameplayClock {
 public:
  virtual ~IGameplayClock() = default;
  // Whole seconds played so far.
  virtual long long GetTotalGameplaySeconds() const = 0;
};

// The analytics facade's clock.
class GameplayClock final : public IGameplayClock {
 public:
  long long GetTotalGameplaySeconds() const override;
};

}  // namespace ZephyrGames::ZephyrKit
