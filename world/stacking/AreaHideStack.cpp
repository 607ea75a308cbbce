/*
 * Hides and shows carried stacks as they enter and leave one box. Each frame OnUpdate tests every
 * enabled stack's position against the box and calls SetHidden only on a crossing, using hidden_
 * to remember which stacks are inside. OnDisable empties that list and shows what was in it.
 */
#include "world/stacking/AreaHideStack.h"

#include <algorithm>

#include "world/stacking/ModelStack.h"

namespace World::Stacking {

Core::DependencyManagement::EntitySet<ModelStack>& AreaHideStack::Set() { return ModelStack::Set(); }

engine::Collider* AreaHideStack::Hitbox() { return KeepComponent(hitbox_); }

void AreaHideStack::OnUpdate() {
  engine::Collider* hitbox = Hitbox();
  const engine::Bounds bounds = hitbox != nullptr ? hitbox->Bounds() : engine::Bounds::Empty();
  // Stacks destroyed while hidden here drop out.
  std::erase_if(hidden_, [](const engine::Ref<ModelStack>& s) { return !s; });
  // A stack disabled while hidden is not in this set, so it stays in hidden_ until it is enabled
  // again outside or the area is disabled.
  for (ModelStack* stack : Set()) {
    const bool inside = bounds.Contains(stack->Tf().Position());
    // Most stacks are out and none hidden here: nothing to look up.
    if (!inside && hidden_.empty()) continue;
    const engine::Ref<ModelStack> ref(stack);
    const auto it = std::find(hidden_.begin(), hidden_.end(), ref);
    if (inside && it == hidden_.end()) {
      hidden_.push_back(ref);
      stack->SetHidden(true);
    } else if (!inside && it != hidden_.end()) {
      hidden_.erase(it);
      stack->SetHidden(false);
    }
  }
}

void AreaHideStack::OnDisable() {
  // Taken out first, so hidden_ is already empty when SetHidden reaches listeners; clear() settles
  // the moved-from vector, whose content the language leaves open.
  auto shown = std::move(hidden_);
  hidden_.clear();
  for (const auto& ref : shown)
    if (ModelStack* stack = ref.TryGet()) stack->SetHidden(false);
}

}  // namespace World::Stacking
