/*
 * Steps a transform from its current pose towards a target by a clamped fraction. Each call starts
 * from wherever the transform is now, so repeated calls slow down near the target: 0.5 applied
 * twice covers three quarters of the way.
 */
#include "core/utils/TransformExtensions.h"

#include <algorithm>
#include <cmath>

namespace Core::Utils {

namespace {
// NaN is caught first because std::clamp would hand it back and spoil the pose.
float Clamp01(float t) { return std::isnan(t) ? 0.f : std::clamp(t, 0.f, 1.f); }
engine::Vector3 Lerp(const engine::Vector3& a, const engine::Vector3& b, float t) {
  return {std::lerp(a.x, b.x, t), std::lerp(a.y, b.y, t), std::lerp(a.z, b.z, t)};
}
}  // namespace

void TransformExtensions::LerpPosition(engine::Transform& tf, const engine::Vector3& end, float moment) {
  tf.SetPosition(Lerp(tf.Position(), end, Clamp01(moment)));
}

void TransformExtensions::LerpLocalPosition(engine::Transform& tf, const engine::Vector3& end, float moment) {
  tf.SetLocalPosition(Lerp(tf.LocalPosition(), end, Clamp01(moment)));
}

void TransformExtensions::LerpRotation(engine::Transform& tf, const engine::Quaternion& end, float moment) {
  tf.SetRotation(Nlerp(tf.Rotation(), end, Clamp01(moment)));
}

void TransformExtensions::LerpLocalRotation(engine::Transform& tf, const engine::Quaternion& end, float moment) {
  tf.SetLocalRotation(Nlerp(tf.LocalRotation(), end, Clamp01(moment)));
}

engine::Quaternion TransformExtensions::Nlerp(const engine::Quaternion& a, const engine::Quaternion& b, float t) {
  // A quaternion and its negative are the same rotation; matching signs picks the shorter way.
  const float sign = glm::dot(a, b) < 0.f ? -1.f : 1.f;
  engine::Quaternion q(a.w + (sign * b.w - a.w) * t, a.x + (sign * b.x - a.x) * t, a.y + (sign * b.y - a.y) * t,
                       a.z + (sign * b.z - a.z) * t);
  const float len = glm::length(q);
  // Zero quaternions would divide to NaN; unit ones cannot cancel once the signs match.
  return len > 0.f ? q / len : engine::IdentityRotation();
}

}  // namespace Core::Utils
