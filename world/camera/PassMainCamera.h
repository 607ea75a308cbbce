#pragma once
// PassMainCamera: hands the level's camera to the canvas on its object. For
// every registration of a live camera service (the current one at creation
// included) a screen-space overlay canvas is switched to camera mode at plane
// distance 1 on the "Overlay" sorting layer, keeping its sorting order; a
// world-space canvas only gets the camera.

#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/Listener.h"
#include "core/services/locator/SingleContainer.h"
#include "engine/Ref.h"
#include "engine/UI.h"

namespace World::Camera {

class ServiceCamera;

class PassMainCamera : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(PassMainCamera, Core::MVVM::BrioBehaviour)

 public:
  engine::Ref<engine::Canvas> Cnv() { return ResolveComponent<engine::Canvas>(false); }
  static Core::DependencyManagement::SingleContainer<ServiceCamera>& CameraContainer();

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnService(ServiceCamera* const& service);
  Core::MVVM::Listener<ServiceCamera*> ServiceListener() {
    return Core::MVVM::MakeListener<&PassMainCamera::OnService>(this);
  }
};

}  // namespace World::Camera
