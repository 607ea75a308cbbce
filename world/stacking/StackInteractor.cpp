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
  cached_ = false;
  return found;
}

engine::Bounds StackInteractor::RefreshBounds() {
  engine::Collider* hitbox = Hitbox();
  if (hitbox == nullptr) return engine::Bounds::Empty();
  const engine::BoxCollider* box = box_;
  if (box == nullptr) return hitbox->Bounds();
  // No transform anywhere has moved since the last check: only the box and
  // its liveness can have changed.
  const std::uint64_t writes = engine::Transform::PoseWrites();
  if (cached_ && writes == poseWrites_) {
    const bool live = enabled_ ? box->Enabled() && !box->IsPendingDestroy() : box->IsLive();
    if (box->Center() == key_.center && box->Size() == key_.size && live == key_.live) return bounds_;
  }
  poseWrites_ = writes;
  BoundsKey key;
  for (const engine::Transform* t = &hitbox->GetTransform(); t != nullptr; t = t->Parent()) {
    key.pose = key.pose * 1099511628211ull ^ reinterpret_cast<std::uintptr_t>(t);
    key.pose = key.pose * 1099511628211ull ^ t->Version();
  }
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
