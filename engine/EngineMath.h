#pragma once
// Scalar, vector and rotation helpers, all in single precision.
//
// Euler angles are degrees applied in Z-X-Y order (roll about z first, then
// pitch about x, then yaw about y, all about the parent's axes), and read back
// from a quaternion normalised to [0, 360): setting -10 reads 350.

#include <cmath>

#include "engine/Math.h"

namespace engine {

namespace Scalars {
inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kDegToRad = kPi / 180.f;
inline constexpr float kRadToDeg = 180.f / kPi;

// lo is tested first, so lo > hi gives hi.
inline float Clamp(float v, float lo, float hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}
inline int Clamp(int v, int lo, int hi) {
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return v;
}
inline float Clamp01(float v) { return Clamp(v, 0.f, 1.f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// 0 when a == b.
float InverseLerp(float a, float b, float v);
float MoveTowards(float current, float target, float maxDelta);
// Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4).
float RoundHalfToEven(float v);
// Remainder with the sign of the dividend (as fmod); 0 for a zero divisor.
float FloatMod(float a, float b);
// a - floor(a / length) * length: always in [0, length); 0 for length <= 0.
float Repeat(float a, float length);
// The shortest signed difference between two angles in degrees, in (-180, 180].
float DeltaAngle(float from, float to);
}  // namespace Scalars

namespace Vectors {
// Below this length a vector has no direction.
inline constexpr float kNormalizeEpsilon = 1e-5f;

// Inline: splines, agents and turns call these in their inner loops.
inline float Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline float Length(const Vector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline float SqrLength(const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline float Distance(const Vector3& a, const Vector3& b) { return Length(a - b); }
inline float Distance(const Vector2& a, const Vector2& b) { return Length(a - b); }
inline float SqrDistance(const Vector3& a, const Vector3& b) { return SqrLength(a - b); }
// Zero when the length is <= 1e-5.
inline Vector3 Normalize(const Vector3& v) {
  const float len = Length(v);
  return len > kNormalizeEpsilon ? v / len : Vector3(0, 0, 0);
}
inline Vector2 Normalize(const Vector2& v) {
  const float len = Length(v);
  return len > kNormalizeEpsilon ? v / len : Vector2(0, 0);
}
Vector3 Lerp(const Vector3& a, const Vector3& b, float t);  // t clamped to [0, 1]
Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t);
Vector2 Lerp(const Vector2& a, const Vector2& b, float t);
Vector2 LerpUnclamped(const Vector2& a, const Vector2& b, float t);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta);
Vector2 MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta);
// The direction turns from a's towards b's and the length goes linearly from
// |a| to |b|. A zero end falls back to the linear blend.
Vector3 Slerp(const Vector3& a, const Vector3& b, float t);  // t clamped
Vector3 SlerpUnclamped(const Vector3& a, const Vector3& b, float t);
// SlerpUnclamped(a, b, t) for one pair of ends and many t: the lengths, the
// directions, the angle and the axis are worked out once. At(t) is
// SlerpUnclamped(a, b, t) bit for bit (that function is built on it).
class SlerpPath {
 public:
  SlerpPath() = default;
  SlerpPath(const Vector3& a, const Vector3& b);
  Vector3 At(float t) const {
    if (kind_ == Kind::Linear) return from_ + (to_ - from_) * t;
    const float length = fromLength_ + (toLength_ - fromLength_) * t;
    if (kind_ == Kind::Near) return Normalize(from_ + (to_ - from_) * t) * length;
    const Quaternion turn = glm::angleAxis(theta_ * t, axis_);
    return (turn * from_) * length;
  }

 private:
  enum class Kind : unsigned char { Linear, Near, Turn };
  Vector3 from_{0, 0, 0}, to_{0, 0, 0};  // the ends (Linear) or their directions
  Vector3 axis_{0, 0, 0};
  float fromLength_ = 0.f, toLength_ = 0.f, theta_ = 0.f;
  Kind kind_ = Kind::Linear;
};
// Angle in degrees between two directions; 0 when either is zero.
float Angle(const Vector3& a, const Vector3& b);
Vector3 ClampLength(const Vector3& v, float maxLength);
Vector2 ClampLength(const Vector2& v, float maxLength);
Vector3 ProjectOnPlane(const Vector3& v, const Vector3& planeNormal);
// The x-z part (y = 0).
inline Vector3 Flat(const Vector3& v) { return {v.x, 0.f, v.z}; }
}  // namespace Vectors

namespace Rotations {
// Always inlined: a coin's flight makes one every frame, and a call returns the
// quaternion split over two registers, which the caller joins through memory
// at the cost of a stalled load.
[[gnu::always_inline]] inline Quaternion FromEuler(const Vector3& d) {
  const Quaternion qx = glm::angleAxis(d.x * Scalars::kDegToRad, Vector3(1, 0, 0));
  const Quaternion qy = glm::angleAxis(d.y * Scalars::kDegToRad, Vector3(0, 1, 0));
  const Quaternion qz = glm::angleAxis(d.z * Scalars::kDegToRad, Vector3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}
inline Quaternion FromEuler(float x, float y, float z) { return FromEuler(Vector3(x, y, z)); }
// Each angle in [0, 360); values within 1e-4 of a full turn read as 0.
Vector3 ToEuler(const Quaternion& q);
Quaternion AngleAxis(float degrees, const Vector3& axis);
// The rotation whose forward (+z) is `forward` and whose up is as close to
// `up` as possible. A zero forward gives the identity; a forward along up picks
// another up rather than failing.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vectors::Up);
// The rotation that turns direction `from` onto direction `to`.
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
// Normalised linear blend along the shorter arc.
Quaternion Nlerp(const Quaternion& a, const Quaternion& b, float t);  // t clamped
Quaternion NlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
// Spherical blend along the shorter arc.
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);  // t clamped
Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
// SlerpUnclamped(a, b, t) for one pair of ends and many t: the hemisphere, the
// angle and its sine are worked out once. At(t) is SlerpUnclamped(a, b, t) bit
// for bit (that function is built on it).
class SlerpPath {
 public:
  SlerpPath() = default;
  SlerpPath(const Quaternion& a, const Quaternion& b);
  Quaternion At(float t) const {
    if (near_) return NlerpUnclamped(from_, to_, t);
    const float wa = std::sin((1.f - t) * theta_) / sine_;
    const float wb = std::sin(t * theta_) / sine_;
    const Quaternion r(from_.w * wa + to_.w * wb, from_.x * wa + to_.x * wb, from_.y * wa + to_.y * wb,
                       from_.z * wa + to_.z * wb);
    return glm::normalize(r);
  }

 private:
  Quaternion from_{1.f, 0.f, 0.f, 0.f}, to_{1.f, 0.f, 0.f, 0.f};  // to_: on from_'s hemisphere
  float theta_ = 0.f, sine_ = 1.f;
  bool near_ = true;  // ends this close blend linearly
};
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
// Angle in degrees between two rotations, in [0, 180].
float Angle(const Quaternion& a, const Quaternion& b);
Quaternion Inverse(const Quaternion& q);
Quaternion Normalize(const Quaternion& q);
}  // namespace Rotations

}  // namespace engine
