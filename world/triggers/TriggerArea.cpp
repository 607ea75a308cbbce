/*
 * The area's side of position triggers: it keeps the set of enabled areas, answers with world
 * bounds and passes reports to the bound command. An invoker tests WorldBounds first and then
 * calls Emit.
 */
#include "world/triggers/TriggerArea.h"

#include "core/services/locator/BrioLocator.h"
#include "engine/Object.h"
#include "world/triggers/Hitbox.h"
#include "world/triggers/TriggerInvoker.h"

namespace World::Triggers {

const char* ToString(TriggerState state) {
  switch (state) {
    case TriggerState::Enter: return "Enter";
    case TriggerState::Stay: return "Stay";
    case TriggerState::Exit: return "Exit";
  }
  return "?";
}

Core::DependencyManagement::EntitySet<TriggerArea>& TriggerArea::Set() {
  return Core::DependencyManagement::BrioLocator::Set<TriggerArea>();
}

engine::Ref<engine::Collider> TriggerArea::Hitbox() {
  // The flag decides, not the Ref, so a missing collider is remembered too and not searched for
  // again.
  if (!hitboxChecked_) hitbox_ = FindHitbox(*this, "TriggerArea", hitboxChecked_);
  return hitbox_;
}

engine::Bounds TriggerArea::WorldBounds() {
  if (!hitboxChecked_) Hitbox();
  const engine::Collider* c = hitbox_.TryGet();
  return c != nullptr ? c->Bounds() : engine::Bounds::Empty();
}

void TriggerArea::Emit(TriggerInvoker& invoker, TriggerState state) {
  // Without a bound command the report is dropped.
  if (auto* command = Command()) command->Emit(SignalTrigger(this, &invoker, state));
}

void TriggerArea::OnEnable() { Set().Add(this); }

void TriggerArea::OnStart() { Owner().SetLayer(kZoneLayer); }

void TriggerArea::OnDisable() { Set().Remove(this); }

}  // namespace World::Triggers
