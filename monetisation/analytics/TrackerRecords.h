#pragma once
// The records of the level and game-end trackers.
//  - EventLevelTracker: the player's run reached level Level for the first time.
//  - EventGameEnd: the quest queue reached the game's end step (once per installation).

#include "core/analytics/AnalyticsRecord.h"

namespace Monetisation::Analytics {

class EventLevelTracker final : public Core::Analytics::AnalyticsRecord {
  BRIO_ANALYTICS_RECORD(EventLevelTracker)

 public:
  explicit EventLevelTracker(int level) : Level(level) {}

  int Level;
};

class EventGameEnd final : public Core::Analytics::AnalyticsRecord {
  BRIO_ANALYTICS_RECORD(EventGameEnd)

 public:
  EventGameEnd() = default;
};

}  // namespace Monetisation::Analytics
