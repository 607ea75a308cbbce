#pragma once
// CameraState: a camera pose anchor. Its position is the point looked at, its
// forward axis the view direction; the camera stands Distance() behind it.
// The camera service eases towards the focused state after each frame (Track):
// position and rotation both close clamp01(speed x frame time) of the gap, so a
// long frame or the fifteen-fold prewarm lands on the pose instead of
// overshooting it. Only the tracked state zooms: inside the newest zoom area
// that holds the anchor its Zoom eases to the area's factor, outside to 1.
// A state forgets itself when destroyed.

#include "core/mvvm/BrioBehaviour.h"
#include "core/services/locator/EntitySet.h"
#include "engine/Fields.h"

namespace World::Camera {

class ComponentCameraZoomArea;
class ServiceCamera;

class CameraState : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(CameraState, Core::MVVM::BrioBehaviour)

 public:
  float speed = 3.f;
  float distance = 20.f;
  BRIO_FIELDS(speed, distance)

  // Current zoom factor (runtime state).
  float Zoom = 1.f;

  // The same set as ComponentCameraZoomArea::Set().
  static Core::DependencyManagement::EntitySet<ComponentCameraZoomArea>& ZoomAreas();

  // The camera service, or null when none is registered.
  static ServiceCamera* Camera();
  bool IsFocused() const;
  // distance x Zoom x AspectRatio().
  float Distance() const;
  // max(1.7, height / width of the main display): taller screens step back.
  static float AspectRatio();
  // Where the camera stands for this state at its current zoom.
  engine::Vector3 GoalPosition() const;

  void Focus();
  void Forget();
  // Focuses and puts the camera on the pose at once.
  void Warp();
  // One easing step of `cam` towards this state.
  void Track(ServiceCamera& cam);

 protected:
  void OnDestroy() override;

 private:
  void ZoomStep(float t);
};

}  // namespace World::Camera
