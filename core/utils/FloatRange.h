#pragma once
// Authored float range with a roll that includes both ends.

#include "engine/Random.h"

namespace Core::Utils {

struct FloatRange {
  float min = 0;
  float max = 0;

  FloatRange() = default;
  FloatRange(float a, float b) : min(a < b ? a : b), max(a < b ? b : a) {}

  float Roll() const { return engine::Random::Range(min, max); }

  friend bool operator==(const FloatRange&, const FloatRange&) = default;
};

}  // namespace Core::Utils
