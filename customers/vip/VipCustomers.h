#pragma once
// VIP customers: the spawner service, the VIP with its five states, its
// hand-over area, its world bubble and the HUD icon of the awaiting VIP.
//
// A VIP walks from a spawn point to a free arrival cell, awaits its goods for
// a while, pays the full reward (or the delivered share, single precision,
// halves to even) into its cell's money pile and walks back to be destroyed.
//
// Decided behaviour:
//  - A spawn with an empty candidate list (no unlocked spawn point, free cell,
//    unused template or unlocked product) spawns nothing; the timer has
//    already been restarted.
//  - A failing reward (the goods' template is not upgradeable, a stage outside
//    the bakes) fails the whole spawn: nothing is created or registered.
//  - The first-VIP camera task emits only while its service exists.
//  - Only an invoker that is a player hands goods over.
//  - A destination equal to the one held is still given to the agent.
//  - A VIP destroyed in any state (its scene unloaded) unregisters itself,
//    frees its cell, destroys its detached overlay pointer and, while
//    awaiting, hides the HUD icon that shows it.

#include <memory>
#include <string>
#include <vector>

#include "core/fsm/StateMachine.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/Listener.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/SingleContainer.h"
#include "core/tween/EZQueue.h"
#include "customers/common/ModelCustomerStack.h"
#include "customers/npc/VisualNpc.h"
#include "engine/Animator.h"
#include "engine/Math.h"
#include "engine/Navigation.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "world/camera/CameraState.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/player/ComponentOverlayPointer.h"
#include "world/stacking/ModelStackableUpgradeable.h"
#include "world/stacking/StackableDefinition.h"
#include "world/triggers/SignalTrigger.h"
#include "world/units/UnitCell.h"

namespace Modules::VipCustomer {

class VipCustomerModel;

struct VipCustomerSettings {
  int _maxCustomersCount = 1;
  engine::Vector2Int _requiredProductsCount{1, 2};  // both ends included
  engine::Vector2 _spawnDelay{10.f, 20.f};
  engine::Vector2 _awaitingDuration{15.f, 15.f};
  std::vector<engine::Ref<VipCustomerModel>> _vipCustomerPrefabs;

  int MaxCustomersCount() const { return _maxCustomersCount; }
  engine::Vector2Int RequiredProductsCount() const { return _requiredProductsCount; }
  engine::Vector2 SpawnDelay() const { return _spawnDelay; }
  engine::Vector2 AwaitingDuration() const { return _awaitingDuration; }
  const std::vector<engine::Ref<VipCustomerModel>>& VipCustomerPrefabs() const { return _vipCustomerPrefabs; }
};

struct StackableNodePair {
  engine::Ref<Core::Progression::ProgressionNode> _node;
  engine::Ref<World::Stacking::StackableDefinition> _stackable;
  World::Stacking::StackableUpgradeType _requiredUpgradeType = World::Stacking::StackableUpgradeType::Bake1;

  Core::Progression::ProgressionNode* Node() const { return _node.TryGet(); }
  World::Stacking::StackableDefinition* Stackable() const { return _stackable.TryGet(); }
  World::Stacking::StackableUpgradeType RequiredUpgradeType() const { return _requiredUpgradeType; }
};

// What one VIP asks for. AllAccepted is emitted on every notification of
// SpentCount at or above RequiredCount.
class RequiredStackable {
 public:
  RequiredStackable(World::Stacking::StackableDefinition* stackable, World::Stacking::StackableUpgradeType upgradeType,
                    int count, int moneyReward);
  ~RequiredStackable();
  RequiredStackable(const RequiredStackable&) = delete;
  RequiredStackable& operator=(const RequiredStackable&) = delete;

  engine::Ref<World::Stacking::StackableDefinition> Stackable;
  int MoneyReward = 0;
  World::Stacking::StackableUpgradeType UpgradeType;
  Core::MVVM::ObservableData<int> RequiredCount{0};
  Core::MVVM::ObservableData<int> SpentCount{0};
  Core::MVVM::ObservableCommand<> AllAccepted;

 private:
  void OnSpent(const int& spent);
};

class VipCustomerCell : public World::Units::UnitCellContainer {
  BRIO_COMPONENT(VipCustomerCell, World::Units::UnitCellContainer)

 public:
  engine::Ref<World::Looting::ModelLootableBatch> _lootableBatch;
  BRIO_FIELDS(_lootableBatch)

