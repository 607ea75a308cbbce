#pragma once
// ComponentOverlayPointer: a screen-space marker (its own rectangle, on a
// camera-mode canvas at plane distance 1 whose local units are pixels) that
// follows a world target. While the camera service can see the target (or
// always, with `trackOnlyVisible`) it sits over the point `elevation` above
// the target; otherwise it is held inside the screen less the paddings and its
// arrow turns towards the target.
//
// A target behind the camera is off screen (the camera service does not see
// it). Its direction from the camera has almost no sideways part when it is
// nearly straight behind, so the marker is pushed out along that part to the
// border of the held rectangle (straight down for a target straight behind):
// it always sits on a screen edge rather than mid-screen.

#include "core/mvvm/BrioBehaviour.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/UI.h"

namespace World::Camera {
class ServiceCamera;
}

namespace World::Player {

class ComponentOverlayPointer : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ComponentOverlayPointer, Core::MVVM::BrioBehaviour)

 public:
  engine::Ref<engine::Transform> pointer;
  float paddingX = 32.f;
  float paddingY = 32.f;
  bool lerp = true;
  float lerpSpeed = 16.f;
  float elevation = 2.f;
  bool trackOnlyVisible = false;
  engine::Ref<engine::Transform> target;
  BRIO_FIELDS(pointer, paddingX, paddingY, lerp, lerpSpeed, elevation, trackOnlyVisible, target)

  // The camera service (required: throws when none is registered).
  static World::Camera::ServiceCamera& Viewport();
  engine::Ref<engine::RectTransform> Pointer() { return ResolveComponent<engine::RectTransform>(false); }

  // Whether the last frame used the off-screen behaviour.
  bool OffScreen() const { return _offScreen; }

 protected:
  void OnUpdate() override;

 private:
  bool _offScreen = false;
};

}  // namespace World::Player
