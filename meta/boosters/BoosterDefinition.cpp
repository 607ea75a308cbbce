/*
 * Keeps a run as an end moment on the game clock, which Active compares with the present time, so
 * nothing has to count down. AddSeconds moves that moment, while a purchased infinite node
 * overrides it.
 */
#include "meta/boosters/BoosterDefinition.h"

#include <algorithm>

#include "engine/Time.h"

namespace Modules::Boosters::Core {

bool BoosterDefinition::IsInfinite() const {
  const auto* node = infinitePurchased.TryGet();
  return node != nullptr && node->Progress.Value() > 0;
}

bool BoosterDefinition::Active() const { return IsInfinite() || endTime_ > engine::Time::GameTime(); }

int BoosterDefinition::LaunchAmount() const {
  const auto* node = launchCounter.TryGet();
  return node != nullptr ? node->Progress.Value() : 0;
}

void BoosterDefinition::AddSeconds(float seconds) {
  if (IsInfinite()) {
    totalSeconds_ = kForever;
    endTime_ = kForever;
    return;
  }
  // Upgrade itself ignores a locked node.
  if (auto* counter = launchCounter.TryGet()) counter->Upgrade(false);
  // At time 100, adding 60 seconds to a run ending at 130 gives 190; if it ended at 80, the new
  // end is 160.
  const float oldEnd = endTime_;
  totalSeconds_ = seconds;
  // A float sum, saturated: a second never-ending launch would otherwise
  // overflow to infinity.
  endTime_ = std::min(std::max(oldEnd, engine::Time::GameTime()) + seconds, kForever);
}

void BoosterDefinition::OnAssetLoad() {
  if (IsInfinite()) {
    totalSeconds_ = kForever;
    endTime_ = kForever;
  } else {
    // Active needs an end strictly after now, so this starts inactive.
    endTime_ = engine::Time::GameTime();
  }
}

}  // namespace Modules::Boosters::Core