  World::Looting::ModelLootableBatch* LootableBatch() const { return _lootableBatch.TryGet(); }
  // Unlocked, and its cell holds no unit.
  bool IsFree() { return IsUnlocked() && Cell().IsEmpty(); }
};

class ServiceVipCustomers : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ServiceVipCustomers, Core::MVVM::AViewModel)

 public:
  static constexpr const char* Key = "IsFirstVipCustomerSpawn";

  engine::Ref<Core::Progression::ProgressionNode> _node;
  engine::Vector3 _customerRotationOnAwait{0, 0, 0};
  float _customerRotationSpeedOnAwait = 5.f;
  float _cameraStateDelay = 1.f;
  VipCustomerSettings _settings;
  std::vector<StackableNodePair> _products;
  std::vector<engine::Ref<VipCustomerCell>> _customerArrivalPoints;
  std::vector<engine::Ref<Customers::Npc::ProgressionSpawnPoint>> _spawnPoints;
  engine::Ref<World::Looting::LootableDefinition> _lootableDefinition;
  BRIO_FIELDS(_node, _customerRotationOnAwait, _customerRotationSpeedOnAwait, _cameraStateDelay, _settings, _products,
              _customerArrivalPoints, _spawnPoints, _lootableDefinition)

  Core::MVVM::ObservableData<bool> _isFirstSpawn{true};
  float _timer = 0.f;
  Core::MVVM::ObservableCommand<> CameraOneShot;

  ServiceVipCustomers();
  static Core::DependencyManagement::SingleContainer<ServiceVipCustomers>& Container();

  World::Looting::LootableDefinition* LootableDefinition() const { return _lootableDefinition.TryGet(); }
  engine::Vector3 CustomerRotationOnAwait() const { return _customerRotationOnAwait; }
  float CustomerRotationSpeedOnAwait() const { return _customerRotationSpeedOnAwait; }

  void Register(VipCustomerModel* customer);
  void Unregister(VipCustomerModel* customer);
  const std::vector<VipCustomerModel*>& SpawnedCustomers() const { return _spawnedCustomers; }
  const std::vector<const VipCustomerModel*>& UsedPrefabs() const { return _usedPrefabs; }
  int Spawned() const { return _spawned; }

  // count x the summed stage costs up to `upgradeType`. Throws
  // InvalidOperationError "'{0}' is not <ModelStackableUpgradeable>!" and
  // ArgumentOutOfRangeError("upgradeType").
  static int CalculateMoneyReward(const World::Stacking::StackableDefinition& stackable,
                                  World::Stacking::StackableUpgradeType upgradeType, int count);

  // The frame's work, also for tests and benchmarks.
  void Tick();
  // One spawn from the current candidates; none when a list is empty.
  VipCustomerModel* Spawn();

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override { Tick(); }
  void OnDestroy() override;

 private:
  float RandomDelay() const;

  std::vector<const VipCustomerModel*> _usedPrefabs;
  std::vector<VipCustomerModel*> _spawnedCustomers;
  int _spawned = 0;
};

class VipCustomerAnimator {
 public:
  static int Movement();
  VipCustomerAnimator(VipCustomerModel* model, engine::Animator* animator) : _model(model), _animator(animator) {}
  void Update();

 private:
  VipCustomerModel* _model;
  engine::Ref<engine::Animator> _animator;
};

using VipMachine = Core::Fsm::StateMachine<VipCustomerModel>;

