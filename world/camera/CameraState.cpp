/*
 * Eases the camera towards a pose anchor and drives that anchor's zoom. In its late update the
 * service calls Track on its front state, which advances Zoom first and then moves the camera
 * towards the goal derived from it. Focus, Forget and Warp go through the registered service and
 * do nothing when there is none.
 */
#include "world/camera/CameraState.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/EngineMath.h"
#include "engine/Physics.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "world/camera/ComponentCameraZoomArea.h"
#include "world/camera/ServiceCamera.h"

namespace World::Camera {

Core::DependencyManagement::EntitySet<ComponentCameraZoomArea>& CameraState::ZoomAreas() {
  return ComponentCameraZoomArea::Set();
}

ServiceCamera* CameraState::Camera() { return ServiceCamera::Container().Resolve(true); }

bool CameraState::IsFocused() const {
  ServiceCamera* cam = Camera();
  return cam != nullptr && cam->Contains(*this);
}

float CameraState::AspectRatio() {
  const auto& displays = engine::Screen::Displays();
  const engine::Display d = displays.empty() ? engine::Display{engine::Screen::Width(), engine::Screen::Height()}
                                             : displays.front();
  // Keeps the division below from a zero width. A 1080 x 2400 display gives 2.22; a 1920 x 1080
  // one gives 0.56, raised to 1.7.
  if (d.renderingWidth <= 0) return 1.7f;
  return std::max(1.7f, static_cast<float>(d.renderingHeight) / static_cast<float>(d.renderingWidth));
}

float CameraState::Distance() const { return distance * Zoom * AspectRatio(); }

engine::Vector3 CameraState::GoalPosition() const {
  const engine::Transform& t = Tf();
  return t.Position() - t.Forward() * Distance();
}

void CameraState::Focus() {
  if (ServiceCamera* cam = Camera()) cam->Focus(*this);
}

void CameraState::Forget() {
  if (ServiceCamera* cam = Camera()) cam->Forget(*this);
}

void CameraState::Warp() {
  ServiceCamera* cam = Camera();
  if (cam == nullptr) return;
  cam->Focus(*this);
  // Uses Zoom as it stands, so an area's factor still eases in afterwards.
  cam->Tf().SetPositionAndRotation(GoalPosition(), Tf().Rotation());
}

void CameraState::ZoomStep(float t) {
  const float b = engine::Scalars::Clamp01(t);
  const engine::Vector3 anchor = Tf().Position();
  for (ComponentCameraZoomArea* area : ZoomAreas()) {
    const engine::Collider* box = area->Hitbox().TryGet();
    // Areas without a collider are passed over; the first one holding the anchor ends the search.
    if (box == nullptr || !box->Bounds().Contains(anchor)) continue;
    Zoom += b * (area->zoom - Zoom);
    return;
  }
  Zoom += b * (1.f - Zoom);
}

void CameraState::Track(ServiceCamera& cam) {
  const float t = speed * engine::Time::DeltaTime();
  // Zoom moves before GoalPosition() reads it. With speed 3 and a 0.02 s frame, both steps close
  // 6% of their gap.
  ZoomStep(t);
  engine::Transform& camera = cam.Tf();
  const float step = engine::Scalars::Clamp01(t);
  camera.SetPositionAndRotation(engine::Vectors::Lerp(camera.Position(), GoalPosition(), step),
                                engine::Rotations::Nlerp(camera.Rotation(), Tf().Rotation(), step));
}

void CameraState::OnDestroy() { Forget(); }

}  // namespace World::Camera
