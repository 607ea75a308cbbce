#pragma once
// ServiceCamera: the level's one camera, on the camera object. It keeps the
// focused camera states, most recently focused first, and after each frame
// eases the camera towards the first one (CameraState::Track). With no state
// focused the camera is left where it is.
//
// CantSee tells whether a world point is comfortably on screen: outside the
// viewport band 0.05..0.95 across or 0..0.95 up, or at or behind the camera's
// plane (depth 0 or less: a point behind the camera projects through the lens
// onto the screen, mirrored, and must not count as seen).

#include <list>

#include "core/mvvm/BrioBehaviour.h"
#include "core/services/locator/SingleContainer.h"
#include "engine/Camera.h"
#include "engine/Math.h"
#include "engine/Ref.h"

namespace World::Camera {

class CameraState;

class ServiceCamera : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ServiceCamera, Core::MVVM::BrioBehaviour)

 public:
  static Core::DependencyManagement::SingleContainer<ServiceCamera>& Container();

  // Most recently focused first. Entries are never dead for long: a state
  // forgets itself when destroyed, and a dead one found at the front is dropped.
  const std::list<engine::Ref<CameraState>>& States() const { return _states; }
  // The first state; none when the list is empty.
  CameraState* CurrentState() const;

  // Moves the state to the front (without duplicating it).
  void Focus(CameraState& state);
  // Removes it; the next state (if any) takes over from where the camera is.
  void Forget(CameraState& state);
  bool Contains(const CameraState& state) const;

  bool CantSee(const engine::Vector3& point);
  bool CantSee(const engine::Transform& t) { return CantSee(t.Position()); }
  bool CanSee(const engine::Vector3& point) { return !CantSee(point); }
  bool CanSee(const engine::Transform& t) { return !CantSee(t); }

  // The engine camera on this object (none when the object has no camera).
  engine::Camera* Camera();

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void OnLateUpdate() override;

 private:
  std::list<engine::Ref<CameraState>> _states;
};

}  // namespace World::Camera
