/*
 * Carries riders along on moving walkways. Walkways and riders enter their sets when enabled and
 * leave them when disabled, and the runner's late update crosses the two sets. A rider inside a
 * walkway's bounds is moved through its navigation agent, not by writing its transform.
 */
#include "world/units/Walkways.h"

#include "core/services/locator/BrioLocator.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace World::Units {

using Core::DependencyManagement::BrioLocator;
using Core::DependencyManagement::EntitySet;

EntitySet<ConveyorNMAgentComponent>& ConveyorNMAgentComponent::Set() {
  return BrioLocator::Set<ConveyorNMAgentComponent>();
}

engine::NavAgent& ConveyorNMAgentComponent::Agent() { return *ResolveComponent<engine::NavAgent>(true); }

engine::Vector3 ConveyorNMAgentComponent::Position() const { return Tf().Position(); }

void ConveyorNMAgentComponent::Translate(const engine::Vector3& direction) { Agent().Move(direction); }

void ConveyorNMAgentComponent::OnEnable() { Set().Add(this); }
void ConveyorNMAgentComponent::OnDisable() { Set().Remove(this); }

EntitySet<NMAgentConveyor>& NMAgentConveyor::Set() { return BrioLocator::Set<NMAgentConveyor>(); }

engine::Ref<engine::Collider> NMAgentConveyor::Hitbox() {
  if (!hitboxChecked_) {
    // Set before the lookup, so a missing collider is searched for and logged once; a collider
    // added after that is not picked up.
    hitboxChecked_ = true;
    hitbox_ = engine::Ref<engine::Collider>(Owner().GetComponent<engine::Collider>());
    if (!hitbox_) engine::Console::LogError("NMAgentConveyor on " + Name() + " has no collider.", this);
  }
  return hitbox_;
}

void NMAgentConveyor::OnEnable() { Set().Add(this); }
void NMAgentConveyor::OnDisable() { Set().Remove(this); }

void ServiceNMAgentConveyorRunner::Push(float deltaTime) {
  auto& riders = NMAgentConveyor::Agents();
  // Two different sets, so the nested loops never share a cursor.
  for (NMAgentConveyor* walkway : NMAgentConveyor::Set()) {
    engine::Ref<engine::Collider> box = walkway->Hitbox();
    const engine::Collider* collider = box.TryGet();
    if (collider == nullptr) continue;
    // Bounds and push are worked out once per walkway and shared by its riders. With direction (1,
    // 0, 0) and a frame of 0.02 seconds, each rider inside is moved 0.02 along x.
    const engine::Bounds bounds = collider->Bounds();
    const engine::Vector3 push = walkway->direction * deltaTime;
    for (ConveyorNMAgentComponent* rider : riders) {
      // The position is read anew for each walkway rather than kept from an earlier one.
      if (bounds.Contains(rider->Position())) rider->Translate(push);
    }
  }
}

void ServiceNMAgentConveyorRunner::OnLateUpdate() { Push(engine::Time::DeltaTime()); }

}  // namespace World::Units
