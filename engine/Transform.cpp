/*
 * Keeps world poses in step with local ones by lazy caching. A world-space read climbs the
 * parents, marks the chain as tracked and stores its result; a write changes the local pose and
 * calls Touch, which drops the caches of the tracked subtree and tells watchers. World-space
 * setters convert to the parent's space first, and under a parent they remember the last request
 * so that repeating it is cheap.
 */
#include "engine/Transform.h"

#include <cstring>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/EngineMath.h"
#include "engine/Object.h"

namespace engine {
namespace {
// Bit for bit: a write of -0 over 0 is still a change.
template <class T>
bool Same(const T& a, const T& b) {
  // A NaN also matches itself when its bits are the same, so rewriting one is no change.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

// Writes that change nothing keep the caches (agents and queues write their
// pose every frame, often the same).
void Transform::SetLocalRotation(const Quaternion& q) {
  // Normalized before the comparison, so the stored rotation stays unit length and is compared
  // with what would really be stored.
  const Quaternion n = glm::normalize(q);
  if (Same(n, localRotation_)) return;
  localRotation_ = n;
  Touch();
}
void Transform::SetLocalScale(const Vector3& s) {
  if (Same(s, localScale_)) return;
  localScale_ = s;
  Touch();
}

void Transform::TrackChain() const {
  // Stopping at the first tracked ancestor is enough, because everything above it is tracked
  // already.
  for (const Transform* t = this; t != nullptr && !t->tracked_; t = t->Parent()) t->tracked_ = true;
}

void Transform::InvalidateWorld() const {
  // An untracked transform has no cache below it to drop, and its watcher was
  // told when it was untracked.
  if (!tracked_) return;
  // This also clears tracked_, so further writes return above until something reads the world pose
  // again.
  DropWorld();
  const std::vector<Object*>& children = Owner().Children();
  if (children.empty()) return;  // most writes: no stack to set up
  // Children are visited from an explicit stack (hierarchies can be deep), kept
  // between calls so that a pose write does not allocate.
  thread_local std::vector<const Transform*> stack;
  // The stack is shared by all calls on this thread. A watcher that wrote a transform from inside
  // the loop could re-enter here and clear it mid-walk, which is why watchers must not do so.
  stack.clear();
  for (const Object* c : children) stack.push_back(&c->Tf());
  while (!stack.empty()) {
    const Transform* t = stack.back();
    stack.pop_back();
    // Nothing below an untracked transform is tracked, so the whole branch can be skipped.
    if (!t->tracked_) continue;
    t->DropWorld();
    for (const Object* c : t->Owner().Children()) stack.push_back(&c->Tf());
  }
}

void Transform::AddMoveWatch(MoveCall fn, void* context) const {
  for (const MoveWatch& w : moveWatches_)
    if (w.fn == fn && w.context == context) return;
  moveWatches_.push_back({fn, context});
}

void Transform::RemoveMoveWatch(MoveCall fn, void* context) const {
  // Removing a pair that was never added does nothing.
  std::erase_if(moveWatches_, [&](const MoveWatch& w) { return w.fn == fn && w.context == context; });
}

glm::mat4 Transform::LocalToWorldMatrix() const {
  if ((cached_ & kMatrix) != 0) return worldMatrix_;
  // Applied right to left: scale, rotation, then translation. With scale 2, no rotation and
  // position (5,0,0), the point (1,0,0) lands on (7,0,0).
  glm::mat4 local = glm::translate(glm::mat4(1.f), localPosition_) * glm::mat4_cast(localRotation_) *
                    glm::scale(glm::mat4(1.f), localScale_);
  if (const Transform* p = Parent()) local = p->LocalToWorldMatrix() * local;
  // A cache bit set on an untracked transform would outlive later writes, since InvalidateWorld
  // returns early for those.
  Track();
  worldMatrix_ = local;
  cached_ |= kMatrix;
  return local;
}

glm::mat4 Transform::WorldToLocalMatrix() const {
  if ((cached_ & kInverse) != 0) return inverseMatrix_;
  inverseMatrix_ = glm::inverse(LocalToWorldMatrix());
  cached_ |= kInverse;  // tracked by the matrix read above
  return inverseMatrix_;
}

Vector3 Transform::ComputePosition() const {
  // Composed step by step up the chain, not from the parent's cached position:
  // the rounding stays that of an uncached read.
  const Transform* p = Parent();
  const Vector3 pos = p != nullptr ? p->TransformPoint(localPosition_) : localPosition_;
  Track();
  worldPosition_ = pos;
  cached_ |= kPosition;
  return pos;
}

void Transform::SetPosition(const Vector3& pos) {
  if (AskedBefore(kPosition, askedPositionAt_) && Same(pos, askedPosition_)) return;
  const Transform* p = Parent();
  if (p == nullptr) {
    // Without a parent, world and local position are the same, so no conversion or remembered
    // request is needed.
    if (Same(pos, localPosition_)) return;
    localPosition_ = pos;
    Touch();
    return;
  }
  // Under an unrotated parent at (10,0,0) with scale 2, asking for (14,0,0) stores local (2,0,0).
  const Vector3 local = p->InverseTransformPoint(pos);
  if (!Same(local, localPosition_)) {
    localPosition_ = local;
    Touch();
  }
  askedPosition_ = pos;
  // Read after Touch, which may have moved the version. WorldVersion also tracks the transform
  // again; without that, AskedBefore would fail on the next identical request.
  askedPositionAt_ = WorldVersion();
  asked_ |= kPosition;
}

Quaternion Transform::ComputeRotation() const {
  const Transform* p = Parent();
  // Unlike the position, this builds on the parent's cached rotation; normalizing keeps rounding
  // from building up along the chain.
  const Quaternion rot = p != nullptr ? glm::normalize(p->Rotation() * localRotation_) : localRotation_;
  Track();
  worldRotation_ = rot;
  cached_ |= kRotation;
  return rot;
}

void Transform::SetRotation(const Quaternion& q) {
  if (AskedBefore(kRotation, askedRotationAt_) && Same(q, askedRotation_)) return;
  const Transform* p = Parent();
  if (p == nullptr) {
    const Quaternion local = glm::normalize(q);
    if (Same(local, localRotation_)) return;
    localRotation_ = local;
    Touch();
    return;
  }
  // World rotation is parent times local, so the parent's inverse goes on the left. With the
  // parent turned 90 degrees about Y and 120 asked about the same axis, local becomes 30.
  const Quaternion local = glm::normalize(glm::inverse(p->Rotation()) * q);
  if (!Same(local, localRotation_)) {
    localRotation_ = local;
    Touch();
  }
  askedRotation_ = q;
  askedRotationAt_ = WorldVersion();
  asked_ |= kRotation;
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  // The order does not affect the final pose, as neither conversion reads this transform's own
  // local values.
  SetPosition(p);
  SetRotation(q);
}

Vector3 Transform::ComputeLossyScale() const {
  const Transform* p = Parent();
  // Multiplied per axis: parent (2,2,2) and local (1,3,1) give (2,6,2).
  const Vector3 scale = p != nullptr ? p->LossyScale() * localScale_ : localScale_;
  Track();
  worldScale_ = scale;
  cached_ |= kScale;
  return scale;
}

Vector3 Transform::Forward() const { return Rotation() * Vector3(0, 0, 1); }
Vector3 Transform::Up() const { return Rotation() * Vector3(0, 1, 0); }
Vector3 Transform::Right() const { return Rotation() * Vector3(1, 0, 0); }

void Transform::SetForward(const Vector3& forward) {
  if (Vectors::Normalize(forward) == Vectors::Zero) return;
  SetRotation(Rotations::LookRotation(forward, Vectors::Up));
}

Vector3 Transform::LocalEulerAngles() const { return Rotations::ToEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Rotations::FromEuler(degrees)); }
Vector3 Transform::EulerAngles() const { return Rotations::ToEuler(Rotation()); }
void Transform::SetEulerAngles(const Vector3& degrees) { SetRotation(Rotations::FromEuler(degrees)); }

void Transform::Rotate(const Vector3& degrees, Space space) {
  const Quaternion turn = Rotations::FromEuler(degrees);
  if (space == Space::Self) {
    // On the right, the turn acts about the object's own axes; on the left, as below, about the
    // world's.
    SetLocalRotation(localRotation_ * turn);
  } else {
    SetRotation(turn * Rotation());
  }
}

void Transform::Rotate(const Vector3& axis, float degrees, Space space) {
  const Quaternion turn = Rotations::AngleAxis(degrees, axis);
  if (space == Space::Self) {
    SetLocalRotation(localRotation_ * turn);
  } else {
    SetRotation(turn * Rotation());
  }
}

void Transform::Translate(const Vector3& offset, Space space) {
  // A Self offset is rotated but not scaled: moving by (0,0,1) covers one world unit along Forward
  // even when the object's scale is 2.
  SetPosition(Position() + (space == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
  const Vector3 d = worldPoint - Position();
  // With no direction to face, the current rotation is kept.
  if (Vectors::Normalize(d) == Vectors::Zero) return;
  SetRotation(Rotations::LookRotation(d, worldUp));
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
  // Uses the stored local values at each level rather than any cache, so calling it neither needs
  // nor creates tracking.
  Vector3 inParent = localPosition_ + localRotation_ * (localScale_ * local);
  if (const Transform* p = Parent()) return p->TransformPoint(inParent);
  return inParent;
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  Vector3 inParent = world;
  // The ancestors are undone first, outermost to nearest, and this transform's own move, rotation
  // and scale last: the exact reverse of TransformPoint.
  if (const Transform* p = Parent()) inParent = p->InverseTransformPoint(world);
  Vector3 v = glm::inverse(localRotation_) * (inParent - localPosition_);
  // An axis of zero scale flattens every local coordinate to the same place, so 0 is returned for
  // it instead of infinity or NaN.
  auto safeDiv = [](float a, float s) { return s == 0.f ? 0.f : a / s; };
  return {safeDiv(v.x, localScale_.x), safeDiv(v.y, localScale_.y), safeDiv(v.z, localScale_.z)};
}

Vector3 Transform::TransformDirection(const Vector3& local) const { return Rotation() * local; }
Vector3 Transform::InverseTransformDirection(const Vector3& world) const {
  return glm::inverse(Rotation()) * world;
}

Vector3 Transform::TransformVector(const Vector3& local) const {
  // Positions are left out at every level, so only rotation and scale affect the vector.
  Vector3 v = localRotation_ * (localScale_ * local);
  if (const Transform* p = Parent()) return p->TransformVector(v);
  return v;
}

void Transform::CopySettingsFrom(const Component& src, const CloneMap& map) {
  Component::CopySettingsFrom(src, map);
  // The cast is unchecked, so src must be a Transform.
  const auto& s = static_cast<const Transform&>(src);
  localPosition_ = s.localPosition_;
  localRotation_ = s.localRotation_;
  localScale_ = s.localScale_;
  // One Touch after all three fields counts the copy as a single pose write and drops any caches
  // built on the old pose.
  Touch();
}

}  // namespace engine
