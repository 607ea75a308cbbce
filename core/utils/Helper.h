#pragma once
// Small helpers used all over the game: random choice, floor-plane distances
// (x-z; y points up), parabolic arcs, clamped indexing, local-clock timestamps
// and composite formatting.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "core/utils/DateTime.h"
#include "core/utils/EnumValues.h"
#include "core/utils/Format.h"
#include "engine/Component.h"
#include "engine/Errors.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace Core::Utils {

namespace detail {
template <class P>
auto* Deref(const P& p) {
  if constexpr (std::is_pointer_v<P>) {
    return p;
  } else {
    return p.TryGet();  // a Ref: a dead one counts as none
  }
}
// Position of a component, or of a component behind an interface.
template <class T>
engine::Vector3 PositionOf(const T& item) {
  if constexpr (std::is_base_of_v<engine::Component, T>) {
    return item.GetTransform().Position();
  } else {
    return dynamic_cast<const engine::Component&>(item).GetTransform().Position();
  }
}
}  // namespace detail

class Helper {
 public:
  // The shared generator of the uniform choices below.
  static engine::SystemRandom& Rnd();

  // True when the engine's random value in [0, 1] is below p; never for p <= 0.
  static bool Chance(float p) { return engine::Random::Value() < p; }

  // An element at a uniform index; the default of the element type when empty.
  template <class C>
  static auto GetRandomItem(const C& collection) -> std::remove_cvref_t<decltype(*std::begin(collection))> {
    using V = std::remove_cvref_t<decltype(*std::begin(collection))>;
    const auto count = static_cast<std::int32_t>(std::size(collection));
    if (count <= 0) return V{};
    return *std::next(std::begin(collection), Rnd().Next(count));
  }

  // A declared value of E (E needs an EnumValues specialisation).
  template <class E>
  static E GetRandomEnum() {
    const auto& values = EnumValues<E>::values;
    return values[static_cast<std::size_t>(Rnd().Next(static_cast<std::int32_t>(values.size())))];
  }

  // The same seed always picks the same element.
  template <class C, class Seed>
  static auto GetHashedItem(const C& collection, const Seed& seed) -> std::remove_cvref_t<decltype(*std::begin(collection))> {
    const std::size_t count = std::size(collection);
    if (count == 0) throw engine::ArgumentOutOfRangeError("collection");
    return *std::next(std::begin(collection), static_cast<std::ptrdiff_t>(std::hash<Seed>{}(seed) % count));
  }

  // The element at clamp(index, 0, count - 1); the default when the collection
  // is missing or empty.
  template <class C>
  static auto ElementAtClamped(const C* collection, long index) -> std::remove_cvref_t<decltype((*collection)[0])> {
    using V = std::remove_cvref_t<decltype((*collection)[0])>;
    if (collection == nullptr || std::size(*collection) == 0) return V{};
    const long last = static_cast<long>(std::size(*collection)) - 1;
    return (*collection)[static_cast<std::size_t>(std::clamp(index, 0L, last))];
  }
  template <class C>
    requires(!std::is_pointer_v<C>)
  static auto ElementAtClamped(const C& collection, long index) {
    return ElementAtClamped(&collection, index);
  }

  // Floor-plane distances: y is ignored.
  static float SqrDistance(const engine::Vector3& a, const engine::Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
  }
  static float SqrDistance(const engine::Transform& a, const engine::Transform& b) {
    return SqrDistance(a.Position(), b.Position());
  }
  // Strictly closer than the distance.
  static bool WithinRadius(const engine::Vector3& a, const engine::Vector3& b, float distance) {
    return SqrDistance(a, b) < distance * distance;
  }
  static bool WithinRadius(const engine::Transform& a, const engine::Transform& b, float distance) {
    return WithinRadius(a.Position(), b.Position(), distance);
  }

  // The nearest on the floor plane; on a tie the one met later; none when empty.
  // Items are pointers or Refs (dead ones are skipped).
  template <class Range>
  static auto FindClosest(const engine::Vector3& point, const Range& components) {
    using P = decltype(detail::Deref(*std::begin(components)));
    P best = nullptr;
    float bestSqr = 0;
    for (const auto& item : components) {
      auto* c = detail::Deref(item);
      if (c == nullptr) continue;
      const float d = SqrDistance(point, detail::PositionOf(*c));
      if (best == nullptr || d <= bestSqr) {
        best = c;
        bestSqr = d;
      }
    }
    return best;
  }

  // From `from` to `to` at clamp01(t), lifted on y by 4 * height * t * (1 - t)
  // with t unclamped: exactly `from` at 0 and `to` at 1.
  static engine::Vector3 LerpParabolic(const engine::Vector3& from, const engine::Vector3& to, float t, float height) {
    const float c = std::clamp(t, 0.f, 1.f);
    engine::Vector3 p(std::lerp(from.x, to.x, c), std::lerp(from.y, to.y, c), std::lerp(from.z, to.z, c));
    p.y += 4.f * height * t * (1.f - t);
    return p;
  }

  // Uniform x and z inside the box, y 0.
  static engine::Vector3 RandomPointInBounds(const engine::Vector3& center, const engine::Vector3& extents) {
    const float x = engine::Random::Range(center.x - extents.x, center.x + extents.x);
    const float z = engine::Random::Range(center.z - extents.z, center.z + extents.z);
    return {x, 0.f, z};
  }

  static engine::Vector3 RandomPointInBounds(const engine::Bounds& bounds) {
    return RandomPointInBounds(bounds.center, bounds.extents);
  }

  // A point (x, 0, z) inside the collider, picked uniformly in its bounds until
  // the collider's closest point to the pick is the pick itself. The collider
  // must reach the plane y = 0; one that does not would loop for ever, so after
  // kMaxColliderPicks tries this warns and answers the bounds' centre at y 0.
  static constexpr int kMaxColliderPicks = 1000;
  static engine::Vector3 RandomPointInCollider(const engine::Collider& collider);

  // A horizontal offset of length at most 1 (x and z of a point on the unit
  // sphere). The radius does not scale it; nothing calls this yet.
  static engine::Vector3 Spread(float radius);

  // Whole seconds from 1970-01-01 to the local clock now, the local reading
  // counted as universal time. Saturates at the ends of the int range (2038).
  static std::int32_t ComputeIntegerTimestamp();
  static std::int32_t ToIntegerTimestamp(const DateTime& dateTime);

  template <class... A>
  static std::string Format(std::string_view format, const A&... args) {
    return Core::Utils::Format(format, args...);
  }

  template <class T>
  static T& GetOrAddComponent(engine::Object& object) {
    return object.GetOrAddComponent<T>();
  }
};

}  // namespace Core::Utils
