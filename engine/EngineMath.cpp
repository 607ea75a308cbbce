/*
 * Implements the scalar, vector and quaternion helpers, giving inputs without a direction or a
 * usable divisor a fixed result in place of NaN. Cosines are clamped before acos, since rounding
 * can push them just past 1. Each spherical blend goes through a SlerpPath: the constructor picks
 * a case and stores what that case needs, and At(t) reads it back. The clamped blends limit t to
 * [0, 1] and otherwise use the same formula as the unclamped ones.
 */
#include "engine/EngineMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

// --- scalars -------------------------------------------------------------------

float Scalars::InverseLerp(float a, float b, float v) {
  if (a == b) return 0.f;
  // A reversed range works too: a = 10, b = 0, v = 2.5 gives -7.5 / -10 = 0.75.
  return Clamp01((v - a) / (b - a));
}

float Scalars::MoveTowards(float current, float target, float maxDelta) {
  // Returning the target itself prevents overshoot and rounding residue. A negative maxDelta moves
  // away from the target: 0 towards 5 by -1 gives -1.
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float Scalars::RoundHalfToEven(float v) {
  // nearbyint follows the current rounding mode, which is to-nearest-even unless
  // someone changed it; compute it explicitly instead of trusting that.
  const float f = std::floor(v);
  const float diff = v - f;
  if (diff < 0.5f) return f;
  if (diff > 0.5f) return f + 1.f;
  // Exactly halfway, the even one of f and f + 1 wins. For -2.5 the floor is -3, which is odd, so
  // the result is -2.
  return std::fmod(f, 2.f) == 0.f ? f : f + 1.f;
}

float Scalars::FloatMod(float a, float b) {
  if (b == 0.f) return 0.f;
  return std::fmod(a, b);
}

float Scalars::Repeat(float a, float length) {
  // Phrased as a negation so that a NaN length also returns 0.
  if (!(length > 0.f)) return 0.f;
  // floor rounds downwards, so negatives wrap up: -30 with length 360 gives 330. A tiny negative
  // can round to exactly 360, which the next line turns into 0.
  float r = a - std::floor(a / length) * length;
  if (r >= length || r < 0.f) r = 0.f;  // rounding at the edge
  return r;
}

float Scalars::DeltaAngle(float from, float to) {
  // From 10 to 350 the wrapped difference is 340, which becomes -20; exactly 180 stays positive.
  float d = Repeat(to - from, 360.f);
  if (d > 180.f) d -= 360.f;
  return d;
}

// --- vectors -------------------------------------------------------------------


Vector3 Vectors::Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * Scalars::Clamp01(t); }
Vector3 Vectors::LerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
Vector2 Vectors::Lerp(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * Scalars::Clamp01(t); }
Vector2 Vectors::LerpUnclamped(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * t; }

Vector3 Vectors::MoveTowards(const Vector3& current, const Vector3& target, float maxDistanceDelta) {
  const Vector3 d = target - current;
  const float len = Length(d);
  // The zero test matters when maxDistanceDelta is negative: the first test then fails even for
  // equal points, and the division below would be 0 / 0.
  if (len <= maxDistanceDelta || len == 0.f) return target;
  return current + d / len * maxDistanceDelta;
}
Vector2 Vectors::MoveTowards(const Vector2& current, const Vector2& target, float maxDistanceDelta) {
  const Vector2 d = target - current;
  const float len = Length(d);
  if (len <= maxDistanceDelta || len == 0.f) return target;
  return current + d / len * maxDistanceDelta;
}

Vectors::SlerpPath::SlerpPath(const Vector3& a, const Vector3& b) {
  fromLength_ = Length(a);
  toLength_ = Length(b);
  // Keeps the raw ends, not directions, because At blends them directly in the Linear case.
  if (fromLength_ <= kNormalizeEpsilon || toLength_ <= kNormalizeEpsilon) {
    from_ = a;
    to_ = b;
    kind_ = Kind::Linear;
    return;
  }
  from_ = a / fromLength_;
  to_ = b / toLength_;
  const float cosTheta = Scalars::Clamp(glm::dot(from_, to_), -1.f, 1.f);
  // Below roughly 0.001 radians the cross product is too short for a dependable axis. At blends
  // the directions and renormalises instead, so theta_ and axis_ stay unset.
  if (cosTheta > 0.9999995f) {
    kind_ = Kind::Near;
    return;
  }
  kind_ = Kind::Turn;
  theta_ = std::acos(cosTheta);
  Vector3 axis = glm::cross(from_, to_);
  if (Length(axis) <= kNormalizeEpsilon) {
    // Opposite directions: any perpendicular axis turns one into the other.
    axis = glm::cross(from_, std::fabs(from_.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0));
  }
  // angleAxis in At expects a unit axis. For (1, 0, 0) to (-1, 0, 0) the fallback gives (0, 0, 1),
  // with theta_ at pi.
  axis_ = Normalize(axis);
}

