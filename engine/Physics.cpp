#include "engine/Physics.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Journal.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/WorldLocal.h"

namespace engine {
namespace {

struct Contact {
  bool trigger;
  Ref<Collider> receiver;
  Ref<Collider> other;
};

// A ray's copy of one collider's world bounds, side by side with the others so
// that a ray passes over them without visiting the colliders. Good while the
// transform's WorldVersion() and Collider::BoxWrites() hold; it says nothing
// about liveness, which the collider itself answers once the ray may hit it.
// Where the transform has no other follower, the slot watches it: the transform
// raises `moved` on a pose change, so a ray need not read the transform at all.
struct Slot {
  Vector3 lo{0, 0, 0}, hi{0, 0, 0};  // bounds.center -/+ bounds.extents, as MayHit forms them
  float margin = 0.f;                // four times MayHit's slack for the bounds alone (see Reach)
  std::uint32_t version = 0;         // the transform's WorldVersion() for bounds, unless watched
  bool valid = false;
  bool watched = false;
  bool moved = true;  // watched: the pose may have changed since bounds was read
  const Transform* tf = nullptr;
  Bounds bounds;
};

struct PhysicsSystem {
  explicit PhysicsSystem(World& w) {
    w.AddStageHook(Stage::Contacts, [this] { Deliver(); });
  }

  std::vector<Collider*> colliders;  // enable order
  std::vector<Slot> slots;           // colliders[i]'s bounds in slots[i]
  std::uint64_t boxWrites = 0;       // Collider::BoxWrites() the slots were filled under
  std::deque<Contact> contacts;

  void Add(Collider* c) {
    colliders.push_back(c);
    Slot s;
    s.tf = &c->GetTransform();
    s.watched = s.tf->MovesWatcher() == nullptr;
    const Slot* before = slots.data();
    slots.push_back(s);
    if (slots.data() != before) {
      Rewatch(0);
    } else if (s.watched) {
      Rewatch(slots.size() - 1);
    }
  }

  void Remove(Collider* c) {
    for (std::size_t i = colliders.size(); i-- > 0;) {
      if (colliders[i] != c) continue;
      if (slots[i].watched && slots[i].tf->MovesWatcher() == &slots[i].moved) slots[i].tf->WatchMoves(nullptr);
      colliders.erase(colliders.begin() + static_cast<std::ptrdiff_t>(i));
      slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(i));
      Rewatch(i);
    }
  }

  // The watched slots from `from` on have moved in memory: their transforms
  // raise the flags where they are now.
  void Rewatch(std::size_t from) {
    for (std::size_t i = from; i < slots.size(); ++i)
      if (slots[i].watched) slots[i].tf->WatchMoves(&slots[i].moved);
  }

  // Every slot good for the world as it is now.
  void Refresh() {
    if (boxWrites != Collider::BoxWrites()) {
      boxWrites = Collider::BoxWrites();
      for (Slot& s : slots) s.valid = false;
    }
  }