class VipCustomerModel : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(VipCustomerModel, Core::MVVM::AViewModel)

 public:
  static constexpr float ReactDistance = 0.5f;

  engine::Ref<engine::Sprite> _icon;
  float _defaultSpeed = 1.2f;
  float _speedOnHolding = 1.2f;
  float _dropMoneyDelay = 0.5f;
  float _leaveCafeDelay = 0.5f;
  engine::Ref<engine::NavAgent> _navMeshAgent;
  engine::Ref<engine::Animator> _animator;
  engine::Ref<Customers::Common::ModelCustomerStack> _modelCustomerStack;
  engine::Ref<World::Camera::CameraState> _cameraState;
  engine::Ref<World::Player::ComponentOverlayPointer> _overlayPointer;
  engine::Ref<engine::Transform> _uiTarget;
  BRIO_FIELDS(_icon, _defaultSpeed, _speedOnHolding, _dropMoneyDelay, _leaveCafeDelay, _navMeshAgent, _animator,
              _modelCustomerStack, _cameraState, _overlayPointer, _uiTarget)

  Core::MVVM::ObservableData<engine::Vector3> Destination{engine::Vector3(0, 0, 0)};
  Core::MVVM::ObservableData<float> AwaitingLastTime{0.f};
  Core::MVVM::ObservableData<float> Speed{0.f};
  Core::MVVM::ObservableData<bool> IsAwaiting{false};

  VipCustomerModel();

  engine::Sprite* Icon() const { return _icon.TryGet(); }
  float DropMoneyDelay() const { return _dropMoneyDelay; }
  float LeaveCafeDelay() const { return _leaveCafeDelay; }
  Customers::Common::ModelCustomerStack* CustomerStack() const { return _modelCustomerStack.TryGet(); }
  World::Camera::CameraState* CameraState() const { return _cameraState.TryGet(); }
  VipMachine* StateMachine() const { return _machine.get(); }
  VipCustomerAnimator* Animator() const { return _animatorDriver.get(); }
  VipCustomerCell* CellContainer() const { return _cell.TryGet(); }
  Modules::VipCustomer::RequiredStackable* RequiredStackable() const { return _required.get(); }
  const std::shared_ptr<Modules::VipCustomer::RequiredStackable>& RequiredStackableShared() const { return _required; }
  float DefaultAwaitingDuration() const { return _defaultAwaitingDuration; }
  engine::Vector3 SpawnPosition() const { return _spawnPosition; }
  engine::Object* OverlayPointerParent() const { return _overlayPointerParent.TryGet(); }

  engine::Vector3 Velocity() const;
  float NormalizedMagnitude() const;
  bool IsHolding() const;
  bool IsDestinationReached() const;

  void Init(VipCustomerCell* cell, std::shared_ptr<Modules::VipCustomer::RequiredStackable> required,
            float awaitingDuration);
  void FollowSpawnPoint() { GoTo(_spawnPosition); }
  // Destination = the point, told to the agent even when it equals the value
  // held (a place at the initial (0, 0, 0)).
  void GoTo(const engine::Vector3& point);
  void ChangeStackParent();
  // The frame's work ("Movement", then the machine), also for tests.
  void Tick();

 protected:
  void OnCreate() override;
  void OnUpdate() override { Tick(); }
  void OnDestroy() override;

 private:
  void OnSpeed(const float& v);
  void OnDestination(const engine::Vector3& v);
  void OnHolding(const bool& holding);
  void OnAllAccepted();

  std::unique_ptr<VipMachine> _machine;
  std::unique_ptr<VipCustomerAnimator> _animatorDriver;
  engine::Ref<VipCustomerCell> _cell;
  std::shared_ptr<Modules::VipCustomer::RequiredStackable> _required;
  float _defaultAwaitingDuration = 0.f;
  engine::Vector3 _spawnPosition{0, 0, 0};
  engine::Ref<engine::Object> _overlayPointerParent;
  engine::Ref<Customers::Common::ModelCustomerStack> _holdingStack;
  bool _skipFirstDestination = true;
};

// The hand-over area on the VIP; its trigger area is bound to ChannelTrigger.
class VipCustomerTrigger : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(VipCustomerTrigger, Core::MVVM::AViewModel)

 public:
  float _dropProductsDelay = 0.2f;
  engine::Ref<VipCustomerModel> _vipCustomerModel;
  BRIO_FIELDS(_dropProductsDelay, _vipCustomerModel)

  float _timer = 0.f;
  bool _isActive = false;
  Core::MVVM::ObservableCommand<World::Triggers::SignalTrigger> ChannelTrigger;

  VipCustomerTrigger();
  int Handed() const { return _handed; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnTrigger(const World::Triggers::SignalTrigger& signal);
  void OnAwaiting(const bool& awaiting) { _isActive = awaiting; }
  void TakeItem(const World::Triggers::SignalTrigger& signal);

  engine::Ref<VipCustomerModel> _listened;
  int _handed = 0;
};

