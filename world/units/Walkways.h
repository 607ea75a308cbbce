#pragma once
// Moving walkways. A walkway (NMAgentConveyor) pushes every rider
// (ConveyorNMAgentComponent) whose position lies inside its collider's world
// bounds by `direction` per second of game time, in world axes (the walkway's
// own rotation is not applied). The push happens after each frame, driven by
// ServiceNMAgentConveyorRunner; a rider inside two walkways is pushed by both.
// Every runner present ticks every walkway, so a level holds one.

#include "core/mvvm/BrioBehaviour.h"
#include "core/services/locator/EntitySet.h"
#include "engine/Math.h"
#include "engine/Navigation.h"
#include "engine/Physics.h"
#include "engine/Ref.h"

namespace World::Units {

class ConveyorNMAgentComponent : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ConveyorNMAgentComponent, Core::MVVM::BrioBehaviour)

 public:
  static Core::DependencyManagement::EntitySet<ConveyorNMAgentComponent>& Set();

  // The agent on its own object, added at the first use when missing.
  engine::NavAgent& Agent();
  engine::Vector3 Position() const;
  void Translate(const engine::Vector3& direction);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class NMAgentConveyor : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(NMAgentConveyor, Core::MVVM::BrioBehaviour)

 public:
  engine::Vector3 direction{1.f, 0.f, 0.f};
  BRIO_FIELDS(direction)

  static Core::DependencyManagement::EntitySet<NMAgentConveyor>& Set();
  static Core::DependencyManagement::EntitySet<ConveyorNMAgentComponent>& Agents() {
    return ConveyorNMAgentComponent::Set();
  }

  // The collider on its own object; none (logged once as a content error)
  // makes the walkway push nothing.
  engine::Ref<engine::Collider> Hitbox();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<engine::Collider> hitbox_;
  bool hitboxChecked_ = false;
};

class ServiceNMAgentConveyorRunner : public engine::Component {
  BRIO_COMPONENT(ServiceNMAgentConveyorRunner, engine::Component)

 public:
  static Core::DependencyManagement::EntitySet<NMAgentConveyor>& Set() { return NMAgentConveyor::Set(); }

  // One pass over every walkway and rider, with the frame's game time.
  static void Push(float deltaTime);

 protected:
  void OnLateUpdate() override;
};

}  // namespace World::Units
