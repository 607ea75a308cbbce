#include "customers/common/SplineSampleCache.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "engine/Object.h"
#include "engine/Transform.h"

namespace Customers::Common {

bool SplineSampleCache::StillValid(const engine::Spline& spline) const {
  if (!taken_ || spline.Id() != splineId_ || spline.Shape() != shape_ || spline.Closed() != closed_) return false;
  std::size_t i = 0;
  for (const engine::Transform* t = &spline.Owner().Tf(); t != nullptr; t = t->Parent(), ++i) {
    if (i >= depth_ || t->Id() != chain_[i] || t->Version() != versions_[i]) return false;
  }
  return i == depth_ && spline.Knots() == knots_;
}

bool SplineSampleCache::Take(const engine::Spline& spline) {
  for (Slot& s : slots_) s.used = false;
  taken_ = false;
  std::size_t i = 0;
  for (const engine::Transform* t = &spline.Owner().Tf(); t != nullptr; t = t->Parent(), ++i) {
    if (i >= kMaxDepth) return false;
    chain_[i] = t->Id();
    versions_[i] = t->Version();
  }
  depth_ = i;
  splineId_ = spline.Id();
  shape_ = spline.Shape();
  closed_ = spline.Closed();
  knots_ = spline.Knots();
  taken_ = true;
  return true;
}

engine::SplineSample SplineSampleCache::Evaluate(const engine::Spline& spline, float t) {
  if (!StillValid(spline) && !Take(spline)) return spline.Evaluate(t);
  // An open spline reads every distance outside 0..1 at its nearest end (and
  // a non-finite one at its start), so those share one place.
  if (!closed_) t = std::isfinite(t) ? std::clamp(t, 0.f, 1.f) : 0.f;
  // The same bits give the same sample. Two ways per set, the newer first,
  // so two places that share a set do not push each other out every frame.
  const auto key = std::bit_cast<std::uint32_t>(t);
  const std::size_t set = static_cast<std::size_t>((key * 2654435761u) >> 25) * 2;
  Slot& first = slots_[set];
  if (first.used && first.key == key) return first.sample;
  Slot& second = slots_[set + 1];
  if (second.used && second.key == key) {
    std::swap(first, second);
    return first.sample;
  }
  second = first;
  first.sample = spline.Evaluate(t);
  first.key = key;
  first.used = true;
  return first.sample;
}

}  // namespace Customers::Common
