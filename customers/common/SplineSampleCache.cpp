#include "customers/common/SplineSampleCache.h"

#include <bit>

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
  // The same bits give the same sample, NaN included.
  const auto key = std::bit_cast<std::uint32_t>(t);
  Slot& slot = slots_[(key * 2654435761u) >> 24];
  if (!slot.used || slot.key != key) {
    slot.sample = spline.Evaluate(t);
    slot.key = key;
    slot.used = true;
  }
  return slot.sample;
}

}  // namespace Customers::Common