  void Deliver() {
    // Contacts injected by a handler wait for the next frame.
    std::size_t n = contacts.size();
    while (n-- > 0 && !contacts.empty()) {
      Contact c = std::move(contacts.front());
      contacts.pop_front();
      Collider* receiver = c.receiver.TryGet();
      Collider* other = c.other.TryGet();
      if (receiver == nullptr || other == nullptr) continue;
      Object& owner = receiver->Owner();
      if (!owner.ActiveInHierarchy()) continue;
      Collision collision;
      if (!c.trigger) {
        collision.collider = other;
        collision.object = &other->Owner();
        if (Rigidbody* body = other->AttachedRigidbody()) {
          collision.rigidbody = body;
          collision.bodyVelocity = body->Velocity();
        }
      }
      for (Component* comp : owner.GetComponents<Component>()) {
        if (!comp->IsActiveAndEnabled() || comp->IsPendingDestroy()) continue;
        try {
          if (c.trigger) {
            if (auto* h = dynamic_cast<ITriggerEnterHandler*>(comp)) {
              // The other side may have been destroyed by an earlier handler.
              if (Collider* o = c.other.TryGet()) h->OnTriggerEnter(*o);
            }
          } else if (auto* h = dynamic_cast<ICollisionEnterHandler*>(comp)) {
            h->OnCollisionEnter(collision);
          }
        } catch (const std::exception& e) {
          Console::LogException(e, comp);
        }
      }
    }
  }
};

// Inclusive, with a hair of slack: a point exactly on a face, carried through
// the inverse matrix, must still read as on the face.
bool InsideBox(const Vector3& p, const Vector3& c, const Vector3& h) {
  for (int i = 0; i < 3; ++i) {
    const float e = 1e-5f * (1.f + h[i]);
    if (!(std::fabs(p[i] - c[i]) <= h[i] + e)) return false;
  }
  return true;
}

// A cheap first test against the world bounds, widened well beyond rounding:
// false only when the ray surely misses the box or meets it beyond maxDistance.
bool MayHit(const Bounds& b, const Ray& ray, float maxDistance) {
  if (b.empty) return false;
  float reach = 1.f;
  for (int i = 0; i < 3; ++i) reach = std::max({reach, std::fabs(b.center[i]), b.extents[i], std::fabs(ray.origin[i])});
  const float slack = 1e-3f * reach;
  float tmin = 0.f, tmax = std::numeric_limits<float>::infinity();
  for (int i = 0; i < 3; ++i) {
    const float lo = b.center[i] - b.extents[i] - slack, hi = b.center[i] + b.extents[i] + slack;
    const float o = ray.origin[i], d = ray.direction[i];
    if (d == 0.f) {
      if (o < lo || o > hi) return false;
      continue;
    }
    float t0 = (lo - o) / d, t1 = (hi - o) / d;
    if (t0 > t1) std::swap(t0, t1);
    tmin = std::max(tmin, t0);
    tmax = std::min(tmax, t1);
    if (tmin > tmax + slack) return false;
  }
  return !(tmin > maxDistance + slack);
}

// The part of space a ray can reach within a distance, as an axis-aligned box
// (unbounded along the ray's way when the distance is).
struct Reach {
  Vector3 lo, hi;
  float margin;  // four times MayHit's slack for the origin alone

  Reach(const Ray& ray, float distance) {
    float r = 1.f;
    for (int i = 0; i < 3; ++i) r = std::max(r, std::fabs(ray.origin[i]));
    margin = 4.f * (1e-3f * r);
    constexpr float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
      const float o = ray.origin[i], d = ray.direction[i];
      const float end = std::isinf(distance) ? (d > 0.f ? inf : d < 0.f ? -inf : o) : o + d * distance;
      lo[i] = std::min(o, end);
      hi[i] = std::max(o, end);
    }
  }

  // False only where MayHit is surely false. The point MayHit accepts lies
  // within the box widened by twice its slack (once for the box, once for the
  // entry allowed past the exit) and within this box widened by one slack (the
  // distance allowed past the end, along a unit direction): three slacks, and
  // one more for rounding. MayHit's slack is that of the larger of the two.
  bool Touches(const Slot& s) const {
    const float e = std::max(margin, s.margin);
    return !(s.hi.x + e < lo.x || s.lo.x - e > hi.x || s.hi.y + e < lo.y || s.lo.y - e > hi.y ||
             s.hi.z + e < lo.z || s.lo.z - e > hi.z);
  }
};

void Fill(Slot& s, const Bounds& world, std::uint32_t version) {
  s.bounds = world;
  s.version = version;
  s.valid = true;
  float r = 1.f;
  for (int i = 0; i < 3; ++i) {
    s.lo[i] = s.bounds.center[i] - s.bounds.extents[i];
    s.hi[i] = s.bounds.center[i] + s.bounds.extents[i];
    r = std::max({r, std::fabs(s.bounds.center[i]), s.bounds.extents[i]});
  }
  s.margin = 4.f * (1e-3f * r);
}

// The object's local frame; false when a zero scale flattens it.
bool LocalFrame(const Transform& t, glm::mat4& m, glm::mat4& inv) {
  m = t.LocalToWorldMatrix();
  if (glm::determinant(m) == 0.f) return false;
  inv = t.WorldToLocalMatrix();
  return true;
}

}  // namespace

// --- Collider -------------------------------------------------------------------------

bool Collider::IsLive() const { return Enabled() && !IsPendingDestroy() && Owner().ActiveInHierarchy(); }

