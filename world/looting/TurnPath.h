#pragma once
// TurnPath: Rotations::SlerpUnclamped(a, b, t) for one pair of ends and many t,
// bit for bit: the hemisphere, the angle and its sine are worked out once, so
// that a flight's frame costs two sines rather than an arc cosine and three
// sines. The steps are those of that function, in its order: keep the two
// alike (a test holds them to the same bits).

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/EngineMath.h"
#include "engine/Math.h"

namespace World::Looting {

class TurnPath {
 public:
  TurnPath() = default;
  TurnPath(const engine::Quaternion& a, const engine::Quaternion& b) : from_(a), to_(b) {
    float c = glm::dot(a, b);
    if (c < 0.f) {
      to_ = -b;
      c = -c;
    }
    near_ = c > 0.9995f;
    if (near_) return;
    theta_ = std::acos(engine::Scalars::Clamp(c, -1.f, 1.f));
    sine_ = std::sin(theta_);
  }

  engine::Quaternion At(float t) const {
    if (near_) return engine::Rotations::NlerpUnclamped(from_, to_, t);
    const float wa = std::sin((1.f - t) * theta_) / sine_;
    const float wb = std::sin(t * theta_) / sine_;
    const engine::Quaternion r(from_.w * wa + to_.w * wb, from_.x * wa + to_.x * wb, from_.y * wa + to_.y * wb,
                               from_.z * wa + to_.z * wb);
    return glm::normalize(r);
  }

 private:
  engine::Quaternion from_{1.f, 0.f, 0.f, 0.f}, to_{1.f, 0.f, 0.f, 0.f};
  float theta_ = 0.f, sine_ = 1.f;
  bool near_ = true;
};

}  // namespace World::Looting
