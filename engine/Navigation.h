#pragma once
// Navigation agents on a simple walkable area: rectangles on a flat floor
// (floor height 0 and the whole floor walkable until a test says otherwise).
// Paths are straight lines; there are no obstacles.
//
// Rules the game relies on:
//  - Agents move in the motion stage, kinematically at `speed` on scaled
//    frame time, at floor height (+ base offset). They never turn their object.
//  - Arrival: an agent comes to rest once its horizontal distance to the
//    destination is at most half its stopping distance (on the point itself
//    when the stopping distance is 0), so a strict "closer than the stopping
//    distance" test passes for destinations on the floor.
//  - Velocity is exactly zero at rest, while stopped, when disabled, and on a
//    frame with no scaled time.
//  - Writing the object's position moves the agent there (projected to the
//    floor); the transform itself keeps what was written until the agent walks.
//  - A disabled agent does not move and is off the area; enabling it again
//    places it on the floor where its object stands, without a path.

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

namespace detail {
struct NavSystem;
struct AgentEntry;
}  // namespace detail

class Navigation {
 public:
  static float FloorHeight();
  static void SetFloorHeight(float y);
  // Adds a walkable rectangle given by two x-z corners (edges included). With
  // no rectangle the whole floor is walkable.
  static void AddWalkableRect(const Vector2& cornerXZ, const Vector2& oppositeCornerXZ);
  static void ClearWalkableArea();
  // Whether the horizontal position lies on the area (height ignored).
  static bool IsWalkable(const Vector3& p);
  // The nearest point of the area, at floor height.
  static Vector3 ClampToArea(const Vector3& p);
  // Agents enabled in this world, in enable order.
  static std::size_t AgentCount();
};

class NavAgent : public Component {
  BRIO_COMPONENT(NavAgent, Component)

 public:
  // Refused (error logged, false) unless the agent is active, enabled and on
  // the area. The destination is moved onto the area and the floor.
  bool SetDestination(const Vector3& target);
  Vector3 Destination() const { return destination_; }
  bool HasPath() const { return hasPath_; }
  void ResetPath();
  // Horizontal distance left to the destination; 0 without a path.
  float RemainingDistance() const;

  float Speed() const { return speed_; }
  void SetSpeed(float s) {
    speed_ = s < 0.f ? 0.f : s;
    Wake();
  }
  float StoppingDistance() const { return stoppingDistance_; }
  void SetStoppingDistance(float d) {
    stoppingDistance_ = d < 0.f ? 0.f : d;
    Wake();
  }
  // Height of the object above the agent's floor point.
  float BaseOffset() const { return baseOffset_; }
  void SetBaseOffset(float h) { baseOffset_ = h; }
  // Halts where it stands (the path is kept); false resumes.
  bool IsStopped() const { return stopped_; }
  void SetIsStopped(bool stopped);

  Vector3 Velocity() const { return velocity_; }
  bool IsOnArea() const;
  // The agent's point on the floor.
  Vector3 FloorPosition() const { return position_; }

  // Places the agent at once (path cleared); false when the point is off the area.
  bool Warp(const Vector3& position);
  // Moves by the horizontal part of `offset` at once, clamped to the area; it
  // adds to any walking and leaves Velocity alone.
  void Move(const Vector3& offset);

  BRIO_FIELDS(speed_, stoppingDistance_, baseOffset_)

  // Used by the motion system.
  void Step(float dt);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend struct detail::NavSystem;
  void SyncFromTransform();
  void WriteTransform();
  // After a read of the pose into lastWritten_: clean until the pose moves.
  void PoseRead();
  // Something a resting agent's step reads has changed: it steps again.
  void Wake();
  bool PoseMoved() const;
  detail::AgentEntry* Entry() const;

  float speed_ = 3.5f;
  float stoppingDistance_ = 0.f;
  float baseOffset_ = 0.f;

  Vector3 position_{0, 0, 0};
  Vector3 destination_{0, 0, 0};
  Vector3 velocity_{0, 0, 0};
  Vector3 lastWritten_{0, 0, 0};
  // The last target asked for, and the area it was clamped on: asking again
  // for the same one (the game does, every frame) clamps nothing.
  Vector3 askedTarget_{0, 0, 0};
  std::uint64_t askedArea_ = 0;
  // While enabled, the agent's entry in its world's list (see NavSystem): it
  // holds the flag the transform raises when the pose may have moved since
  // lastWritten_ was read (always up while another follower watches it).
  std::size_t entry_ = kNoEntry;
  detail::NavSystem* system_ = nullptr;  // the world's, while enabled
  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
  bool watching_ = false;
  bool hasPath_ = false;
  bool stopped_ = false;
  bool onArea_ = false;
};

}  // namespace engine
