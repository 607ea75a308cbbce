#pragma once
// Transform: every object's pose. Stored locally (position, rotation, scale) and
// composed with the parent's on read; rotations are unit quaternions. World-space
// reads are cached per transform and dropped for the whole subtree when a local
// pose or a parent changes, so repeated reads of a still pose cost nothing.

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

// Which axes a relative rotation or move is about.
enum class Space { Self, World };

class Transform : public Component {
  BRIO_COMPONENT(Transform, Component)

 public:
  Vector3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(const Vector3& p) {
    if (std::memcmp(&p, &localPosition_, sizeof p) == 0) return;  // bit for bit: -0 over 0 is a change
    localPosition_ = p;
    Touch();
  }
  Quaternion LocalRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& q);
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(const Vector3& s);

  Vector3 Position() const { return (cached_ & kPosition) != 0 ? worldPosition_ : ComputePosition(); }
  void SetPosition(const Vector3& p);
  Quaternion Rotation() const { return (cached_ & kRotation) != 0 ? worldRotation_ : ComputeRotation(); }
  void SetRotation(const Quaternion& q);
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  // Product of the scales up the hierarchy (exact without rotated non-uniform scale).
  Vector3 LossyScale() const { return (cached_ & kScale) != 0 ? worldScale_ : ComputeLossyScale(); }

  Vector3 Forward() const;
  Vector3 Up() const;
  Vector3 Right() const;
  // Turns the object so that its forward is `forward`, with world up (a zero
  // direction leaves the rotation alone).
  void SetForward(const Vector3& forward);

  // Euler angles in degrees (Z-X-Y order, see EngineMath.h), read back from the
  // stored rotation and normalised to [0, 360).
  Vector3 LocalEulerAngles() const;
  void SetLocalEulerAngles(const Vector3& degrees);
  Vector3 EulerAngles() const;
  void SetEulerAngles(const Vector3& degrees);
  // Turns by `degrees` (Euler) about the object's own axes or the world's.
  void Rotate(const Vector3& degrees, Space space = Space::Self);
  void Rotate(const Vector3& axis, float degrees, Space space = Space::Self);
  void Translate(const Vector3& offset, Space space = Space::Self);
  // Turns the forward towards the point; nothing when the point is the position.
  void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vectors::Up);

  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const;  // rotation only
  Vector3 InverseTransformDirection(const Vector3& world) const;
  Vector3 TransformVector(const Vector3& local) const;  // rotation and scale
  glm::mat4 LocalToWorldMatrix() const;
  glm::mat4 WorldToLocalMatrix() const;

  Transform* Parent() const { return parent_; }

  void CopySettingsFrom(const Component& src, const CloneMap& map) override;

  // Listeners of pose writes (agents and colliders that follow their transform).
  std::uint32_t Version() const { return version_; }
  // Moves whenever this transform's world pose may have changed: its own local
  // pose, an ancestor's, or a reparenting anywhere above it.
  std::uint32_t WorldVersion() const {
    Track();
    return worldVersion_;
  }
  // Pose writes and reparentings of every transform of the process, counted
  // together: a cached world-space result (a collider's bounds, say) is still
  // good while this has not moved. A write that leaves the local pose as it
  // was is not counted. Main thread only, like every transform.
  static std::uint64_t PoseWrites() { return poseWrites_; }

  // One follower (an agent) can have a flag of its own raised whenever this
  // world pose may have changed, so that it need not read the pose every frame
  // to find out. Clear the flag, then read Position(): only a pose read since
  // its last change is watched. nullptr stops; the watcher must stop before it dies.
  void WatchMoves(bool* flag) const { moveFlag_ = flag; }
  bool* MovesWatcher() const { return moveFlag_; }

  // Any number of further watchers, each a call `fn(context)` made when the
  // flag above would be raised (same rule: armed by a pose read since the last
  // change). The call runs inside a pose write: it may only note the move,
  // never write a transform nor change this list. Adding the same pair twice
  // keeps one; a watcher removes itself before it dies.
  using MoveCall = void (*)(void* context);
  void AddMoveWatch(MoveCall fn, void* context) const;
  void RemoveMoveWatch(MoveCall fn, void* context) const;

 private:
  friend class Object;
  friend class World;
  void Touch() {
    ++version_;
    ++poseWrites_;
    if (tracked_) InvalidateWorld();
  }
  // Drops the world caches of this transform and every descendant holding one.
  void InvalidateWorld() const;
  // Drops this transform's own caches and tells its watchers.
  void DropWorld() const {
    tracked_ = false;
    cached_ = 0;
    ++worldVersion_;
    if (moveFlag_ != nullptr) *moveFlag_ = true;
    for (const MoveWatch& w : moveWatches_) w.fn(w.context);
  }
  // Marks this transform and its ancestors as holding caches, which a later
  // write above must drop. Invariant: a tracked transform's parent is tracked,
  // so the drop stops at the first untracked one.
  void Track() const {
    if (!tracked_) TrackChain();
  }
  void TrackChain() const;
  bool AskedBefore(std::uint8_t bit, std::uint32_t at) const {
    return (asked_ & bit) != 0 && tracked_ && worldVersion_ == at;
  }
  Vector3 ComputePosition() const;
  Quaternion ComputeRotation() const;
  Vector3 ComputeLossyScale() const;

  enum : std::uint8_t { kPosition = 1, kRotation = 2, kScale = 4, kMatrix = 8, kInverse = 16 };
  static inline std::uint64_t poseWrites_ = 0;

  Vector3 localPosition_{0, 0, 0};
  Quaternion localRotation_{1, 0, 0, 0};
  Vector3 localScale_{1, 1, 1};
  std::uint32_t version_ = 0;
  // The owner's parent's transform, kept by Object and World with the
  // parent link: read on every world-space ask up the chain.
  Transform* parent_ = nullptr;

  // World caches; valid where `cached_` has the bit.
  mutable std::uint32_t worldVersion_ = 0;
  mutable std::uint8_t cached_ = 0;
  mutable bool tracked_ = false;
  mutable bool* moveFlag_ = nullptr;
  struct MoveWatch {
    MoveCall fn;
    void* context;
  };
  mutable std::vector<MoveWatch> moveWatches_;
  // The last world position / rotation asked of a child transform, and the
  // world version that write left: the same ask while the version holds would
  // compute the same local pose again, so it returns at once.
  std::uint8_t asked_ = 0;  // kPosition, kRotation
  std::uint32_t askedPositionAt_ = 0;
  std::uint32_t askedRotationAt_ = 0;
  Vector3 askedPosition_{0, 0, 0};
  Quaternion askedRotation_{1, 0, 0, 0};
  mutable Vector3 worldPosition_{0, 0, 0};
  mutable Quaternion worldRotation_{1, 0, 0, 0};
  mutable Vector3 worldScale_{1, 1, 1};
  mutable glm::mat4 worldMatrix_{1.f};
  mutable glm::mat4 inverseMatrix_{1.f};
};

}  // namespace engine
