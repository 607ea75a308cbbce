#pragma once
// Range tests whose bounds may come in either order.

#include "engine/Math.h"

namespace Core::Utils {

class MathUtil {
 public:
  template <class V, class B>
  static bool InRange(V value, B a, B b) {
    const B lo = a < b ? a : b;
    const B hi = a < b ? b : a;
    return value >= lo && value <= hi;
  }
  static bool InRange(float value, const engine::Vector2& range) { return InRange(value, range.x, range.y); }
  static bool InRange(int value, const engine::Vector2Int& range) { return InRange(value, range.x, range.y); }
};

}  // namespace Core::Utils
