#pragma once
// The world's clocks, advanced once per frame (and by AdvanceReal / PauseFor).

#include <cstdint>

#include "engine/Task.h"

namespace engine {

struct WorldClock {
  double real = 0;
  double unscaledSinceStart = 0;
  double game = 0;
  double unscaledDelta = 0;
  double scaledDelta = 0;
  double timeScale = 1;
  double maxDelta = 1.0 / 3.0;
  std::int64_t frame = 0;
  double wallUtcAtZero = 0;  // wall clock = wallUtcAtZero + real
  std::int64_t localOffset = 0;

  double Now(TimeKind kind) const {
    switch (kind) {
      case TimeKind::Scaled: return game;
      case TimeKind::Unscaled: return unscaledSinceStart;
      case TimeKind::Real: return real;
    }
    return real;
  }
};

// Due times compare with this slack, so that sums of frame deltas reach them.
inline constexpr double kClockEpsilon = 1e-9;

}  // namespace engine