Vector3 Vectors::SlerpUnclamped(const Vector3& a, const Vector3& b, float t) { return SlerpPath(a, b).At(t); }

Vector3 Vectors::Slerp(const Vector3& a, const Vector3& b, float t) { return SlerpUnclamped(a, b, Scalars::Clamp01(t)); }

float Vectors::Angle(const Vector3& a, const Vector3& b) {
  const float la = Length(a), lb = Length(b);
  if (la <= kNormalizeEpsilon || lb <= kNormalizeEpsilon) return 0.f;
  return std::acos(Scalars::Clamp(glm::dot(a, b) / (la * lb), -1.f, 1.f)) * Scalars::kRadToDeg;
}

Vector3 Vectors::ClampLength(const Vector3& v, float maxLength) {
  const float len = Length(v);
  // The len > 0 test keeps a zero vector from being divided by zero when maxLength is negative.
  return len > maxLength && len > 0.f ? v / len * maxLength : v;
}
Vector2 Vectors::ClampLength(const Vector2& v, float maxLength) {
  const float len = Length(v);
  return len > maxLength && len > 0.f ? v / len * maxLength : v;
}

Vector3 Vectors::ProjectOnPlane(const Vector3& v, const Vector3& planeNormal) {
  const float sq = SqrLength(planeNormal);
  if (sq < 1e-12f) return v;
  // Dividing by the squared length means the normal need not be a unit vector: (1, 2, 3) on the
  // plane of (0, 5, 0) loses 5 * 10 / 25 = 2 from y, giving (1, 0, 3).
  return v - planeNormal * (glm::dot(v, planeNormal) / sq);
}

// --- rotations -------------------------------------------------------------------

namespace {
float NormalizeDegrees(float a) {
  // fmod keeps the sign, so -370 becomes -10 and then 350. The snap to 0 comes last because a tiny
  // negative lands at about 360 after the addition.
  a = std::fmod(a, 360.f);
  if (a < 0.f) a += 360.f;
  if (a >= 360.f - 1e-4f || a < 1e-4f) a = 0.f;
  return a;
}
}  // namespace

Vector3 Rotations::ToEuler(const Quaternion& q) {
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[col][row]; R = Ry * Rx * Rz, so R(1,2) = -sin(x).
  const float r12 = m[2][1];
  const float sx = Scalars::Clamp(-r12, -1.f, 1.f);
  float x, y, z;
  // Near a pitch of 90 degrees the terms used for yaw and roll both shrink towards 0, and atan2
  // would return noise.
  if (std::fabs(sx) < 0.99999f) {
    x = std::asin(sx);
    y = std::atan2(m[2][0], m[2][2]);  // R(0,2), R(2,2)
    z = std::atan2(m[0][1], m[1][1]);  // R(1,0), R(1,1)
  } else {
    // Looking straight up or down: yaw and roll share an axis; put it all in yaw.
    x = sx > 0 ? Scalars::kPi / 2 : -Scalars::kPi / 2;
    z = 0.f;
    // At pitch +90 these terms hold the sine and cosine of yaw minus roll, at -90 those of yaw
    // plus roll with the sine negated. Yaw 50 and roll 20 at pitch +90 therefore read back as yaw
    // 30, roll 0.
    y = sx > 0 ? std::atan2(m[1][0], m[0][0]) : std::atan2(-m[1][0], m[0][0]);  // R(0,1), R(0,0)
  }
  return {NormalizeDegrees(x * Scalars::kRadToDeg), NormalizeDegrees(y * Scalars::kRadToDeg),
          NormalizeDegrees(z * Scalars::kRadToDeg)};
}

Quaternion Rotations::AngleAxis(float degrees, const Vector3& axis) {
  const Vector3 n = Vectors::Normalize(axis);
  // Exact comparison is enough, as Normalize returns a literal zero vector for short input.
  if (n == Vector3(0, 0, 0)) return IdentityRotation();
  return glm::angleAxis(degrees * Scalars::kDegToRad, n);
}

