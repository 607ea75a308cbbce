#pragma once
// NMWalkComponent: turns joystick commands into walking on the navigation
// mesh. A moving stick sets only the direction (turned by this object's
// rotation): the walker always goes at full table speed, doubled by the speed
// booster. Each frame, unless the game is paused, the agent is displaced
// directly (not by destination) while it stands on the mesh, and `body` turns
// towards the walking direction, or towards the target of the newest
// look-override area that holds it, even while standing still.
//
// A missing booster or speed node is a content error logged once on creation;
// the walker then reads the booster as off and the speed as 0.

#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionTable.h"
#include "core/services/locator/EntitySet.h"
#include "engine/Fields.h"
#include "engine/Math.h"
#include "engine/Navigation.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/player/CommandJoystick.h"

namespace World::Player {

class LookOverrideArea;

class NMWalkComponent : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(NMWalkComponent, Core::MVVM::BrioBehaviour)

 public:
  static constexpr float kTurnRate = 30.f;

  engine::Ref<engine::Transform> body;
  Core::Progression::ProgressionTable<float> channelWalkSpeed;
  engine::Ref<Modules::Boosters::Core::BoosterDefinition> booster;  // required
  float boosterMultiplier = 2.f;
  BRIO_FIELDS(body, channelWalkSpeed, booster, boosterMultiplier)

  // The same set as LookOverrideArea::Set().
  static Core::DependencyManagement::EntitySet<LookOverrideArea>& LookOverrideAreas();

  // 0 while the stick is released, the booster factor while it moves.
  Core::MVVM::ObservableData<float> MoveSpeed{0.f};
  Core::MVVM::ObservableData<bool> BoosterActive{false};

  // boosterMultiplier while the booster runs, else 1.
  float Boosted() const;
  // The first agent on this object or below it; null when there is none.
  engine::NavAgent* Agent() const;
  // Table speed in world units per second at the speed node's level.
  float Speed() const;
  // The current unit walking direction, or zero.
  const engine::Vector3& MoveDirection() const { return _moveDirection; }

  void OnJoystick(const CommandJoystick& command);

 protected:
  void OnCreate() override;
  void OnUpdate() override;

 private:
  void Turn(float dt);

  engine::Vector3 _moveDirection{0, 0, 0};
};

}  // namespace World::Player
