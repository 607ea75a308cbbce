#pragma once
// Clocks of the current world. All virtual: nothing here reads the system clock.
//  - real time: advanced by every frame's dt and by World::AdvanceReal; never scaled.
//  - unscaled delta: the frame's dt, uncapped.
//  - scaled delta: min(dt, MaxDeltaTime) * TimeScale; game time sums it.
// Clocks are doubles inside; the float accessors exist because the game's
// values are floats.

#include <cstdint>

#include "engine/Clock.h"

namespace engine {

namespace detail {
// The current world's clocks (none between worlds); read inline by the getters
// below, which run many times a frame.
extern const WorldClock* g_worldClock;
}  // namespace detail

class Time {
 public:
  static float DeltaTime() { return C() ? static_cast<float>(C()->scaledDelta) : 0.f; }
  static float UnscaledDeltaTime() { return C() ? static_cast<float>(C()->unscaledDelta) : 0.f; }
  static float RealtimeSinceStartup() { return static_cast<float>(RealtimeSinceStartupAsDouble()); }
  static double RealtimeSinceStartupAsDouble() { return C() ? C()->real : 0.0; }
  static float GameTime() { return static_cast<float>(GameTimeAsDouble()); }  // scaled time since start-up
  static double GameTimeAsDouble() { return C() ? C()->game : 0.0; }
  // Unscaled time since start-up (pauses included).
  static float UnscaledTime() { return static_cast<float>(UnscaledTimeAsDouble()); }
  static double UnscaledTimeAsDouble() { return C() ? C()->unscaledSinceStart : 0.0; }
  static float TimeScale() { return C() ? static_cast<float>(C()->timeScale) : 1.f; }
  // Takes effect from the next frame's delta; a negative scale is an error.
  static void SetTimeScale(float scale);
  static float MaxDeltaTime() { return C() ? static_cast<float>(C()->maxDelta) : 1.f / 3.f; }
  static void SetMaxDeltaTime(float seconds);  // infinity switches the cap off
  static std::int64_t FrameCount() { return C() ? C()->frame : 0; }  // 0 before the first frame
  static std::int64_t FrameCountSafe();  // 0 when no world exists

 private:
  static const WorldClock* C() { return detail::g_worldClock; }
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
