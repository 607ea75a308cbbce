#pragma once
// Value types of the engine: vectors, rotations and colours. Equality is exact
// (component-wise ==), never approximate.

#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Vector2Int = glm::ivec2;
using Vector3Int = glm::ivec3;
using Quaternion = glm::quat;  // (w, x, y, z) in glm's constructor order

// RGBA in 0..1, a type of its own so that it is not mistaken for a Vector4.
struct Color {
  float r = 0, g = 0, b = 0, a = 0;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
  friend constexpr bool operator==(const Color&, const Color&) = default;

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
};

namespace Vectors {
inline constexpr Vector3 Zero{0, 0, 0};
inline constexpr Vector3 One{1, 1, 1};
inline constexpr Vector3 Up{0, 1, 0};
inline constexpr Vector3 Down{0, -1, 0};
inline constexpr Vector3 Forward{0, 0, 1};
inline constexpr Vector3 Back{0, 0, -1};
inline constexpr Vector3 Right{1, 0, 0};
inline constexpr Vector3 Left{-1, 0, 0};
}  // namespace Vectors

inline Quaternion IdentityRotation() { return Quaternion(1, 0, 0, 0); }

// An axis-aligned rectangle: x, y is the lower-left corner (screen rectangles
// count pixels from the bottom left).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  friend constexpr bool operator==(const Rect&, const Rect&) = default;

  Vector2 Min() const { return {x, y}; }
  Vector2 Max() const { return {x + width, y + height}; }
  Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  Vector2 Size() const { return {width, height}; }
  // Inclusive on every edge.
  bool Contains(const Vector2& p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

// A half-line; the direction is kept as given (normalised by whoever casts it).
struct Ray {
  Vector3 origin{0, 0, 0};
  Vector3 direction{0, 0, 1};
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A world-space axis-aligned box (centre and half sizes). An empty box (the
// bounds of a disabled collider) contains nothing, not even its centre.
struct Bounds {
  Vector3 center{0, 0, 0};
  Vector3 extents{0, 0, 0};
  bool empty = false;

  static Bounds FromMinMax(const Vector3& min, const Vector3& max) {
    return Bounds{(min + max) * 0.5f, (max - min) * 0.5f, false};
  }
  static Bounds Empty() { return Bounds{{0, 0, 0}, {0, 0, 0}, true}; }

  Vector3 Min() const { return center - extents; }
  Vector3 Max() const { return center + extents; }
  Vector3 Size() const { return extents * 2.f; }
  // Inclusive on every face.
  bool Contains(const Vector3& p) const {
    if (empty) return false;
    const Vector3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  // The nearest point of the box (p itself when inside).
  Vector3 ClosestPoint(const Vector3& p) const { return empty ? p : glm::clamp(p, Min(), Max()); }
  bool Intersects(const Bounds& o) const {
    if (empty || o.empty) return false;
    const Vector3 a0 = Min(), a1 = Max(), b0 = o.Min(), b1 = o.Max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
  }
  void Encapsulate(const Vector3& p) {
    if (empty) {
      *this = Bounds{p, {0, 0, 0}, false};
      return;
    }
    *this = FromMinMax(glm::min(Min(), p), glm::max(Max(), p));
  }
  friend bool operator==(const Bounds&, const Bounds&) = default;
};

// A set of object layers (bit n = layer n).
struct LayerMask {
  std::uint32_t bits = 0xFFFFFFFFu;
  static constexpr int kIgnoreRaycastLayer = 2;
  static constexpr LayerMask Everything() { return LayerMask{0xFFFFFFFFu}; }
  static constexpr LayerMask Nothing() { return LayerMask{0u}; }
  // Every layer except the one rays skip.
  static constexpr LayerMask DefaultRaycast() { return LayerMask{~(1u << kIgnoreRaycastLayer)}; }
  static constexpr LayerMask Of(int layer) { return LayerMask{layer >= 0 && layer < 32 ? 1u << layer : 0u}; }
  constexpr bool Includes(int layer) const { return layer >= 0 && layer < 32 && (bits & (1u << layer)) != 0; }
  friend constexpr bool operator==(LayerMask, LayerMask) = default;
};

}  // namespace engine