void Collider::OnEnable() { WorldLocal<PhysicsSystem>::Get().Add(this); }

void Collider::OnDisable() {
  if (auto* sys = WorldLocal<PhysicsSystem>::Find()) sys->Remove(this);
}

void Collider::CopySettingsFrom(const Component& src, const CloneMap& map) {
  Component::CopySettingsFrom(src, map);
  CloneField(isTrigger_, static_cast<const Collider&>(src).isTrigger_, map);
  BoxChanged();
}

engine::Bounds Collider::Bounds() const {
  if (!IsLive()) return Bounds::Empty();
  return WorldBox();
}

engine::Bounds Collider::WorldBox() const {
  Vector3 c, s;
  LocalBox(c, s);
  const Transform& tf = GetTransform();
  const std::uint32_t version = tf.WorldVersion();
  if (hasBounds_ && version == boundsVersion_ && c == boundsCenter_ && s == boundsSize_) return bounds_;
  const Vector3 h = glm::abs(s) * 0.5f;
  const glm::mat4 m = tf.LocalToWorldMatrix();
  engine::Bounds b = Bounds::Empty();
  for (int i = 0; i < 8; ++i) {
    const Vector3 corner = c + Vector3((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
    b.Encapsulate(Vector3(m * glm::vec4(corner, 1)));
  }
  hasBounds_ = true;
  boundsVersion_ = version;
  boundsCenter_ = c;
  boundsSize_ = s;
  bounds_ = b;
  return b;
}

bool Collider::ContainsPoint(const Vector3& p) const {
  if (!IsLive()) return false;
  Vector3 c, s;
  LocalBox(c, s);
  glm::mat4 m, inv;
  if (!LocalFrame(GetTransform(), m, inv)) return Bounds().Contains(p);
  return InsideBox(Vector3(inv * glm::vec4(p, 1)), c, glm::abs(s) * 0.5f);
}

Vector3 Collider::ClosestPoint(const Vector3& p) const {
  if (!IsLive()) return p;
  Vector3 c, s;
  LocalBox(c, s);
  const Vector3 h = glm::abs(s) * 0.5f;
  glm::mat4 m, inv;
  if (!LocalFrame(GetTransform(), m, inv)) return Bounds().ClosestPoint(p);
  const Vector3 local(inv * glm::vec4(p, 1));
  if (InsideBox(local, c, h)) return p;
  return Vector3(m * glm::vec4(glm::clamp(local, c - h, c + h), 1));
}

std::optional<float> Collider::IntersectRay(const Ray& ray, float maxDistance, Vector3* normal) const {
  if (!IsLive()) return std::nullopt;
  const Vector3 dir = Vectors::Normalize(ray.direction);
  if (dir == Vectors::Zero) return std::nullopt;
  Vector3 c, s;
  LocalBox(c, s);
  const Vector3 h = glm::abs(s) * 0.5f;
  glm::mat4 m, inv;
  if (!LocalFrame(GetTransform(), m, inv)) return std::nullopt;
  const Vector3 o(inv * glm::vec4(ray.origin, 1));
  if (InsideBox(o, c, h)) return std::nullopt;
  // The affine map keeps the ray parameter, so t below is a world distance.
  const Vector3 d(inv * glm::vec4(dir, 0));
  const Vector3 lo = c - h, hi = c + h;
  float tmin = 0.f, tmax = std::numeric_limits<float>::infinity();
  int axis = -1;
  float sign = 0.f;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < lo[i] || o[i] > hi[i]) return std::nullopt;
      continue;
    }
    float t0 = (lo[i] - o[i]) / d[i];
    float t1 = (hi[i] - o[i]) / d[i];
    float enterSign = -1.f;
    if (t0 > t1) {
      std::swap(t0, t1);
      enterSign = 1.f;
    }
    if (t0 > tmin) {
      tmin = t0;
      axis = i;
      sign = enterSign;
    }
    tmax = std::min(tmax, t1);
    if (tmin > tmax) return std::nullopt;
  }
  if (axis < 0 || !(tmin <= maxDistance)) return std::nullopt;
  if (normal != nullptr) {
    Vector3 ln(0, 0, 0);
    ln[axis] = sign;
    // Normals go through the inverse transpose.
    *normal = Vectors::Normalize(Vector3(glm::transpose(inv) * glm::vec4(ln, 0)));
  }
  return tmin;
}

