/*
 * Keeps the set of enabled zoom areas, which CameraState searches for one holding its anchor;
 * enabling adds an area, disabling removes it.
 */
#include "world/camera/ComponentCameraZoomArea.h"

#include "core/services/locator/BrioLocator.h"

namespace World::Camera {

Core::DependencyManagement::EntitySet<ComponentCameraZoomArea>& ComponentCameraZoomArea::Set() {
  return Core::DependencyManagement::BrioLocator::Set<ComponentCameraZoomArea>();
}

void ComponentCameraZoomArea::OnEnable() { Set().Add(this); }

void ComponentCameraZoomArea::OnDisable() { Set().Remove(this); }

}  // namespace World::Camera
