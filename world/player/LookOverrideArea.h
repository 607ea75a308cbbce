#pragma once
// LookOverrideArea: while the walker's body stands inside the world bounds of
// the collider on this object, the body faces `lookTarget` instead of its
// walking direction. A member of Set() while enabled; the newest area that
// holds the body wins.

#include "core/mvvm/BrioBehaviour.h"
#include "core/services/locator/EntitySet.h"
#include "engine/Fields.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace World::Player {

class LookOverrideArea : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(LookOverrideArea, Core::MVVM::BrioBehaviour)

 public:
  engine::Ref<engine::Transform> lookTarget;
  BRIO_FIELDS(lookTarget)

  static Core::DependencyManagement::EntitySet<LookOverrideArea>& Set();

  // The collider on this object; none when it has no collider.
  engine::Ref<engine::Collider> Hitbox() { return ResolveComponent<engine::Collider>(false); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace World::Player
