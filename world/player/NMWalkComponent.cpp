/*
 * Joystick commands and frame updates meet in `_moveDirection`: OnJoystick writes it, and OnUpdate
 * uses it to turn the body and displace the agent. The direction lasts until another command
 * replaces it, so a finger held still keeps the walker going.
 */
#include "world/player/NMWalkComponent.h"

#include <limits>

#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "world/player/LookOverrideArea.h"

namespace World::Player {

Core::DependencyManagement::EntitySet<LookOverrideArea>& NMWalkComponent::LookOverrideAreas() {
  return LookOverrideArea::Set();
}

float NMWalkComponent::Boosted() const {
  const auto* b = booster.TryGet();
  return b != nullptr && b->Active() ? boosterMultiplier : 1.f;
}

engine::NavAgent* NMWalkComponent::Agent() const { return GetComponentInChildren<engine::NavAgent>(true); }

float NMWalkComponent::Speed() const { return channelWalkSpeed.node ? channelWalkSpeed.Level() : 0.f; }

void NMWalkComponent::OnCreate() {
  BrioBehaviour::OnCreate();
  if (!booster) engine::Console::LogError("A walker has no speed booster", this);
  if (!channelWalkSpeed.node) engine::Console::LogError("A walker has no speed table node", this);
}

void NMWalkComponent::OnJoystick(const CommandJoystick& command) {
  switch (command.state) {
    case JoystickState::Release:
      MoveSpeed.SetValue(0.f);
      _moveDirection = {0, 0, 0};
      break;
    case JoystickState::Move: {
      MoveSpeed.SetValue(Boosted());
      // The stick's y becomes z. With no rotation, a value of (0.3, 0.4) has length 0.5 and gives
      // the direction (0.6, 0, 0.8).
      const engine::Vector3 d = Tf().Rotation() * engine::Vector3(command.value.x, 0.f, command.value.y);
      const float length = glm::length(d);
      // A tiny deflection still walks at full speed; only a null one stops.
      _moveDirection = length > 0.00001f ? d / length : engine::Vector3(0, 0, 0);
      break;
    }
    case JoystickState::Press:
      break;
  }
}

void NMWalkComponent::OnUpdate() {
  // denorm_min is the smallest positive float, so only a scale of zero or below counts as paused;
  // slow motion still walks.
  if (engine::Time::TimeScale() < std::numeric_limits<float>::denorm_min()) return;
  const float boosted = Boosted();
  const engine::Vector3 direction = _moveDirection;
  const float dt = engine::Time::DeltaTime();
  BoosterActive.SetValue(booster && booster->Active());
  Turn(dt);
  engine::NavAgent* agent = Agent();
  // At table speed 4, a booster factor of 2 and a frame of 0.02 s, the step is 0.16 units.
  if (agent != nullptr && agent->IsOnArea()) agent->Move(direction * Speed() * boosted * dt);
}

void NMWalkComponent::Turn(float dt) {
  engine::Transform* b = body.TryGet();
  if (b == nullptr) return;
  engine::Vector3 d = _moveDirection;
  const engine::Vector3 at = b->Position();
  const auto& areas = LookOverrideAreas().Items();
  // Areas are walked from the back of the set, where the newest one stands.
  for (auto it = areas.rbegin(); it != areas.rend(); ++it) {
    LookOverrideArea* area = *it;
    engine::Collider* box = area->Hitbox().TryGet();
    if (box == nullptr || !box->Bounds().Contains(at)) continue;
    if (const engine::Transform* target = area->lookTarget.TryGet()) {
      d = target->Position() - at;
      // Dropping the height difference keeps the body upright when the target is higher or lower.
      d.y = 0.f;
    }
    // The first area that holds the body ends the search even if it has no target; the walking
    // direction then stays in force.
    break;
  }
  // A zero vector gives no heading to look along, so the body keeps its rotation.
  if (glm::length(d) <= 0.f) return;
  const engine::Quaternion goal = engine::Rotations::LookRotation(d, engine::Vectors::Up);
  // At 60 frames per second the factor is 30 / 60 = 0.5, so each frame covers half of the
  // remaining turn.
  b->SetRotation(engine::Rotations::Slerp(b->Rotation(), goal, dt * kTurnRate));
}

}  // namespace World::Player
