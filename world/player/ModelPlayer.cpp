/*
 * Joins the player's parts behind one set of named observables. The constructor exposes the
 * player's own data directly and the rest through getters that look up the walk component, the
 * stack or the level node at each access. OnCreate attaches the player to its container and
 * subscribes to the level node, whose progress is passed on as OnLevel; OnDestroy undoes both.
 * OnEnable and OnDisable pair the joystick registration with the camera focus, and joystick
 * commands pass through OnJoystick to the walk component.
 */
#include "world/player/ModelPlayer.h"

#include <stdexcept>

#include "core/services/locator/BrioLocator.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "world/camera/ServiceCamera.h"
#include "world/player/NMWalkComponent.h"
#include "world/player/ServiceJoystick.h"
#include "world/stacking/ModelStack.h"

namespace World::Player {

namespace {

// Turns a missing part into a std::logic_error that names it. The getters made by `safe` in the
// constructor rely on that exception type.
template <class T>
T& Required(T* p, const char* what) {
  if (p == nullptr) throw std::logic_error(std::string("The player has no ") + what);
  return *p;
}

}  // namespace

Core::DependencyManagement::SingleContainer<ModelPlayer>& ModelPlayer::Container() {
  return Core::DependencyManagement::BrioLocator::Single<ModelPlayer>();
}

ModelPlayer::ModelPlayer() {
  BRIO_EXPOSE(IsWorking, IsWorking1, IsWorking2, IsWorking3, IsWorking4, IsWorking5, MusicActive, OnLevel, OnHit,
              UpgradedFeedback, LootBubbleLabel, LootBubbleVisible, ChannelLoot, OnLootable);
  using Core::MVVM::ObservableCommand;
  using Core::MVVM::ObservableData;
  // A getter that finds nothing to read through answers none, never throws.
  auto safe = [this](auto read) {
    // The getter hands out the address of the part's own observable, not a copy. The explicit
    // return type lets the nullptr branch and the address branch agree on one pointer type.
    return [this, read]() -> decltype(&(this->*read)()) {
      try {
        return &(this->*read)();
      } catch (const std::logic_error&) {
        // Only std::logic_error, which Required throws, becomes none here; an exception of an
        // unrelated type still reaches the caller.
        return nullptr;
      }
    };
  };
  ExposeGetter<ObservableData<float>>("MoveSpeed", safe(&ModelPlayer::MoveSpeed));
  ExposeGetter<ObservableData<bool>>("BoosterSpeedActive", safe(&ModelPlayer::BoosterSpeedActive));
  ExposeGetter<ObservableData<int>>("PlayerLevel", safe(&ModelPlayer::PlayerLevel));
  ExposeGetter<ObservableData<bool>>("IsHolding", safe(&ModelPlayer::IsHolding));
  ExposeGetter<ObservableData<bool>>("BoosterStackActive", safe(&ModelPlayer::BoosterStackActive));
  ExposeGetter<ObservableCommand<>>("StackUpgraded", safe(&ModelPlayer::StackUpgraded));
  ExposeGetter<ObservableCommand<>>("SpeedUpgraded", safe(&ModelPlayer::SpeedUpgraded));
}

World::Camera::ServiceCamera* ModelPlayer::Camera() { return World::Camera::ServiceCamera::Container().Resolve(true); }

ServiceJoystick* ModelPlayer::TouchInput() { return ServiceJoystick::Container().Resolve(true); }

NMWalkComponent* ModelPlayer::WalkComponent() const { return GetComponent<NMWalkComponent>(); }

World::Stacking::ModelStack* ModelPlayer::Stack() const {
  return GetComponentInChildren<World::Stacking::ModelStack>(true);
}

Core::MVVM::ObservableData<float>& ModelPlayer::MoveSpeed() const {
  return Required(WalkComponent(), "walk component").MoveSpeed;
}
Core::MVVM::ObservableData<bool>& ModelPlayer::BoosterSpeedActive() const {
  return Required(WalkComponent(), "walk component").BoosterActive;
}
Core::MVVM::ObservableData<int>& ModelPlayer::PlayerLevel() const {
  return Required(nodePlayerLevel.TryGet(), "level node").Progress;
}
Core::MVVM::ObservableData<bool>& ModelPlayer::IsHolding() const { return Required(Stack(), "stack").IsHolding; }
Core::MVVM::ObservableData<bool>& ModelPlayer::BoosterStackActive() const {
  return Required(Stack(), "stack").BoosterActive;
}
Core::MVVM::ObservableCommand<>& ModelPlayer::StackUpgraded() const {
  auto& stack = Required(Stack(), "stack");
  // Checked before NodeUpgraded() is called, so a stack without a capacity node ends in the
  // logic_error that the exposed getter turns into none.
  Required(stack.channelCapacity.node.TryGet(), "stack capacity node");
  return stack.channelCapacity.NodeUpgraded();
}
Core::MVVM::ObservableCommand<>& ModelPlayer::SpeedUpgraded() const {
  auto& walk = Required(WalkComponent(), "walk component");
  Required(walk.channelWalkSpeed.node.TryGet(), "speed table node");
  return walk.channelWalkSpeed.NodeUpgraded();
}

void ModelPlayer::OnJoystick(const CommandJoystick& command) {
  // Without a walk component this throws; when the command comes from ServiceJoystick::Send, the
  // exception is caught and logged there.
  Required(WalkComponent(), "walk component").OnJoystick(command);
}

void ModelPlayer::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
  if (Core::Progression::ProgressionNode* node = nodePlayerLevel.TryGet()) {
    node->OnProgress.AddListener(Core::MVVM::MakeListener<&ModelPlayer::OnLevelProgress>(this));
    // Remembers the node that really received the listener, so OnDestroy unsubscribes from that
    // one even if nodePlayerLevel has been changed since.
    subscribed_ = node;
  } else {
    engine::Console::LogError("The player has no level node", this);
  }
  MusicActive.SetValue(true);
}

void ModelPlayer::OnEnable() {
  AViewModel::OnEnable();
  // Registering ends a drag in progress, so this player gets its first command only from a new
  // press.
  if (ServiceJoystick* joystick = TouchInput()) joystick->Register(Listener());
  else engine::Console::LogError("The player found no joystick service", this);
  World::Camera::ServiceCamera* camera = Camera();
  if (camera == nullptr) engine::Console::LogError("The player found no camera service", this);
  else if (World::Camera::CameraState* state = cameraState.TryGet()) camera->Focus(*state);
  else engine::Console::LogError("The player has no camera state", this);
}

void ModelPlayer::OnDisable() {
  // Listener() is built anew here from the same object and method, and has to match the one
  // registered in OnEnable. Release ends the drag before removing it, so if this player is on top,
  // its walk component still receives a Release command and stops.
  if (ServiceJoystick* joystick = TouchInput()) joystick->Release(Listener());
  if (World::Camera::ServiceCamera* camera = Camera()) {
    if (World::Camera::CameraState* state = cameraState.TryGet()) camera->Forget(*state);
  }
  AViewModel::OnDisable();
}

void ModelPlayer::OnDestroy() {
  // TryGet covers a node that was never found in OnCreate or no longer exists; there is then
  // nothing to unsubscribe from.
  if (Core::Progression::ProgressionNode* node = subscribed_.TryGet())
    node->OnProgress.RemoveListener(Core::MVVM::MakeListener<&ModelPlayer::OnLevelProgress>(this));
  subscribed_ = {};
  Container().Detach(this);
  AViewModel::OnDestroy();
}

void ModelPlayer::OnLevelProgress() { OnLevel.Emit(); }

}  // namespace World::Player
