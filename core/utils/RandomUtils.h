#pragma once
// Rolls over ranges given as 2D vectors, both ends included.

#include <climits>

#include "engine/Math.h"
#include "engine/Random.h"

namespace Core::Utils {

class RandomUtils {
 public:
  // Uniform float between x and y, both included.
  static float RandomFloat(const engine::Vector2& range) { return engine::Random::Range(range.x, range.y); }
  // Uniform integer from x to y, both included.
  static int RandomInt(const engine::Vector2Int& range) {
    // y + 1 would overflow at the top of the int range.
    return range.y == INT_MAX ? engine::Random::Range(range.x, range.y) : engine::Random::Range(range.x, range.y + 1);
  }
};

}  // namespace Core::Utils