class VipCustomerView : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(VipCustomerView, Core::MVVM::BrioBehaviour)

 public:
  static constexpr float kTweenSeconds = 0.4f;

  engine::Ref<engine::Image> _stackableIcon;
  engine::Ref<engine::TextLabel> _requiredCountOutput;
  engine::Ref<engine::TextLabel> _timerTextOutput;
  engine::Ref<engine::Transform> _uiParent;
  BRIO_FIELDS(_stackableIcon, _requiredCountOutput, _timerTextOutput, _uiParent)

  engine::Vector3 _defaultScale{1, 1, 1};

  void Show();
  void Hide();
  void UpdateView(engine::Sprite* icon, const std::string& countText);
  void UpdateTimerText(const std::string& text);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void ScaleTo(const engine::Vector3& to, bool deactivateAtEnd);
  std::shared_ptr<Core::Tween::EZQueue> _sequence;
};

class VipCustomerPresenter : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(VipCustomerPresenter, Core::MVVM::BrioBehaviour)

 public:
  engine::Ref<VipCustomerModel> _model;
  engine::Ref<VipCustomerView> _view;
  BRIO_FIELDS(_model, _view)

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void OnTimerText(const std::string& text);
  void OnAllAccepted();
  void OnSpent(const int& spent);
  void OnAwaiting(const bool& awaiting);

  engine::Ref<Core::MVVM::AViewModel> _iconModel;
  std::shared_ptr<Modules::VipCustomer::RequiredStackable> _required;
  bool _started = false;
};

namespace States {

// The states' reach: the VIP they run on.
class VipState : public VipMachine::State {
 public:
  explicit VipState(VipCustomerModel* vip) : _vip(vip) {}
  VipCustomerModel& Initializer() const { return *_vip; }

 protected:
  VipCustomerModel* _vip;
};

class FollowArrivalPointState : public VipState {
 public:
  using VipState::VipState;
  void Enter() override;
  void Run() override;
};

class AwaitProductsState : public VipState {
 public:
  using VipState::VipState;
  void Enter() override;
  void Run() override;
  void Exit() override;
  float _awaitingTime = 0.f;
};

class DropMoneyState : public VipState {
 public:
  using VipState::VipState;
  void Enter() override;
  // What the VIP pays for what it got.
  static int Amount(const RequiredStackable& required);
};

class LeaveTheCafeState : public VipState {
 public:
  using VipState::VipState;
  void Enter() override;
  void Run() override;
  void Exit() override { _awaited = false; }
  bool _awaited = false;
};

class DestroyCustomerState : public VipState {
 public:
  using VipState::VipState;
  void Enter() override;
};

}  // namespace States

namespace UI {

class UiVipCustomerIconModel : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiVipCustomerIconModel, Core::MVVM::AViewModel)

 public:
  int _lastAwaitingSeconds = 0;
  Core::MVVM::ObservableData<engine::Ref<VipCustomerModel>> Customer{engine::Ref<VipCustomerModel>()};
  Core::MVVM::ObservableData<std::string> AwaitingTimeText{std::string()};
  Core::MVVM::ObservableData<bool> Visible{false};

  UiVipCustomerIconModel();
  static Core::DependencyManagement::SingleContainer<UiVipCustomerIconModel>& Container();
  // "m:ss" of a count of seconds.
  static std::string TimeText(int seconds);
  void Tick();

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnUpdate() override { Tick(); }
  void OnDestroy() override;
};

class UiVipCustomerIconView : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(UiVipCustomerIconView, Core::MVVM::BrioBehaviour)

 public:
  engine::Ref<engine::Image> _icon;
  engine::Ref<engine::TextLabel> _awaitingTimeOutput;
  BRIO_FIELDS(_icon, _awaitingTimeOutput)

  void Show() { Owner().SetActive(true); }
  void Hide() { Owner().SetActive(false); }
  void UpdateIcon(engine::Sprite* icon);
  void UpdateAwaitingTime(const std::string& text);
};

class UiVipCustomerIconPresenter : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(UiVipCustomerIconPresenter, Core::MVVM::BrioBehaviour)

 public:
  engine::Ref<UiVipCustomerIconModel> _model;
  engine::Ref<UiVipCustomerIconView> _view;
  BRIO_FIELDS(_model, _view)

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  void OnCustomer(const engine::Ref<VipCustomerModel>& customer);
  void OnText(const std::string& text);
  void OnVisible(const bool& visible);
  engine::Ref<UiVipCustomerIconModel> _listened;
};

}  // namespace UI

}  // namespace Modules::VipCustomer
