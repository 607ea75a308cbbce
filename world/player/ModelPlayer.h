#pragma once
// ModelPlayer: the player's view model. It gathers what views and other parts
// read about the player (stack, walking, level, boosters, loot bubble) and
// routes the joystick to its walk component.
//
// Enabled, it takes the joystick (Register) and focuses its camera state;
// disabled, it gives both back. Scene teardown order is not defined, so the
// disable step skips a joystick or camera service that is already gone; a
// service missing on enable is a content error, logged.
//
// Read-through properties are looked up on every access; views find them by
// name (MoveSpeed, PlayerLevel, IsHolding, StackUpgraded, ...).

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/SingleContainer.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "world/camera/CameraState.h"
#include "world/looting/ILooter.h"
#include "world/player/CommandJoystick.h"

namespace World::Camera {
class ServiceCamera;
}
namespace World::Stacking {
class ModelStack;
}

namespace World::Player {

class NMWalkComponent;
class ServiceJoystick;

class ModelPlayer : public Core::MVVM::AViewModel, public World::Looting::ILooter {
  BRIO_COMPONENT(ModelPlayer, Core::MVVM::AViewModel)

 public:
  engine::Ref<Core::Progression::ProgressionNode> nodePlayerLevel;
  engine::Ref<World::Camera::CameraState> cameraState;
  BRIO_FIELDS(nodePlayerLevel, cameraState)

  static Core::DependencyManagement::SingleContainer<ModelPlayer>& Container();

  // Working poses, switched by name by the zones the player stands in.
  Core::MVVM::ObservableData<bool> IsWorking{false};
  Core::MVVM::ObservableData<bool> IsWorking1{false};
  Core::MVVM::ObservableData<bool> IsWorking2{false};
  Core::MVVM::ObservableData<bool> IsWorking3{false};
  Core::MVVM::ObservableData<bool> IsWorking4{false};
  Core::MVVM::ObservableData<bool> IsWorking5{false};
  Core::MVVM::ObservableData<bool> MusicActive{false};
  // Emitted on every change of the player level.
  Core::MVVM::ObservableCommand<> OnLevel;
  // Emitted by other components through their authored command names.
  Core::MVVM::ObservableCommand<> OnHit;
  Core::MVVM::ObservableCommand<> UpgradedFeedback;

  ModelPlayer();

  // Optional services: null when none is registered.
  static World::Camera::ServiceCamera* Camera();
  static ServiceJoystick* TouchInput();

  // The walk component on this object; null when missing.
  NMWalkComponent* WalkComponent() const;
  // The first stack on this object or below it; null when missing.
  World::Stacking::ModelStack* Stack() const;

  // Read-through; each fails (throws) when what it reads through is missing.
  Core::MVVM::ObservableData<float>& MoveSpeed() const;
  Core::MVVM::ObservableData<bool>& BoosterSpeedActive() const;
  Core::MVVM::ObservableData<int>& PlayerLevel() const;
  Core::MVVM::ObservableData<bool>& IsHolding() const;
  Core::MVVM::ObservableData<bool>& BoosterStackActive() const;
  Core::MVVM::ObservableCommand<>& StackUpgraded() const;
  Core::MVVM::ObservableCommand<>& SpeedUpgraded() const;

  void OnJoystick(const CommandJoystick& command);
  JoystickListener Listener() { return Core::MVVM::MakeListener<&ModelPlayer::OnJoystick>(this); }

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnLevelProgress();

  engine::Ref<Core::Progression::ProgressionNode> subscribed_;
};

}  // namespace World::Player
