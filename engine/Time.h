#pragma once
// Clocks of the current world. All virtual: nothing here reads the system clock.
//  - real time: advanced by every frame's dt and by World::AdvanceReal; never scaled.
//  - unscaled delta: the frame's dt, uncapped.
//  - scaled delta: min(dt, MaxDeltaTime) * TimeScale; game time sums it.
// Clocks are doubles inside; the float accessors exist because the game's
// values are floats.

#include <cstdint>

namespace engine {

class Time {
 public:
  static float DeltaTime();
  static float UnscaledDeltaTime();
  static float RealtimeSinceStartup();
  static double RealtimeSinceStartupAsDouble();
  static float GameTime();  // scaled time since start-up
  static double GameTimeAsDouble();
  static float UnscaledTime();  // unscaled time since start-up (pauses included)
  static double UnscaledTimeAsDouble();
  static float TimeScale();
  // Takes effect from the next frame's delta; a negative scale is an error.
  static void SetTimeScale(float scale);
  static float MaxDeltaTime();
  static void SetMaxDeltaTime(float seconds);  // infinity switches the cap off
  static std::int64_t FrameCount();            // 0 before the first frame
  static std::int64_t FrameCountSafe();        // 0 when no world exists
};

// The phone's wall clock: a UTC instant that follows real time, plus the local
// zone's offset. Tests set it and jump it either way.
class WallClock {
 public:
  static double UtcNowSeconds();    // seconds since 1970-01-01 UTC, with fraction
  static double LocalNowSeconds();  // UTC + local offset, read as if it were UTC
  static std::int64_t LocalNowEpochSeconds();
  static void SetUtcNow(double secondsSinceEpoch);
  static void SetLocalOffsetSeconds(std::int64_t offset);
  static std::int64_t LocalOffsetSeconds();
};

}  // namespace engine
