#pragma once
// Colliders, rays and contacts. Nothing is simulated: boxes answer bounds,
// point and ray queries from their transform at the moment of the call, and
// contacts happen only when a test injects them.
//
// Rules the game relies on:
//  - Bounds() is the world axis-aligned box around the transformed box; a
//    disabled collider, or one on an inactive object, has empty bounds that
//    contain nothing (not a zero box at the origin).
//  - Bounds::Contains is inclusive on every face.
//  - Physics::Raycast hits the nearest enabled collider (triggers included) on
//    the mask's layers; the default mask skips layer 2. A collider the ray
//    starts inside (its surface counts as inside) is not hit, and a zero
//    direction hits nothing.
//  - Injected contacts are delivered in the contact stage of the next frame,
//    in injection order, to the enabled components of the receiving collider's
//    object that implement the handler interface.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace engine {

class Object;
class Rigidbody;

class Collider : public Component {
  BRIO_COMPONENT(Collider, Component)

 public:
  bool IsTrigger() const { return isTrigger_; }
  void SetIsTrigger(bool trigger) { isTrigger_ = trigger; }
  // Enabled and on an object active in the hierarchy: the collider takes part in queries.
  bool IsLive() const;

  // World axis-aligned bounds, computed on read (kept while the pose and the
  // box hold); empty when not live.
  engine::Bounds Bounds() const;
  // The point of the collider nearest to p (p itself when inside). A collider
  // that is not live answers p.
  Vector3 ClosestPoint(const Vector3& p) const;
  // Inclusive: the surface is inside.
  bool ContainsPoint(const Vector3& p) const;
  // This collider alone: the entry distance along a normalised ray, when the
  // ray starts outside and enters within maxDistance.
  std::optional<float> IntersectRay(const Ray& ray, float maxDistance, Vector3* normal = nullptr) const;

  // The body on this object or the nearest ancestor, if any.
  Rigidbody* AttachedRigidbody() const;

  // Moves on every change of any collider's local box: the ray queries' copies
  // of world bounds are good only while this holds.
  static std::uint64_t BoxWrites() { return boxWrites_; }

  // The authored settings (isTrigger_), written out by hand rather than with
  // BRIO_FIELDS: a copy may bring in a new box, which must count as a change.
  void CopySettingsFrom(const Component& src, const CloneMap& map) override;

 protected:
  // The box in the object's local space (centre and full size). A subclass
  // must call BoxChanged() whenever what this answers changes.
  virtual void LocalBox(Vector3& center, Vector3& size) const = 0;
  static void BoxChanged() { ++boxWrites_; }
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Physics;
  // The world box around the transformed local box, live or not.
  engine::Bounds WorldBox() const;

  static inline std::uint64_t boxWrites_ = 0;
  bool isTrigger_ = false;
  mutable bool hasBounds_ = false;
  mutable std::uint32_t boundsVersion_ = 0;  // the transform's WorldVersion() for bounds_
  // BoxWrites() when the local box was last seen to be boundsCenter_, boundsSize_:
  // while it holds, the box need not be asked again.
  mutable std::uint64_t boundsBoxWrites_ = 0;
  mutable Vector3 boundsCenter_{0, 0, 0}, boundsSize_{0, 0, 0};
  mutable engine::Bounds bounds_;
};

// A box given by its centre and size in the object's local space; a new one is
// the unit box around the object's origin.
class BoxCollider : public Collider {
  BRIO_COMPONENT(BoxCollider, Collider)

 public:
  Vector3 Center() const { return center_; }
  void SetCenter(const Vector3& c) {
    center_ = c;
    BoxChanged();
  }
  Vector3 Size() const { return size_; }
  void SetSize(const Vector3& s) {
    size_ = s;
    BoxChanged();
  }

  BRIO_FIELDS(center_, size_)

 protected:
  void LocalBox(Vector3& center, Vector3& size) const override {
    center = center_;
    size = size_;
  }

 private:
  Vector3 center_{0, 0, 0};
  Vector3 size_{1, 1, 1};
};

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// A body with a velocity and a mass. Forces change the velocity; nothing moves it.
class Rigidbody : public Component {
  BRIO_COMPONENT(Rigidbody, Component)

 public:
  Vector3 Velocity() const { return velocity_; }
  void SetVelocity(const Vector3& v) { velocity_ = v; }
  float Mass() const { return mass_; }
  // Non-positive masses are refused (kept as they were).
  void SetMass(float m) {
    if (m > 0.f) mass_ = m;
  }
  bool IsKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool k) { isKinematic_ = k; }
  bool UseGravity() const { return useGravity_; }
  void SetUseGravity(bool g) { useGravity_ = g; }

  // Impulse: velocity += force / mass; VelocityChange: += force; Force and
  // Acceleration act over the current scaled frame time.
  void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);

  struct AppliedForce {
    Vector3 force;
    ForceMode mode;
  };
  const std::vector<AppliedForce>& AppliedForces() const { return forces_; }

  BRIO_FIELDS(mass_, isKinematic_, useGravity_)

 private:
  Vector3 velocity_{0, 0, 0};
  float mass_ = 1.f;
  bool isKinematic_ = false;
  bool useGravity_ = true;
  std::vector<AppliedForce> forces_;
};

struct RaycastHit {
  Ref<Collider> collider;
  Ref<Object> object;
  Vector3 point{0, 0, 0};
  Vector3 normal{0, 0, 0};
  float distance = 0;
};

// What a collision handler is told about the other side.
struct Collision {
  Ref<Collider> collider;
  Ref<Object> object;
  Ref<Rigidbody> rigidbody;  // none when the other side has no body
  // The other body's velocity when the contact is delivered; zero without a body.
  Vector3 bodyVelocity{0, 0, 0};
};

// Implemented by components that want contacts of a collider on their object.
class ITriggerEnterHandler {
 public:
  virtual ~ITriggerEnterHandler() = default;
  virtual void OnTriggerEnter(Collider& other) = 0;
};

class ICollisionEnterHandler {
 public:
  virtual ~ICollisionEnterHandler() = default;
  virtual void OnCollisionEnter(const Collision& collision) = 0;
};

class Physics {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // The direction is normalised here; a zero one hits nothing.
  static std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = kInfinity,
                                           LayerMask mask = LayerMask::DefaultRaycast());
  static std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                           float maxDistance = kInfinity,
                                           LayerMask mask = LayerMask::DefaultRaycast());
  // Every live collider whose shape holds the point (inclusive), in enable order.
  static std::vector<Collider*> OverlapPoint(const Vector3& p, LayerMask mask = LayerMask::Everything());

  // Tests: queue a contact for the next contact stage. The receiver's object
  // hears it; the other side is what it is told about.
  static void InjectTriggerEnter(Collider& receiver, Collider& other);
  static void InjectCollisionEnter(Collider& receiver, Collider& other);
  static std::size_t PendingContactCount();

  // Live colliders in the order they were enabled.
  static std::vector<Collider*> LiveColliders();
};

}  // namespace engine
