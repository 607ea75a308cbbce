#include "world/stacking/StackInteractor.h"

#include <cstdint>

#include "engine/Object.h"
#include "engine/Transform.h"
#include "world/stacking/ModelStack.h"

namespace World::Stacking {

engine::Collider* StackInteractor::Hitbox() {
  if (engine::Collider* c = hitbox_.TryGet()) return c;
  engine::Collider* found = Owner().GetComponent<engine::Collider>();
  hitbox_ = engine::Ref<engine::Collider>(found);
  box_ = dynamic_cast<const engine::BoxCollider*>(found);
  boxTf_ = box_ != nullptr ? &box_->GetTransform() : nullptr;
  cached_ = false;
  return found;
}

engine::Bounds StackInteractor::RefreshBounds() {
  engine::Collider* hitbox = Hitbox();
  if (hitbox == nullptr) return engine::Bounds::Empty();
  const engine::BoxCollider* box = box_;
  if (box == nullptr) return hitbox->Bounds();
  BoundsKey key;
  key.pose = boxTf_->WorldVersion();
  key.center = box->Center();
  key.size = box->Size();
  key.live = box->IsLive();
  if (!cached_ || !(key == key_)) {
    bounds_ = box->Bounds();
    key_ = key;
    cached_ = true;
  }
  return bounds_;
}

void StackInteractor::Interact(ModelStack* stack) {
  if (stack != nullptr) InteractAt(stack, stack->Tf().Position());
}

void StackInteractor::Emit(ModelStack* stack) {
  if (auto* command = Command()) command->Emit(stack);
}

}  // namespace World::Stacking
