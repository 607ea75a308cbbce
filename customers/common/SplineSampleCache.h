#pragma once
// SplineSampleCache: remembers a spline's samples by their normalised
// distance, so the queue places that stay put from frame to frame are read
// once instead of evaluated again for every customer every frame. An open
// spline's distances are clamped to 0..1 first, as the spline itself reads
// them, so every place past the end is one entry.
//
// A sample is a function of the knots, the shape, the closed flag, the poses
// of the spline's transform and of every transform above it, and t; the cache
// holds while none of them changed (each transform by its id and pose
// version, so a reparenting shows too) and drops everything otherwise. A
// spline nested deeper than kMaxDepth is read afresh every time.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/Instance.h"
#include "engine/Spline.h"

namespace Customers::Common {

class SplineSampleCache {
 public:
  static constexpr std::size_t kSlots = 256;
  static constexpr std::size_t kMaxDepth = 16;

  engine::SplineSample Evaluate(const engine::Spline& spline, float t);

 private:
  struct Slot {
    std::uint32_t key = 0;
    bool used = false;
    engine::SplineSample sample;
  };
  bool StillValid(const engine::Spline& spline) const;
  // False when the spline is nested too deep to be cached.
  bool Take(const engine::Spline& spline);

  engine::InstanceId splineId_{};
  std::vector<engine::SplineKnot> knots_;
  engine::SplineShape shape_ = engine::SplineShape::Smooth;
  bool closed_ = false;
  bool taken_ = false;
  std::size_t depth_ = 0;
  std::array<engine::InstanceId, kMaxDepth> chain_{};
  std::array<std::uint32_t, kMaxDepth> versions_{};
  std::array<Slot, kSlots> slots_{};
};

}  // namespace Customers::Common