Rigidbody* Collider::AttachedRigidbody() const { return Owner().GetComponentInParent<Rigidbody>(true); }

// --- Rigidbody ------------------------------------------------------------------------

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
  AppendBounded(forces_, {force, mode});
  const float dt = Time::DeltaTime();
  switch (mode) {
    case ForceMode::Impulse:
      velocity_ += force / mass_;
      break;
    case ForceMode::VelocityChange:
      velocity_ += force;
      break;
    case ForceMode::Force:
      velocity_ += force / mass_ * dt;
      break;
    case ForceMode::Acceleration:
      velocity_ += force * dt;
      break;
  }
}

// --- Physics --------------------------------------------------------------------------

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, LayerMask mask) {
  auto* sys = WorldLocal<PhysicsSystem>::Find();
  if (sys == nullptr) return std::nullopt;
  const Vector3 dir = Vectors::Normalize(ray.direction);
  if (dir == Vectors::Zero || !(maxDistance >= 0.f)) return std::nullopt;
  const Ray r{ray.origin, dir};
  std::optional<RaycastHit> best;
  sys->Refresh();
  Reach reach(r, maxDistance);
  // The slots only skip colliders the ray surely misses; the rest are asked as
  // they always were, so the answer is that of asking every collider.
  Slot* const slots = sys->slots.data();
  const std::size_t count = sys->slots.size();  // nothing below adds or removes colliders
  for (std::size_t i = 0; i < count; ++i) {
    Slot& slot = slots[i];
    if (slot.watched) {
      if (!slot.valid || slot.moved) {
        // Lowered before the read: only a pose read since the last change is watched.
        slot.moved = false;
        Fill(slot, sys->colliders[i]->WorldBox(), 0);
      }
    } else if (const std::uint32_t version = slot.tf->WorldVersion(); !slot.valid || slot.version != version) {
      Fill(slot, sys->colliders[i]->WorldBox(), version);
    }
    if (!reach.Touches(slot)) continue;
    Collider* c = sys->colliders[i];
    if (!mask.Includes(c->Owner().Layer())) continue;
    // Bounds() is the slot's box while the collider is live, and empty otherwise.
    if (!c->IsLive() || !MayHit(slot.bounds, r, best ? best->distance : maxDistance)) continue;
    Vector3 n;
    auto t = c->IntersectRay(r, maxDistance, &n);
    if (!t) continue;
    if (best && !(*t < best->distance)) continue;  // ties: the earlier collider
    RaycastHit hit;
    hit.collider = c;
    hit.object = &c->Owner();
    hit.distance = *t;
    hit.point = r.GetPoint(*t);
    hit.normal = n;
    best = hit;
    reach = Reach(r, hit.distance);
  }
  return best;
}

std::optional<RaycastHit> Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                           LayerMask mask) {
  return Raycast(Ray{origin, direction}, maxDistance, mask);
}

std::vector<Collider*> Physics::OverlapPoint(const Vector3& p, LayerMask mask) {
  std::vector<Collider*> out;
  if (auto* sys = WorldLocal<PhysicsSystem>::Find())
    for (Collider* c : sys->colliders)
      if (mask.Includes(c->Owner().Layer()) && c->ContainsPoint(p)) out.push_back(c);
  return out;
}

void Physics::InjectTriggerEnter(Collider& receiver, Collider& other) {
  WorldLocal<PhysicsSystem>::Get().contacts.push_back({true, &receiver, &other});
}

void Physics::InjectCollisionEnter(Collider& receiver, Collider& other) {
  WorldLocal<PhysicsSystem>::Get().contacts.push_back({false, &receiver, &other});
}

std::size_t Physics::PendingContactCount() {
  auto* sys = WorldLocal<PhysicsSystem>::Find();
  return sys != nullptr ? sys->contacts.size() : 0;
}

std::vector<Collider*> Physics::LiveColliders() {
  auto* sys = WorldLocal<PhysicsSystem>::Find();
  return sys != nullptr ? sys->colliders : std::vector<Collider*>{};
}

}  // namespace engine
