/*
 * Setters write the clock of the current World, while the wall-clock getters read it through a
 * global pointer and return zero when none is set. Wall time is kept as its value at real time
 * zero, so it advances with real time.
 */
#include "engine/Time.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/Errors.h"
#include "engine/World.h"

namespace engine {
const WorldClock* detail::g_worldClock = nullptr;

namespace {
const World::Clock* C() { return detail::g_worldClock; }
}  // namespace

void Time::SetTimeScale(float scale) {
  // Negating the comparison rejects NaN along with negative values; zero is accepted.
  if (!(scale >= 0.f)) throw ArgumentOutOfRangeError("scale");
  World::Get().GetClock().timeScale = scale;
}

void Time::SetMaxDeltaTime(float seconds) {
  if (!(seconds > 0.f)) throw ArgumentOutOfRangeError("seconds");
  World::Get().GetClock().maxDelta = std::isinf(seconds) ? std::numeric_limits<double>::infinity() : seconds;
}

// Console entries are also written from worker threads (the SDK's log workers),
// where reading the main thread's frame counter would race: they carry -1.
std::int64_t Time::FrameCountSafe() { return IsMainThread() ? FrameCount() : -1; }

double WallClock::UtcNowSeconds() { return C() ? C()->wallUtcAtZero + C()->real : 0.0; }
double WallClock::LocalNowSeconds() { return UtcNowSeconds() + static_cast<double>(LocalOffsetSeconds()); }
// floor keeps instants before 1970 in order: -0.5 gives -1, where the cast alone would give 0.
std::int64_t WallClock::LocalNowEpochSeconds() { return static_cast<std::int64_t>(std::floor(LocalNowSeconds())); }

void WallClock::SetUtcNow(double secondsSinceEpoch) {
  auto& c = World::Get().GetClock();
  // Setting 1000 when real is 40 stores 960, so ten real seconds later the clock reads 1010.
  c.wallUtcAtZero = secondsSinceEpoch - c.real;
}

void WallClock::SetLocalOffsetSeconds(std::int64_t offset) { World::Get().GetClock().localOffset = offset; }
std::int64_t WallClock::LocalOffsetSeconds() { return C() ? C()->localOffset : 0; }

}  // namespace engine
