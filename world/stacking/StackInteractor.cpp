#include "world/stacking/StackInteractor.h"

#include "world/stacking/ModelStack.h"

namespace World::Stacking {

engine::Collider* StackInteractor::Hitbox() { return ResolveComponent<engine::Collider>(false).TryGet(); }

void StackInteractor::Interact(ModelStack* stack) {
  if (stack == nullptr) return;
  engine::Collider* hitbox = Hitbox();
  if (hitbox == nullptr || !hitbox->Bounds().Contains(stack->Tf().Position())) return;
  if (auto* command = Command()) command->Emit(stack);
}

}  // namespace World::Stacking
