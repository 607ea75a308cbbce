#pragma once
// Authored integer range with a roll that never returns `max`.

#include "engine/Random.h"

namespace Core::Utils {

struct IntRange {
  int min = 0;
  int max = 0;

  IntRange() = default;
  // The smaller bound becomes `min`; authored values are taken as they are.
  IntRange(int a, int b) : min(a < b ? a : b), max(a < b ? b : a) {}

  // Uniform in [min, max); min == max returns min.
  int Roll() const { return engine::Random::Range(min, max); }

  friend bool operator==(const IntRange&, const IntRange&) = default;
};

}  // namespace Core::Utils
