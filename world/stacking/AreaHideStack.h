#pragma once
// AreaHideStack: each frame, a carried stack that stands in the area's box is
// hidden (its items turn invisible, it stops exchanging and laying out) and
// shown again once it leaves. Disabling the area shows every stack it hid.

#include <vector>

#include "core/mvvm/BrioBehaviour.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Physics.h"
#include "engine/Ref.h"

namespace World::Stacking {

class ModelStack;

class AreaHideStack : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(AreaHideStack, Core::MVVM::BrioBehaviour)

 public:
  // The set of every enabled stack (ModelStack::Set()).
  static Core::DependencyManagement::EntitySet<ModelStack>& Set();

  // The stacks this area has hidden, in the order it hid them.
  const std::vector<engine::Ref<ModelStack>>& Hidden() const { return hidden_; }
  engine::Collider* Hitbox();

 protected:
  void OnUpdate() override;
  void OnDisable() override;

 private:
  std::vector<engine::Ref<ModelStack>> hidden_;
  // Hitbox's answer once it found one, kept as the lookup keeps a hit.
  Kept<engine::Collider> hitbox_;
};

}  // namespace World::Stacking
