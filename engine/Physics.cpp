#include "engine/Physics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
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
// raises the slot's stale flag on a pose change, so a ray need not read the
// transform at all.
// What a ray reads of a slot comes first, within one cache line.
struct alignas(64) Slot {
  Vector3 lo{0, 0, 0}, hi{0, 0, 0};  // bounds.center -/+ bounds.extents, as MayHit forms them
  float margin = 0.f;                // four times MayHit's slack for the bounds alone (see Reach)
  Bounds bounds;
  std::uint32_t version = 0;         // the transform's WorldVersion() for bounds, unless watched
  bool watched = false;
  const Transform* tf = nullptr;
  // The grid cells (x-z, inclusive) the widened box lies in; x0 < 0: in the wide list.
  int x0 = -1, z0 = 0, x1 = -1, z1 = 0;
};
static_assert(offsetof(Slot, version) <= 64, "a ray's reads of a slot span one cache line");

// Up while a slot's box must be read again. Kept apart from the slots, one
// byte each, so that the check before a ray passes over them eight at a time.
struct Stale {
  bool up = true;
};

// Finds the colliders whose widened box may meet a ray's reach: a uniform grid
// over the x-z extent of the boxes, each box listed in every cell it covers.
// Cells on the border also hold everything beyond it, so a box that moved out
// of the extent is still found; boxes too wide or not finite go to a list
// every ray reads.
struct Grid {
  static constexpr int kCells = 16;     // along each axis at most
  static constexpr int kMaxSpan = 64;   // cells a box may cover before it counts as wide
  float ox = 0.f, oz = 0.f, invX = 1.f, invZ = 1.f;
  int nx = 1, nz = 1;
  std::vector<std::vector<std::uint32_t>> cells;
  std::vector<std::uint32_t> wide;

  static int CellOf(float v, float o, float inv, int n) {
    // Monotone in v, which is all the lookup needs; +-inf clamp to the border.
    const float f = (v - o) * inv;
    if (!(f >= 1.f)) return 0;
    if (f >= static_cast<float>(n)) return n - 1;
    return static_cast<int>(f);
  }

  // The cells of [lo, hi] in x and z; false when they are not finite.
  bool Rect(float lx, float lz, float hx, float hz, int& x0, int& z0, int& x1, int& z1) const {
    if (std::isnan(lx) || std::isnan(lz) || std::isnan(hx) || std::isnan(hz)) return false;
    x0 = CellOf(lx, ox, invX, nx);
    x1 = CellOf(hx, ox, invX, nx);
    z0 = CellOf(lz, oz, invZ, nz);
    z1 = CellOf(hz, oz, invZ, nz);
    return true;
  }

  std::vector<std::uint32_t>& Cell(int x, int z) { return cells[static_cast<std::size_t>(z * nx + x)]; }
};

// A slot's box as the grid lists it: widened by twice its margin, which covers
// the rounding of the ray's own test (see Physics::Raycast).
void SlotRect(const Grid& g, const Slot& s, int& x0, int& z0, int& x1, int& z1) {
  const float e = 2.f * s.margin;
  const float lx = s.lo.x - e, lz = s.lo.z - e, hx = s.hi.x + e, hz = s.hi.z + e;
  if (!std::isfinite(lx) || !std::isfinite(lz) || !std::isfinite(hx) || !std::isfinite(hz) ||
      !g.Rect(lx, lz, hx, hz, x0, z0, x1, z1) || (x1 - x0 + 1) * (z1 - z0 + 1) > Grid::kMaxSpan) {
    x0 = -1;
    x1 = -1;
  }
}

void Fill(Slot& s, const Bounds& world, std::uint32_t version);

struct PhysicsSystem {
  explicit PhysicsSystem(World& w) {
    w.AddStageHook(Stage::Contacts, [this] { Deliver(); });
  }

