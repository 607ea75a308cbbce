#pragma once
// Picks among components by position.

#include <iterator>

#include "core/utils/Helper.h"
#include "engine/Math.h"

namespace Core::Utils {

class ComponentUtils {
 public:
  // The nearest by full 3D distance; on a tie the first met; none when empty.
  template <class Range>
  static auto GetClosest(const Range& components, const engine::Vector3& position) {
    using P = decltype(detail::Deref(*std::begin(components)));
    P best = nullptr;
    float bestSqr = 0;
    for (const auto& item : components) {
      auto* c = detail::Deref(item);
      if (c == nullptr) continue;
      const engine::Vector3 d = detail::PositionOf(*c) - position;
      const float sqr = glm::dot(d, d);
      if (best == nullptr || sqr < bestSqr) {
        best = c;
        bestSqr = sqr;
      }
    }
    return best;
  }
};

}  // namespace Core::Utils
