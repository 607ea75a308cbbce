/*
 * Gives the live camera service's engine camera to the canvas on the same object. The listener is
 * attached at creation and removed at destruction. Each notification runs OnService, which checks
 * both service and canvas before changing anything.
 */
#include "world/camera/PassMainCamera.h"

#include "engine/Instance.h"
#include "world/camera/ServiceCamera.h"

namespace World::Camera {

Core::DependencyManagement::SingleContainer<ServiceCamera>& PassMainCamera::CameraContainer() {
  return ServiceCamera::Container();
}

void PassMainCamera::OnCreate() { CameraContainer().Observable.AddListener(ServiceListener()); }

void PassMainCamera::OnDestroy() { CameraContainer().Observable.RemoveListener(ServiceListener()); }

void PassMainCamera::OnService(ServiceCamera* const& service) {
  // A service destroyed without detaching is not live.
  if (service == nullptr || CameraContainer().Resolve(true) != service) return;
  engine::Canvas* canvas = Cnv().TryGet();
  if (canvas == nullptr) return;
  // Read before the mode and layer change and written back last, so the canvas keeps its order
  // whatever those calls do to it.
  const int order = canvas->SortingOrder();
  if (canvas->GetRenderMode() == engine::RenderMode::ScreenSpaceOverlay)
    canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
  canvas->SetWorldCamera(engine::Ref<engine::Camera>(service->Camera()));
  if (canvas->GetRenderMode() == engine::RenderMode::ScreenSpaceCamera) {
    canvas->SetPlaneDistance(1.f);
    canvas->SetSortingLayerName("Overlay");
  }
  canvas->SetSortingOrder(order);
}

}  // namespace World::Camera