  std::vector<Collider*> colliders;  // enable order
  std::vector<Slot> slots;           // colliders[i]'s bounds in slots[i]
  std::vector<Stale> stale;          // slots[i]'s flag in stale[i]
  std::vector<std::uint32_t> unwatched;  // the slots that read their transform's version
  std::uint64_t boxWrites = 0;       // Collider::BoxWrites() the slots were filled under
  Grid grid;
  bool gridDirty = true;             // slots came or went: the grid is rebuilt before a ray
  std::vector<std::uint32_t> found;  // a ray's candidates, kept between rays
  std::deque<Contact> contacts;

  void Add(Collider* c) {
    colliders.push_back(c);
    Slot s;
    s.tf = &c->GetTransform();
    s.watched = s.tf->MovesWatcher() == nullptr;
    const Stale* before = stale.data();
    slots.push_back(s);
    stale.push_back({});
    if (stale.data() != before) {
      Rewatch(0);
    } else if (s.watched) {
      Rewatch(slots.size() - 1);
    }
    gridDirty = true;
  }

  void Remove(Collider* c) {
    for (std::size_t i = colliders.size(); i-- > 0;) {
      if (colliders[i] != c) continue;
      if (slots[i].watched && slots[i].tf->MovesWatcher() == &stale[i].up) slots[i].tf->WatchMoves(nullptr);
      colliders.erase(colliders.begin() + static_cast<std::ptrdiff_t>(i));
      slots.erase(slots.begin() + static_cast<std::ptrdiff_t>(i));
      stale.erase(stale.begin() + static_cast<std::ptrdiff_t>(i));
      Rewatch(i);
      gridDirty = true;
    }
  }

  // The watched slots from `from` on have moved in memory: their transforms
  // raise the flags where they are now.
  void Rewatch(std::size_t from) {
    for (std::size_t i = from; i < slots.size(); ++i)
      if (slots[i].watched) slots[i].tf->WatchMoves(&stale[i].up);
  }

  // Reads slot i's box again with box(collider), the world box live or not.
  // Lowered before the read: only a pose read since the last change is watched.
  template <class Box>
  void Read(std::size_t i, const Box& box) {
    Slot& s = slots[i];
    stale[i].up = false;
    const std::uint32_t version = s.watched ? 0 : s.tf->WorldVersion();
    Fill(s, box(*colliders[i]), version);
  }

  void Unlist(std::uint32_t i) {
    const Slot& s = slots[i];
    auto drop = [i](std::vector<std::uint32_t>& v) {
      auto it = std::find(v.begin(), v.end(), i);
      if (it != v.end()) {
        *it = v.back();
        v.pop_back();
      }
    };
    if (s.x0 < 0) return drop(grid.wide);
    for (int z = s.z0; z <= s.z1; ++z)
      for (int x = s.x0; x <= s.x1; ++x) drop(grid.Cell(x, z));
  }

  void List(std::uint32_t i) {
    const Slot& s = slots[i];
    if (s.x0 < 0) return grid.wide.push_back(i);
    for (int z = s.z0; z <= s.z1; ++z)
      for (int x = s.x0; x <= s.x1; ++x) grid.Cell(x, z).push_back(i);
  }

  // Slot i's box changed: it moves to the cells of its new box.
  void Relist(std::uint32_t i) {
    Slot& s = slots[i];
    int x0, z0, x1, z1;
    SlotRect(grid, s, x0, z0, x1, z1);
    if (x0 == s.x0 && x1 == s.x1 && (x0 < 0 || (z0 == s.z0 && z1 == s.z1))) return;
    Unlist(i);
    s.x0 = x0, s.z0 = z0, s.x1 = x1, s.z1 = z1;
    List(i);
  }

