/*
 * Supplies the random picks and clock conversions that need no template. Points are drawn from the
 * engine's random source, while Rnd hands out a separate generator, built on first use and shared
 * by its callers. Both timestamp methods pass through Saturate.
 */
#include "core/utils/Helper.h"

#include <cmath>
#include <limits>

#include "engine/Console.h"
#include "engine/Time.h"

namespace Core::Utils {

engine::SystemRandom& Helper::Rnd() {
  static engine::SystemRandom rnd;
  return rnd;
}

engine::Vector3 Helper::Spread(float /*radius*/) {
  const engine::Vector3 p = engine::Random::OnUnitSphere();
  return {p.x, 0.f, p.z};
}

engine::Vector3 Helper::RandomPointInCollider(const engine::Collider& collider) {
  const engine::Bounds bounds = collider.Bounds();
  for (int i = 0; i < kMaxColliderPicks; ++i) {
    const engine::Vector3 pick = RandomPointInBounds(bounds);
    // Some tolerance is needed because the closest point may differ from the pick by float
    // rounding.
    if (glm::distance(collider.ClosestPoint(pick), pick) <= 1e-5f) return pick;
  }
  engine::Console::LogWarning("RandomPointInCollider: no point inside " + collider.DebugName() +
                                  " at y = 0; using the centre of its bounds.",
                              &collider);
  return {bounds.center.x, 0.f, bounds.center.z};
}

namespace {
std::int32_t Saturate(double seconds) {
  const double t = std::trunc(seconds);
  // Written as a negation so that NaN also ends here and never reaches the cast, which would be
  // undefined for it.
  if (!(t > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (t >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(t);
}
}  // namespace

std::int32_t Helper::ComputeIntegerTimestamp() { return Saturate(engine::WallClock::LocalNowSeconds()); }

std::int32_t Helper::ToIntegerTimestamp(const DateTime& dateTime) { return Saturate(dateTime.SecondsSinceEpoch()); }

}  // namespace Core::Utils
