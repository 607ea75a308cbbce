#pragma once
// ComponentCameraZoomArea: while a tracked camera state's anchor stands inside
// the world bounds of the collider on this object, the state's zoom eases to
// `zoom`. Areas are a member of Set() while enabled; the newest one that holds
// the anchor wins.

#include "core/mvvm/BrioBehaviour.h"
#include "core/services/locator/EntitySet.h"
#include "engine/Fields.h"
#include "engine/Physics.h"
#include "engine/Ref.h"

namespace World::Camera {

class ComponentCameraZoomArea : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ComponentCameraZoomArea, Core::MVVM::BrioBehaviour)

 public:
  float zoom = 1.f;
  BRIO_FIELDS(zoom)

  static Core::DependencyManagement::EntitySet<ComponentCameraZoomArea>& Set();

  // The collider on this object; none when it has no collider.
  engine::Ref<engine::Collider> Hitbox() { return ResolveComponent<engine::Collider>(false); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace World::Camera