  template <class Box>
  void Rebuild(const Box& box) {
    unwatched.clear();
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (!slots[i].watched) unwatched.push_back(static_cast<std::uint32_t>(i));
      if (stale[i].up || (!slots[i].watched && slots[i].version != slots[i].tf->WorldVersion())) Read(i, box);
    }
    // The extent of the finite boxes.
    float lx = std::numeric_limits<float>::infinity(), lz = lx, hx = -lx, hz = -lx;
    for (const Slot& s : slots) {
      const float e = 2.f * s.margin;
      const float a = s.lo.x - e, b = s.lo.z - e, c = s.hi.x + e, d = s.hi.z + e;
      if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d)) continue;
      lx = std::min(lx, a), lz = std::min(lz, b), hx = std::max(hx, c), hz = std::max(hz, d);
    }
    auto axis = [](float lo, float hi, float& o, float& inv, int& n) {
      if (!(lo <= hi)) lo = hi = 0.f;
      const float size = std::max((hi - lo) / Grid::kCells, 1.f);
      o = lo;
      inv = 1.f / size;
      // Compared as a float: boxes far apart can make the span overflow.
      const float cells = std::ceil((hi - lo) * inv);
      n = cells >= static_cast<float>(Grid::kCells) ? Grid::kCells : cells >= 1.f ? static_cast<int>(cells) : 1;
    };
    axis(lx, hx, grid.ox, grid.invX, grid.nx);
    axis(lz, hz, grid.oz, grid.invZ, grid.nz);
    grid.cells.resize(static_cast<std::size_t>(grid.nx * grid.nz));
    for (auto& cell : grid.cells) cell.clear();
    grid.wide.clear();
    for (std::size_t i = 0; i < slots.size(); ++i) {
      Slot& s = slots[i];
      SlotRect(grid, s, s.x0, s.z0, s.x1, s.z1);
      List(static_cast<std::uint32_t>(i));
    }
    gridDirty = false;
  }

  // Every slot good for the world as it is now, and listed where its box is.
  template <class Box>
  void Refresh(const Box& box) {
    if (boxWrites != Collider::BoxWrites()) {
      boxWrites = Collider::BoxWrites();
      for (Stale& f : stale) f.up = true;
      gridDirty = true;
    }
    if (gridDirty) return Rebuild(box);
    const std::size_t n = stale.size();
    const Stale* flags = stale.data();
    for (std::size_t i = 0; i < n; i += 8) {
      if (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, flags + i, sizeof word);
        if (word == 0) continue;
      }
      for (std::size_t k = i; k < std::min(n, i + 8); ++k)
        if (flags[k].up) {
          Read(k, box);
          Relist(static_cast<std::uint32_t>(k));
        }
    }
    for (std::uint32_t i : unwatched)
      if (slots[i].version != slots[i].tf->WorldVersion()) {
        Read(i, box);
        Relist(i);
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

// True when the ray starts beyond one face of the world box by a clear gap and
// never heads back towards it, on a pose whose rounding stays far below that
// gap: IntersectRay misses then too, so its inverse matrix need not be formed.
// The usual case is a vehicle's ray ahead, starting just in front of its own box.
bool Separated(const Bounds& b, const Ray& ray, const Transform& tf) {
  float reach = 1.f;
  for (int i = 0; i < 3; ++i) reach = std::max({reach, std::fabs(b.center[i]), b.extents[i], std::fabs(ray.origin[i])});
  const float gap = 1e-4f * reach;
  bool apart = false;
  for (int i = 0; i < 3 && !apart; ++i) {
    const float o = ray.origin[i], d = ray.direction[i];
    apart = (o > b.center[i] + b.extents[i] + gap && d >= 0.f) || (o < b.center[i] - b.extents[i] - gap && d <= 0.f);
  }
  if (!apart) return false;
  // The condition number of the linear part is at most |A|^3 / |det A|
  // (Frobenius norm), under 6 for a turn with a near-even scale: only there is
  // the inverse's rounding surely small against the gap. In double, so that
  // neither side overflows.
  const glm::mat4 m = tf.LocalToWorldMatrix();
  const glm::dmat3 a{glm::mat3(m)};
  const double det = glm::determinant(a);
  const double f2 = glm::dot(a[0], a[0]) + glm::dot(a[1], a[1]) + glm::dot(a[2], a[2]);
  return det != 0.0 && f2 * f2 * f2 <= 36.0 * det * det;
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
  const Transform& tf = GetTransform();
  const std::uint32_t version = tf.WorldVersion();
  if (hasBounds_ && version == boundsVersion_ && boundsBoxWrites_ == boxWrites_) return bounds_;
  Vector3 c, s;
  LocalBox(c, s);
  boundsBoxWrites_ = boxWrites_;
  if (hasBounds_ && version == boundsVersion_ && c == boundsCenter_ && s == boundsSize_) return bounds_;
  const Vector3 h = glm::abs(s) * 0.5f;
  const glm::mat4 m = tf.LocalToWorldMatrix();
  // Each corner as m * (corner, 1) forms it, (m0 x + m1 y) + (m2 z + m3 1),
  // from the column products shared between corners: the same bits, a third
  // of the products.
  const glm::vec4 xs[2] = {m[0] * (c.x + -h.x), m[0] * (c.x + h.x)};
  const glm::vec4 ys[2] = {m[1] * (c.y + -h.y), m[1] * (c.y + h.y)};
  const glm::vec4 zs[2] = {m[2] * (c.z + -h.z) + m[3] * 1.f, m[2] * (c.z + h.z) + m[3] * 1.f};
  engine::Bounds b = Bounds::Empty();
  for (int i = 0; i < 8; ++i) b.Encapsulate(Vector3((xs[i & 1] + ys[(i >> 1) & 1]) + zs[(i >> 2) & 1]));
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
  sys->Refresh([](const Collider& c) { return c.WorldBox(); });
  Reach reach(r, maxDistance);
  // The grid only skips colliders the ray surely misses, and of the rest the
  // nearest hit wins, a tie going to the one enabled first, so the answer is
  // that of asking every collider in enable order whatever order they are
  // asked in (the skips below only drop colliders that cannot come nearer).
  // A slot that Touches() the reach with margin e = max of the two margins has
  // its box widened by e meeting the reach, or the reach widened by e meeting
  // its box; each side is listed widened by twice its own margin, which also
  // covers the rounding of those sums, so the two rects share a cell.
  std::vector<std::uint32_t>& found = sys->found;
  found.clear();
  Grid& g = sys->grid;
  const float e = 2.f * reach.margin;
  int x0, z0, x1, z1;
  const bool local = g.Rect(reach.lo.x - e, reach.lo.z - e, reach.hi.x + e, reach.hi.z + e, x0, z0, x1, z1) &&
                     (x1 - x0 + 1) * (z1 - z0 + 1) * 2 <= g.nx * g.nz;
  // The candidates: one cell's list as it stands when the ray lies in one cell
  // (the usual short ray), else the cells' lists merged in enable order.
  const std::uint32_t* list = nullptr;
  std::size_t count = sys->slots.size();
  if (local && g.wide.empty() && x0 == x1 && z0 == z1) {
    const auto& cell = g.Cell(x0, z0);
    list = cell.data();
    count = cell.size();
  } else if (local) {
    found = g.wide;
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        const auto& cell = g.Cell(x, z);
        found.insert(found.end(), cell.begin(), cell.end());
      }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    list = found.data();
    count = found.size();
  }
  Slot* const slots = sys->slots.data();
  std::size_t bestIndex = 0;
  // Nothing below adds or removes colliders.
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = list != nullptr ? list[k] : k;
    const Slot& slot = slots[i];
    if (!reach.Touches(slot)) continue;
    Collider* c = sys->colliders[i];
    if (!mask.Includes(c->Owner().Layer())) continue;
    // Bounds() is the slot's box while the collider is live, and empty otherwise.
    if (!c->IsLive() || !MayHit(slot.bounds, r, best ? best->distance : maxDistance)) continue;
    if (Separated(slot.bounds, r, c->GetTransform())) continue;
    Vector3 n;
    auto t = c->IntersectRay(r, maxDistance, &n);
    if (!t) continue;
    // Ties: the earlier collider. A cell's list is in no particular order.
    if (best && (*t > best->distance || (*t == best->distance && i > bestIndex))) continue;
    RaycastHit hit;
    hit.collider = c;
    hit.object = &c->Owner();
    hit.distance = *t;
    hit.point = r.GetPoint(*t);
    hit.normal = n;
    best = hit;
    bestIndex = i;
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
