#pragma once
// A seated customer eases onto its seat's pose: a tenth of a second's worth a
// frame, capped at the whole way, so a long (prewarm) frame lands it instead
// of flinging it past the seat.

#include <algorithm>

#include "engine/EngineMath.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace Customers::Common {

inline void EaseOntoSeat(engine::Transform& tf, const engine::Transform& anchor) {
  const float share = std::min(1.f, 10.f * engine::Time::DeltaTime());
  tf.SetRotation(engine::Rotations::Slerp(tf.Rotation(), anchor.Rotation(), share));
  tf.SetPosition(tf.Position() + (anchor.Position() - tf.Position()) * share);
}

}  // namespace Customers::Common
