#pragma once
// Attribution milestones: five counts (days since install, rewarded and
// interstitial views, the longest run in minutes, the completed level) kept in
// the preference store; a count reaching one of its kind's values sends that
// milestone's attribution event once. Counts are loaded on first use in a world
// and written through on every change. Main thread only.

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZephyrGames::ZephyrKit {

class AttributionEventCounter {
 public:
  static constexpr std::string_view DATA_STORAGE_KEY = "com.zephyrgames.zephyrkit.attribution_event_counter_data";
  static constexpr std::string_view DATA_STORAGE_SEPARATOR = "|";
  static constexpr std::string_view INSTALL_DATE_STORAGE_KEY =
      "com.zephyrgames.zephyrkit.attribution_event_counter_install_date";

  struct EventType {
    int Index;  // position in storage
    bool CanBeIncremented;
    std::string_view AnalyticsEventName;
    std::string_view FormatString;
    std::vector<int> PossibleValues;
  };
  static const EventType Retention;
  static const EventType RvWatched;
  static const EventType IsWatched;
  static const EventType SessionTime;
  static const EventType LevelAchieved;
  // Table order, which is also the storage order.
  static const std::array<const EventType*, 5>& AllEventTypes();

  // Throws std::invalid_argument "Event type cannot be incremented." for Retention and SessionTime.
  static void IncrementValue(const EventType& kind);
  // Only a larger value counts: every milestone passed on the way is sent, in ascending order.
  static void SetValue(const EventType& kind, int value);
  // Once per run: starts the minute timer of the run, then computes the retention.
  static void Initialize();
  // The current count (CountPerEvent).
  static int GetValue(const EventType& kind);

  // Today's local date; tests set their own (kept until the world ends).
  using DateSource = std::function<std::chrono::sys_days()>;
  static void SetDateSource(DateSource source);

  // "yyyy-MM-dd"; none for anything else, an impossible date included.
  static std::optional<std::chrono::sys_days> ParseDate(std::string_view text);
  static std::string FormatDate(std::chrono::sys_days day);
  // Stored count text: white space around and a sign allowed; anything else is 0.
  static int ParseCount(std::string_view text);
};

class AttributionEvents {
 public:
  static void TrackRewardedWatched();
  static void TrackInterstitialWatched();
  static void TrackLevelCompleted(int levelId);
};

}  // namespace ZephyrGames::ZephyrKit
