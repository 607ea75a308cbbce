#pragma once
// LookCameraComponent: a billboard, turned to the camera's rotation each frame
// by ServiceLookCameraSystem's job. Enabling one marks the job's transform
// list for a rebuild; disabling one does not, so a disabled billboard keeps
// being turned until the next rebuild.

#include "core/mvvm/BrioBehaviour.h"
#include "core/services/locator/EntitySet.h"

namespace World::Camera {

class LookCameraComponent : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(LookCameraComponent, Core::MVVM::BrioBehaviour)

 public:
  static Core::DependencyManagement::EntitySet<LookCameraComponent>& Set();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace World::Camera