Quaternion Rotations::LookRotation(const Vector3& forward, const Vector3& up) {
  const Vector3 f = Vectors::Normalize(forward);
  if (f == Vector3(0, 0, 0)) return IdentityRotation();
  // World up (the usual case) is its own normal: the same bits without a root.
  const bool worldUp = std::memcmp(&up, &Vectors::Up, sizeof up) == 0;
  Vector3 r = glm::cross(worldUp ? up : Vectors::Normalize(up), f);
  const float length = Vectors::Length(r);
  if (length > Vectors::kNormalizeEpsilon) {
    r = r / length;  // Normalize(r), its length known
  } else {
    // Up is along forward (or zero): any right-angle will do; keep it stable.
    r = glm::cross(std::fabs(f.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(0, 0, -1), f);
    if (Vectors::Length(r) <= Vectors::kNormalizeEpsilon) r = Vector3(1, 0, 0);
    r = Vectors::Normalize(r);
  }
  // f and r are perpendicular unit vectors, so u needs no normalising. The order matters: +z cross
  // +x gives +y, keeping the three columns right-handed as quat_cast requires.
  const Vector3 u = glm::cross(f, r);
  glm::mat3 m(1.f);
  m[0] = r;
  m[1] = u;
  m[2] = f;
  return glm::normalize(glm::quat_cast(m));
}

Quaternion Rotations::FromToRotation(const Vector3& from, const Vector3& to) {
  const Vector3 a = Vectors::Normalize(from), b = Vectors::Normalize(to);
  if (a == Vector3(0, 0, 0) || b == Vector3(0, 0, 0)) return IdentityRotation();
  const float c = Scalars::Clamp(glm::dot(a, b), -1.f, 1.f);
  // Turns smaller than about 0.08 degrees are dropped, since their axis would come from a nearly
  // zero cross product.
  if (c > 0.999999f) return IdentityRotation();
  Vector3 axis = glm::cross(a, b);
  // Past the check above, a vanishing cross product means opposite directions. Any perpendicular
  // axis serves for the half turn, and the 0.9 test picks a reference that is not parallel to a.
  if (Vectors::Length(axis) <= Vectors::kNormalizeEpsilon)
    axis = glm::cross(a, std::fabs(a.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0));
  return glm::angleAxis(std::acos(c), Vectors::Normalize(axis));
}

Quaternion Rotations::NlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  // q and -q are the same rotation; flipping b when the dot product is negative takes the shorter
  // arc.
  Quaternion bb = glm::dot(a, b) < 0.f ? -b : b;
  Quaternion r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t, a.z + (bb.z - a.z) * t);
  const float len = std::sqrt(glm::dot(r, r));
  if (len < 1e-12f) return a;
  return Quaternion(r.w / len, r.x / len, r.y / len, r.z / len);
}

Quaternion Rotations::Nlerp(const Quaternion& a, const Quaternion& b, float t) {
  return NlerpUnclamped(a, b, Scalars::Clamp01(t));
}

Rotations::SlerpPath::SlerpPath(const Quaternion& a, const Quaternion& b) : from_(a), to_(b) {
  float c = glm::dot(a, b);
  if (c < 0.f) {
    to_ = -b;
    c = -c;
  }
  // The dot product is the cosine of half the rotation angle, so ends within about 3.6 degrees
  // count as near. Beyond that sine_ is at least about 0.03, which keeps the divisions in At well
  // away from zero.
  near_ = c > 0.9995f;
  if (near_) return;
  theta_ = std::acos(Scalars::Clamp(c, -1.f, 1.f));
  sine_ = std::sin(theta_);
}

Quaternion Rotations::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpPath(a, b).At(t);
}

Quaternion Rotations::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Scalars::Clamp01(t));
}

float Rotations::Angle(const Quaternion& a, const Quaternion& b) {
  // fabs makes q and -q compare as equal, and the doubling undoes the half angle: identity against
  // 90 degrees about y has a dot of 0.7071, so 2 * 45 = 90.
  const float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  return 2.f * std::acos(Scalars::Clamp(d, 0.f, 1.f)) * Scalars::kRadToDeg;
}

Quaternion Rotations::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle == 0.f) return to;
  // Capping the fraction at 1 stops at the target: 30 degrees out of 90 gives t = 1/3. There is no
  // lower cap, so a negative maxDegrees turns away from it.
  return SlerpUnclamped(from, to, std::min(1.f, maxDegrees / angle));
}

Quaternion Rotations::Inverse(const Quaternion& q) { return glm::inverse(q); }
Quaternion Rotations::Normalize(const Quaternion& q) {
  const float len = std::sqrt(glm::dot(q, q));
  if (len < 1e-12f) return IdentityRotation();
  return Quaternion(q.w / len, q.x / len, q.y / len, q.z / len);
}

}  // namespace engine
