/*
 * Runs VIP customers from spawn to departure, together with their world bubble and HUD countdown.
 * The service's Tick picks a spawn point, a free cell, a prefab and a product, and Init hands the
 * order to the new customer and starts its state machine: walk in, await goods, pay, leave, be
 * destroyed. The hand-over trigger moves matching items off the player's stack and raises
 * SpentCount, whose listeners announce completion and refresh the bubble. While a customer waits,
 * the HUD model turns its remaining time into text for both views. Init must run before the
 * customer's presenter starts, because the presenter subscribes to the order set there.
 */
#include "customers/vip/VipCustomers.h"

#include <algorithm>
#include <cmath>

#include "core/mvvm/ObservableUtils.h"
#include "core/services/locator/BrioLocator.h"
#include "core/utils/Format.h"
#include "core/utils/Helper.h"
#include "customers/common/CustomerBody.h"
#include "engine/Errors.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "world/player/ModelPlayer.h"
#include "world/stacking/ModelStack.h"
#include "world/triggers/TriggerInvoker.h"
#include "world/triggers/TriggerState.h"

namespace Modules::VipCustomer {

using Core::DependencyManagement::BrioLocator;
using Core::MVVM::MakeListener;
using engine::Vector3;
using World::Stacking::ModelStackableUpgradeable;
using World::Stacking::StackableUpgradeType;

namespace {

float RandomIn(const engine::Vector2& range) { return engine::Random::Range(range.x, range.y); }

// Accepts the bounds in either order and passes hi + 1 so that hi itself can be drawn: (3, 1)
// becomes Range(1, 4), giving 1, 2 or 3.
int RandomInclusive(const engine::Vector2Int& range) {
  const int lo = std::min(range.x, range.y), hi = std::max(range.x, range.y);
  return engine::Random::Range(lo, hi + 1);
}

// Ties to even, as the share and the countdown round.
int RoundHalfEven(float v) { return static_cast<int>(std::nearbyint(v)); }

// Holds a Ref and looks it up again after the delay, because the service may have been destroyed
// while the task was suspended.
engine::Task<> EmitCameraShot(engine::Ref<ServiceVipCustomers> service, float delay, engine::CancelToken token) {
  co_await engine::Delay(delay, engine::TimeKind::Scaled, token);
  if (auto* s = service.TryGet()) s->CameraOneShot.Emit();
}

UI::UiVipCustomerIconModel* HudIcon() { return UI::UiVipCustomerIconModel::Container().Resolve(true); }

}  // namespace

// --- required goods ---

RequiredStackable::RequiredStackable(World::Stacking::StackableDefinition* stackable, StackableUpgradeType upgradeType,
                                     int count, int moneyReward)
    : Stackable(stackable), MoneyReward(moneyReward), UpgradeType(upgradeType) {
  // The count is set before the listener is attached, so OnSpent can't compare a notification with
  // an unset count.
  RequiredCount.SetValue(count);
  SpentCount.AddListener(MakeListener<&RequiredStackable::OnSpent>(this));
}

RequiredStackable::~RequiredStackable() { SpentCount.RemoveListener(MakeListener<&RequiredStackable::OnSpent>(this)); }

// Emits on every notification at or above the required count, not just the first one, so listeners
// must cope with a repeat.
void RequiredStackable::OnSpent(const int& spent) {
  if (spent >= RequiredCount.Value()) AllAccepted.Emit();
}

// --- the service ---

ServiceVipCustomers::ServiceVipCustomers() { BRIO_EXPOSE(CameraOneShot); }

Core::DependencyManagement::SingleContainer<ServiceVipCustomers>& ServiceVipCustomers::Container() {
  return BrioLocator::Single<ServiceVipCustomers>();
}

void ServiceVipCustomers::OnCreate() {
  AViewModel::OnCreate();
  // Ties the flag to a stored preference that defaults to true, so the camera shot in Spawn
  // belongs to the first VIP under that preference rather than the first of each session.
  Core::MVVM::ObservableUtils::ConnectPref(_isFirstSpawn, Key, true);
  // Each cell's pile needs its definition before a leaving customer appends money to it.
  for (const auto& r : _customerArrivalPoints)
    if (auto* cell = r.TryGet())
      if (auto* pile = cell->LootableBatch()) pile->definition = _lootableDefinition;
  Container().Attach(this);
}

// Starts with a random delay, so the first VIP doesn't appear on the first tick after the node
// unlocks unless that delay is zero.
void ServiceVipCustomers::OnStart() { _timer = RandomDelay(); }

void ServiceVipCustomers::OnDestroy() {
  Container().Detach(this);
  AViewModel::OnDestroy();
}

float ServiceVipCustomers::RandomDelay() const { return RandomIn(_settings._spawnDelay); }

// Ignores null and duplicates; a customer listed twice would take two places out of
// _maxCustomersCount.
void ServiceVipCustomers::Register(VipCustomerModel* customer) {
  if (customer != nullptr && std::find(_spawnedCustomers.begin(), _spawnedCustomers.end(), customer) == _spawnedCustomers.end())
    _spawnedCustomers.push_back(customer);
}

// Does nothing for a customer that is no longer listed, which lets both DestroyCustomerState and
// the customer's OnDestroy call it.
void ServiceVipCustomers::Unregister(VipCustomerModel* customer) { std::erase(_spawnedCustomers, customer); }

// Prices an order as count times the summed cost of each stage up to the requested one. Throws if
// the template is not upgradeable or the stage is not one of the four handled here.
int ServiceVipCustomers::CalculateMoneyReward(const World::Stacking::StackableDefinition& stackable,
                                              StackableUpgradeType upgradeType, int count) {
  const auto* item = dynamic_cast<const ModelStackableUpgradeable*>(stackable.template_.TryGet());
  // The cast also yields null for a null template, so this one branch covers both cases and the
  // message tells them apart.
  if (item == nullptr) {
    const auto* t = stackable.template_.TryGet();
    throw engine::InvalidOperationError(
        Core::Utils::Format("'{0}' is not <{1}>!", t != nullptr ? t->Owner().Name() : std::string("null"),
                            "ModelStackableUpgradeable"));
  }
  int perItem = 0;
  // Falls through from the requested stage down to Bake1, so the case order matters. With cost1 =
  // 5, cost2 = 3 and cost3 = 2, Bake3 gives 2 + 3 + 5 = 10 per item, and a count of 4 pays 40.
  switch (upgradeType) {
    case StackableUpgradeType::Bake4: perItem += item->cost4; [[fallthrough]];
    case StackableUpgradeType::Bake3: perItem += item->cost3; [[fallthrough]];
    case StackableUpgradeType::Bake2: perItem += item->cost2; [[fallthrough]];
    case StackableUpgradeType::Bake1: perItem += item->cost1; break;
    default: throw engine::ArgumentOutOfRangeError("upgradeType");
  }
  return count * perItem;
}

// The timer stands still while the node is locked or the customer limit is reached, and resumes
// from where it stopped.
void ServiceVipCustomers::Tick() {
  const auto* node = _node.TryGet();
  if (node == nullptr || !node->IsUnlocked.Value()) return;
  if (static_cast<int>(_spawnedCustomers.size()) >= _settings._maxCustomersCount) return;
  // The tick that takes the timer to zero or below still returns, so the spawn attempt falls on
  // the next eligible tick.
  if (_timer > 0.f) {
    _timer -= engine::Time::DeltaTime();
    return;
  }
  // A new delay is drawn before the attempt, so a Spawn that finds no free cell or unlocked
  // product waits a whole delay instead of retrying every tick.
  _timer = RandomDelay();
  Spawn();
}

// Gathers the usable candidates of each kind, picks one of each at random and builds the customer.
// Returns null, with nothing reserved, when any kind has no candidate.
VipCustomerModel* ServiceVipCustomers::Spawn() {
  const auto& prefabs = _settings._vipCustomerPrefabs;
  // Prefabs are not reused until the list has been gone through. With three distinct valid
  // prefabs, three successful spawns use each of them once and the fourth starts a new round.
  if (_usedPrefabs.size() >= prefabs.size()) _usedPrefabs.clear();

  std::vector<VipCustomerModel*> templates;
  for (const auto& r : prefabs)
    if (auto* t = r.TryGet(); t != nullptr && std::find(_usedPrefabs.begin(), _usedPrefabs.end(), t) == _usedPrefabs.end())
      templates.push_back(t);
  std::vector<Customers::Npc::ProgressionSpawnPoint*> points;
  for (const auto& r : _spawnPoints)
    if (auto* p = r.TryGet(); p != nullptr && p->IsUnlocked()) points.push_back(p);
  std::vector<VipCustomerCell*> cells;
  for (const auto& r : _customerArrivalPoints)
    if (auto* c = r.TryGet(); c != nullptr && c->IsFree()) cells.push_back(c);
  std::vector<const StackableNodePair*> products;
  for (const auto& p : _products)
    if (const auto* n = p.Node(); n != nullptr && n->IsUnlocked.Value() && p.Stackable() != nullptr)
      products.push_back(&p);
  if (templates.empty() || points.empty() || cells.empty() || products.empty()) return nullptr;

  using Core::Utils::Helper;
  auto* point = Helper::GetRandomItem(points);
  auto* cell = Helper::GetRandomItem(cells);
  auto* prefab = Helper::GetRandomItem(templates);
  const auto* product = Helper::GetRandomItem(products);

  const int count = RandomInclusive(_settings._requiredProductsCount);
  // Computed before Instantiate, because it can throw; an error here leaves no half-built customer
  // in the world and no cell taken.
  const int reward = CalculateMoneyReward(*product->Stackable(), product->RequiredUpgradeType(), count);
  const float awaiting = RandomIn(_settings._awaitingDuration);

  const engine::Transform& at = point->GetTransform();
  engine::Object* copy = engine::Instantiate(&prefab->Owner(), at.Position(), at.Rotation());
  auto* vip = copy != nullptr ? copy->GetComponent<VipCustomerModel>() : nullptr;
  if (vip == nullptr) return nullptr;
  // Marked as used only once the copy has proved to carry a VipCustomerModel, so a failed attempt
  // doesn't use up the prefab's turn.
  _usedPrefabs.push_back(prefab);
  vip->Init(cell,
            std::make_shared<RequiredStackable>(product->Stackable(), product->RequiredUpgradeType(), count, reward),
            awaiting);
  Register(vip);
  ++_spawned;
  if (_isFirstSpawn.Value()) {
    // The task runs under this service's owner token. The flag is cleared straight away rather
    // than after the delay, so a second VIP arriving in the meantime doesn't start another shot.
    engine::Spawn(EmitCameraShot(engine::Ref<ServiceVipCustomers>(this), _cameraStateDelay, engine::World::Get().OwnerToken(this)));
    _isFirstSpawn.SetValue(false);
  }
  return vip;
}

// --- the VIP ---

int VipCustomerAnimator::Movement() {
  // The hash is computed on the first call and kept for later ones, since Update needs it every
  // tick.
  static const int id = engine::Animator::StringToHash("Movement");
  return id;
}

void VipCustomerAnimator::Update() {
  if (auto* a = _animator.TryGet()) a->SetFloat(Movement(), _model->NormalizedMagnitude());
}

VipCustomerModel::VipCustomerModel() { BRIO_EXPOSE(Destination, AwaitingLastTime, Speed, IsAwaiting); }

void VipCustomerModel::OnCreate() {
  AViewModel::OnCreate();
  _animatorDriver = std::make_unique<VipCustomerAnimator>(this, _animator.TryGet());
  Speed.SetValue(_defaultSpeed);
  Speed.AddListener(MakeListener<&VipCustomerModel::OnSpeed>(this));
  Destination.AddListener(MakeListener<&VipCustomerModel::OnDestination>(this));
  if (auto* stack = _modelCustomerStack.TryGet()) {
    // Remembers the stack that was subscribed to, so OnDestroy removes the listener from that same
    // object.
    _holdingStack = stack;
    stack->IsHolding.AddListener(MakeListener<&VipCustomerModel::OnHolding>(this));
  }
  if (auto* pointer = _overlayPointer.TryGet()) {
    pointer->target = _uiTarget;
    // Moves the pointer's parent, or the pointer itself if it has none, to the root of the scene.
    // It then no longer belongs to the customer's hierarchy, so OnDestroy has to destroy it
    // explicitly.
    engine::Transform* parent = pointer->GetTransform().Parent();
    engine::Object* detached = parent != nullptr ? &parent->Owner() : &pointer->Owner();
    detached->SetParent(nullptr);
    _overlayPointerParent = detached;
  }
}

void VipCustomerModel::OnDestroy() {
  Speed.RemoveListener(MakeListener<&VipCustomerModel::OnSpeed>(this));
  Destination.RemoveListener(MakeListener<&VipCustomerModel::OnDestination>(this));
  if (auto* stack = _holdingStack.TryGet()) stack->IsHolding.RemoveListener(MakeListener<&VipCustomerModel::OnHolding>(this));
  if (_required) _required->AllAccepted.RemoveListener(MakeListener<&VipCustomerModel::OnAllAccepted>(this));
  if (auto* cell = _cell.TryGet()) {
    auto& unit = cell->Cell();
    // Frees the cell only if this customer still occupies it; otherwise a newer occupant would be
    // thrown out.
    if (unit.Unit.TryGet() == &GetTransform()) unit.Detach();
  }
  if (auto* pointer = _overlayPointerParent.TryGet()) engine::World::Get().Destroy(pointer);
  // Gone while awaiting (its scene unloaded): the HUD must not keep showing it.
  if (auto* icon = HudIcon(); icon != nullptr && IsAwaiting.Value() && icon->Customer.Value().TryGet() == this) {
    icon->Customer.SetValue(engine::Ref<VipCustomerModel>());
    icon->Visible.SetValue(false);
  }
  if (auto* service = ServiceVipCustomers::Container().Resolve(true)) service->Unregister(this);
  AViewModel::OnDestroy();
}

Vector3 VipCustomerModel::Velocity() const {
  const auto* agent = _navMeshAgent.TryGet();
  return agent != nullptr ? agent->Velocity() : Vector3(0, 0, 0);
}

// Despite the name this is a switch, not a ratio: a velocity of (0.3, 0, 0.4) has length 0.5 and
// gives 1, while a length of 0.00001 or less gives 0.
float VipCustomerModel::NormalizedMagnitude() const { return glm::length(Velocity()) > 0.00001f ? 1.f : 0.f; }

bool VipCustomerModel::IsHolding() const { return Customers::Common::IsHolding(_modelCustomerStack); }

// Measures the full 3D distance, so a height difference between the pivot and the target counts
// towards ReactDistance.
bool VipCustomerModel::IsDestinationReached() const {
  return glm::length(GetTransform().Position() - Destination.Value()) <= ReactDistance;
}

void VipCustomerModel::OnSpeed(const float& v) {
  if (auto* a = _navMeshAgent.TryGet()) a->SetSpeed(v);
}

void VipCustomerModel::OnDestination(const Vector3& v) {
  // Only one notification is ever dropped; a later (0, 0, 0) would be passed to the agent like any
  // other point.
  if (_skipFirstDestination) {  // the initial (0, 0, 0) is no place to walk to
    _skipFirstDestination = false;
    return;
  }
  if (auto* a = _navMeshAgent.TryGet()) a->SetDestination(v);
}

void VipCustomerModel::GoTo(const Vector3& point) {
  // Walking to the point already stored changes no value, so Touch is used to notify the listeners
  // and have the agent sent there again.
  if (Destination.Value() == point) {
    Destination.Touch();
  } else {
    Destination.SetValue(point);
  }
}

void VipCustomerModel::OnHolding(const bool& holding) { Speed.SetValue(holding ? _speedOnHolding : _defaultSpeed); }

void VipCustomerModel::OnAllAccepted() {
  if (_machine) _machine->ChangeState<States::DropMoneyState>();
}

// Binds the customer to its cell and order, then builds and starts the machine. The cell must be
// stored before the first ChangeState, because FollowArrivalPointState::Enter reads it to set the
// destination.
void VipCustomerModel::Init(VipCustomerCell* cell, std::shared_ptr<Modules::VipCustomer::RequiredStackable> required,
                            float awaitingDuration) {
  _cell = cell;
  if (cell != nullptr) cell->Cell().Attach(GetTransform());
  // Unsubscribes from any earlier order before replacing it, so a repeated Init can't leave an old
  // order driving this customer.
  if (_required) _required->AllAccepted.RemoveListener(MakeListener<&VipCustomerModel::OnAllAccepted>(this));
  _required = std::move(required);
  _defaultAwaitingDuration = awaitingDuration;
  // Taken before the customer starts to walk, while it still stands where it was instantiated.
  _spawnPosition = GetTransform().Position();
  if (_required) _required->AllAccepted.AddListener(MakeListener<&VipCustomerModel::OnAllAccepted>(this));
  // All the states are added before the first one is entered, since each later transition looks up
  // its target by type in this machine.
  _machine = std::make_unique<VipMachine>(this);
  _machine->AddState<States::FollowArrivalPointState>(this);
  _machine->AddState<States::AwaitProductsState>(this);
  _machine->AddState<States::DropMoneyState>(this);
  _machine->AddState<States::LeaveTheCafeState>(this);
  _machine->AddState<States::DestroyCustomerState>(this);
  _machine->ChangeState<States::FollowArrivalPointState>();
  ChangeStackParent();
}

// Hangs the carried stack under the first child of the animated object, and leaves it where it is
// if the stack, the animator or that child is absent.
void VipCustomerModel::ChangeStackParent() {
  auto* stack = _modelCustomerStack.TryGet();
  auto* animator = _animator.TryGet();
  if (stack == nullptr || animator == nullptr) return;
  const auto& children = animator->Owner().Children();
  if (children.empty()) return;
  stack->Owner().SetParent(children.front());
}

void VipCustomerModel::Tick() {
  if (_animatorDriver) _animatorDriver->Update();
  if (_machine) _machine->Run();
}

// --- states ---

namespace States {

void FollowArrivalPointState::Enter() {
  if (auto* cell = _vip->CellContainer()) _vip->GoTo(cell->GetTransform().Position());
}

void FollowArrivalPointState::Run() {
  if (_vip->IsDestinationReached()) Machine().ChangeState<AwaitProductsState>();
}

void AwaitProductsState::Enter() {
  _awaitingTime = _vip->DefaultAwaitingDuration();
  _vip->IsAwaiting.SetValue(true);
  if (auto* icon = HudIcon()) {
    // The customer is set before Visible, so the HUD presenter can swap the icon before the view
    // is shown.
    icon->Customer.SetValue(engine::Ref<VipCustomerModel>(_vip));
    icon->Visible.SetValue(true);
  }
}

void AwaitProductsState::Run() {
  const float dt = engine::Time::DeltaTime();
  _awaitingTime -= dt;
  // Running out of time also leads to the payout state, where Amount reduces the reward to the
  // share delivered.
  if (_awaitingTime <= 0.f) {
    Machine().ChangeState<DropMoneyState>();
  } else if (auto* service = ServiceVipCustomers::Container().Resolve(true)) {
    engine::Transform& tf = _vip->GetTransform();
    const engine::Quaternion target = engine::Rotations::FromEuler(service->CustomerRotationOnAwait());
    // Turns by a fraction of the remaining angle each tick, so the motion slows as it nears the
    // target. With dt = 0.02 and a speed of 5, each tick covers about a tenth of what is left.
    tf.SetRotation(engine::Rotations::Nlerp(tf.Rotation(), target, dt * service->CustomerRotationSpeedOnAwait()));
  }
  // Also written on the tick that times out, so the value can be zero or negative; the HUD model
  // clamps it before display.
  _vip->AwaitingLastTime.SetValue(_awaitingTime);
}

void AwaitProductsState::Exit() {
  _vip->IsAwaiting.SetValue(false);
  if (auto* icon = HudIcon()) {
    icon->Customer.SetValue(engine::Ref<VipCustomerModel>());
    icon->Visible.SetValue(false);
  }
}

// Pays the full reward for a complete order, otherwise a share in proportion to the items
// delivered.
int DropMoneyState::Amount(const RequiredStackable& required) {
  const int spent = required.SpentCount.Value(), asked = required.RequiredCount.Value();
  if (spent >= asked) return required.MoneyReward;
  // Guards the division below. An order of zero with nothing spent has already returned the full
  // reward above.
  if (asked <= 0) return 0;
  const float share = static_cast<float>(spent) / static_cast<float>(asked) * static_cast<float>(required.MoneyReward);
  // With 2 of 3 items and a reward of 100 the share is about 66.67 and pays 67; with 1 of 4 and a
  // reward of 10 it is 2.5 and pays 2, the even neighbour.
  return RoundHalfEven(share);
}

namespace {

// Pays after the delay, then moves the customer on to leaving, even if there is no pile to pay
// into. The token belongs to the customer, not to the state, so a change of state doesn't cancel a
// payment already under way.
engine::Task<> DropMoney(engine::Ref<VipCustomerModel> vip, float delay, engine::CancelToken token) {
  co_await engine::Delay(delay, engine::TimeKind::Scaled, token);
  VipCustomerModel* v = vip.TryGet();
  if (v == nullptr) co_return;
  const auto* required = v->RequiredStackable();
  auto* cell = v->CellContainer();
  if (auto* pile = cell != nullptr ? cell->LootableBatch() : nullptr; pile != nullptr && required != nullptr)
    pile->Append(v->GetTransform(), DropMoneyState::Amount(*required));
  if (auto* m = v->StateMachine()) m->ChangeState<LeaveTheCafeState>();
}

engine::Task<> LeaveCafe(engine::Ref<VipCustomerModel> vip, float delay, engine::CancelToken token) {
  co_await engine::Delay(delay, engine::TimeKind::Scaled, token);
  VipCustomerModel* v = vip.TryGet();
  if (v == nullptr) co_return;
  // The new destination is set before _awaited is raised. Until then Destination is still the cell
  // where the customer stands, so the distance check in Run would pass at once and destroy it on
  // the spot.
  v->FollowSpawnPoint();
  if (auto* m = v->StateMachine())
    if (auto* state = m->GetState<LeaveTheCafeState>()) state->_awaited = true;
}

}  // namespace

void DropMoneyState::Enter() {
  engine::Spawn(DropMoney(engine::Ref<VipCustomerModel>(_vip), _vip->DropMoneyDelay(), engine::World::Get().OwnerToken(_vip)));
}

void LeaveTheCafeState::Enter() {
  engine::Spawn(LeaveCafe(engine::Ref<VipCustomerModel>(_vip), _vip->LeaveCafeDelay(), engine::World::Get().OwnerToken(_vip)));
}

void LeaveTheCafeState::Run() {
  // Both conditions are needed: the flag shows that the walk back has been ordered, the distance
  // that it is finished.
  if (_awaited && _vip->IsDestinationReached()) Machine().ChangeState<DestroyCustomerState>();
}

void DestroyCustomerState::Enter() {
  // The carried items are cleared while the customer and its stack are still there to be reached.
  if (auto* stack = _vip->CustomerStack()) stack->Clear();
  engine::World::Get().Destroy(&_vip->Owner());
  // Gives the place back to the spawner here as well as in OnDestroy; whichever call comes second
  // finds nothing to erase.
  if (auto* service = ServiceVipCustomers::Container().Resolve(true)) service->Unregister(_vip);
}

}  // namespace States

// --- the hand-over area ---

VipCustomerTrigger::VipCustomerTrigger() { BRIO_EXPOSE(ChannelTrigger); }

void VipCustomerTrigger::OnCreate() {
  AViewModel::OnCreate();
  if (auto* vip = _vipCustomerModel.TryGet()) {
    // Kept so that OnDestroy unsubscribes from the same customer even if the field is later
    // pointed elsewhere.
    _listened = vip;
    vip->IsAwaiting.AddListener(MakeListener<&VipCustomerTrigger::OnAwaiting>(this));
  }
  ChannelTrigger.AddListener(MakeListener<&VipCustomerTrigger::OnTrigger>(this));
}

void VipCustomerTrigger::OnDestroy() {
  if (auto* vip = _listened.TryGet()) vip->IsAwaiting.RemoveListener(MakeListener<&VipCustomerTrigger::OnAwaiting>(this));
  ChannelTrigger.RemoveListener(MakeListener<&VipCustomerTrigger::OnTrigger>(this));
  AViewModel::OnDestroy();
}

// Hands over one item per _dropProductsDelay while the player stays in the area. With a delay of
// 0.5 and ticks of 0.25, the second Stay signal after a reset takes an item.
void VipCustomerTrigger::OnTrigger(const World::Triggers::SignalTrigger& signal) {
  using World::Triggers::TriggerState;
  switch (signal.State) {
    case TriggerState::Enter:
      _timer = _dropProductsDelay;
      return;
    case TriggerState::Exit:
      return;
    case TriggerState::Stay:
      // While hand-over is inactive the timer is held at its full value, so a player already
      // standing here waits one whole delay once it becomes active.
      if (!_isActive) {
        _timer = _dropProductsDelay;
        return;
      }
      _timer -= engine::Time::DeltaTime();
      if (_timer <= 0.f) {
        TakeItem(signal);
        _timer = _dropProductsDelay;
      }
      return;
  }
  throw engine::ArgumentOutOfRangeError("State");
}

// Moves one matching item from the player to the customer. Everything needed is checked before the
// extraction, so a missing player, stack or order takes nothing from the player.
void VipCustomerTrigger::TakeItem(const World::Triggers::SignalTrigger& signal) {
  VipCustomerModel* vip = _vipCustomerModel.TryGet();
  auto* invoker = signal.Invoker.TryGet();
  if (vip == nullptr || invoker == nullptr) return;
  auto* player = invoker->Owner().GetComponentInParent<World::Player::ModelPlayer>(true);
  World::Stacking::ModelStack* stack = player != nullptr ? player->Stack() : nullptr;
  RequiredStackable* required = vip->RequiredStackable();
  if (stack == nullptr || required == nullptr) return;
  const World::Stacking::StackableDefinition* kind = required->Stackable.TryGet();
  const StackableUpgradeType stage = required->UpgradeType;
  World::Stacking::ModelStackable* item = nullptr;
  const bool taken = stack->TryExtractQuery(
      [kind, stage](World::Stacking::ModelStackable* s) {
        // An item must have the ordered definition and report the ordered stage as done; one that
        // isn't upgradeable never matches.
        if (s->Definition.TryGet() != kind) return false;
        const auto* u = dynamic_cast<const ModelStackableUpgradeable*>(s);
        return u != nullptr && u->UpgradeDone(stage);
      },
      item);
  if (!taken || item == nullptr) return;
  if (auto* tower = vip->CustomerStack()) tower->Append(item);
  ++_handed;
  // Raised last, because reaching the required count sets off AllAccepted and a state change, and
  // by then the item should already be on the customer's stack.
  required->SpentCount.SetValue(required->SpentCount.Value() + 1);
}

// --- the world bubble ---

void VipCustomerView::OnCreate() {
  BrioBehaviour::OnCreate();
  if (auto* parent = _uiParent.TryGet()) {
    // The authored scale is saved before it is zeroed, since Show needs it as its target.
    _defaultScale = parent->LocalScale();
    parent->Owner().SetActive(false);
    parent->SetLocalScale(Vector3(0, 0, 0));
  }
}

void VipCustomerView::OnDestroy() {
  if (_sequence) _sequence->Clear();
  BrioBehaviour::OnDestroy();
}

// Clears any running tween and starts from the current scale, so a Hide that interrupts a Show
// continues from the size reached instead of jumping.
void VipCustomerView::ScaleTo(const Vector3& to, bool deactivateAtEnd) {
  if (!_sequence) _sequence = Core::Tween::EZ::Spawn();
  _sequence->Clear();
  auto* parent = _uiParent.TryGet();
  if (parent == nullptr) return;
  // The object is activated before growing, but deactivated only through the callback queued after
  // the shrink, so both animations can be seen.
  if (!deactivateAtEnd) parent->Owner().SetActive(true);
  const Vector3 from = parent->LocalScale();
  engine::Ref<engine::Transform> ref(parent);
  _sequence->Tween(kTweenSeconds, [ref, from, to](const Core::Tween::EZData& d) {
    ref->SetLocalScale(engine::Vectors::LerpUnclamped(from, to, std::clamp(d.QuadOut(), 0.f, 1.f)));
  });
  if (deactivateAtEnd) _sequence->Call([ref] { ref->Owner().SetActive(false); });
}

void VipCustomerView::Show() { ScaleTo(_defaultScale, false); }
void VipCustomerView::Hide() { ScaleTo(Vector3(0, 0, 0), true); }

void VipCustomerView::UpdateView(engine::Sprite* icon, const std::string& countText) {
  if (auto* image = _stackableIcon.TryGet()) image->SetSprite(engine::Ref<engine::Sprite>(icon));
  if (auto* label = _requiredCountOutput.TryGet()) label->SetText(countText);
}

void VipCustomerView::UpdateTimerText(const std::string& text) {
  if (auto* label = _timerTextOutput.TryGet()) label->SetText(text);
}

void VipCustomerPresenter::OnEnable() {
  if (auto* icon = HudIcon()) {
    // Keeps the model subscribed to, so OnDisable detaches from that one without asking the
    // container again.
    _iconModel = engine::Ref<Core::MVVM::AViewModel>(icon);
    icon->AwaitingTimeText.AddListener(MakeListener<&VipCustomerPresenter::OnTimerText>(this));
  }
}

void VipCustomerPresenter::OnDisable() {
  if (auto* icon = dynamic_cast<UI::UiVipCustomerIconModel*>(_iconModel.TryGet()))
    icon->AwaitingTimeText.RemoveListener(MakeListener<&VipCustomerPresenter::OnTimerText>(this));
  _iconModel.Reset();
}

void VipCustomerPresenter::OnStart() {
  auto* model = _model.TryGet();
  // Without an order nothing is subscribed and _started stays false, which makes OnDestroy skip
  // the removals.
  if (model == nullptr || model->RequiredStackable() == nullptr) return;
  // Shares ownership of the order, so it is still alive for the removals in OnDestroy even if the
  // customer has gone first.
  _required = model->RequiredStackableShared();
  _required->AllAccepted.AddListener(MakeListener<&VipCustomerPresenter::OnAllAccepted>(this));
  _required->SpentCount.AddListener(MakeListener<&VipCustomerPresenter::OnSpent>(this));
  model->IsAwaiting.AddListener(MakeListener<&VipCustomerPresenter::OnAwaiting>(this));
  _started = true;
}

void VipCustomerPresenter::OnDestroy() {
  if (_started) {
    if (_required) {
      _required->AllAccepted.RemoveListener(MakeListener<&VipCustomerPresenter::OnAllAccepted>(this));
      _required->SpentCount.RemoveListener(MakeListener<&VipCustomerPresenter::OnSpent>(this));
    }
    if (auto* model = _model.TryGet()) model->IsAwaiting.RemoveListener(MakeListener<&VipCustomerPresenter::OnAwaiting>(this));
  }
  BrioBehaviour::OnDestroy();
}

void VipCustomerPresenter::OnTimerText(const std::string& text) {
  if (auto* view = _view.TryGet()) view->UpdateTimerText(text);
}

void VipCustomerPresenter::OnAllAccepted() {
  if (auto* model = _model.TryGet())
    if (auto* m = model->StateMachine()) m->ChangeState<States::LeaveTheCafeState>();
}

void VipCustomerPresenter::OnSpent(const int& spent) {
  auto* view = _view.TryGet();
  auto* model = _model.TryGet();
  const RequiredStackable* required = model != nullptr ? model->RequiredStackable() : nullptr;
  if (view == nullptr || required == nullptr) return;
  const int asked = required->RequiredCount.Value();
  // Keeps the count between 0 and asked: 3 asked and 1 spent shows x2, while 5 spent shows x0. The
  // inner max keeps the upper bound from dropping below the lower one, which std::clamp does not
  // allow.
  const int missing = std::clamp(asked - spent, 0, std::max(asked, 0));
  const auto* kind = required->Stackable.TryGet();
  view->UpdateView(kind != nullptr ? kind->icon.TryGet() : nullptr, Core::Utils::Format("x{0}", missing));
}

void VipCustomerPresenter::OnAwaiting(const bool& awaiting) {
  if (auto* view = _view.TryGet()) awaiting ? view->Show() : view->Hide();
}

// --- the HUD icon ---

namespace UI {

UiVipCustomerIconModel::UiVipCustomerIconModel() { BRIO_EXPOSE(Customer, AwaitingTimeText, Visible); }

Core::DependencyManagement::SingleContainer<UiVipCustomerIconModel>& UiVipCustomerIconModel::Container() {
  return BrioLocator::Single<UiVipCustomerIconModel>();
}

// Seconds are padded to two digits: 75 gives 1:15 and 65 gives 1:05. Tick passes in values that
// are never negative.
std::string UiVipCustomerIconModel::TimeText(int seconds) {
  return Core::Utils::Format("{0}:{1:D2}", seconds / 60, seconds % 60);
}

void UiVipCustomerIconModel::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
}

void UiVipCustomerIconModel::OnDestroy() {
  Container().Detach(this);
  AViewModel::OnDestroy();
}

void UiVipCustomerIconModel::OnEnable() {
  AViewModel::OnEnable();
  // Treats the current reading as already shown, so the next Tick publishes text only if the whole
  // second has changed.
  if (const auto* c = Customer.Value().TryGet()) _lastAwaitingSeconds = RoundHalfEven(c->AwaitingLastTime.Value());
}

// Publishes text only when the rounded second changes, not on every tick. A reading of 9.5 counts
// as 10 and 8.5 as 8; with no customer the last text stays as it was.
void UiVipCustomerIconModel::Tick() {
  const auto* c = Customer.Value().TryGet();
  if (c == nullptr) return;
  const int rounded = RoundHalfEven(c->AwaitingLastTime.Value());
  const int seconds = std::max(rounded, 0);
  if (seconds != _lastAwaitingSeconds) AwaitingTimeText.SetValue(TimeText(seconds));
  _lastAwaitingSeconds = seconds;
}

void UiVipCustomerIconView::UpdateIcon(engine::Sprite* icon) {
  if (auto* image = _icon.TryGet()) image->SetSprite(engine::Ref<engine::Sprite>(icon));
}

void UiVipCustomerIconView::UpdateAwaitingTime(const std::string& text) {
  if (auto* label = _awaitingTimeOutput.TryGet()) label->SetText(text);
}

void UiVipCustomerIconPresenter::OnStart() {
  auto* model = _model.TryGet();
  if (model == nullptr) return;
  _listened = model;
  model->Customer.AddListener(MakeListener<&UiVipCustomerIconPresenter::OnCustomer>(this));
  model->AwaitingTimeText.AddListener(MakeListener<&UiVipCustomerIconPresenter::OnText>(this));
  model->Visible.AddListener(MakeListener<&UiVipCustomerIconPresenter::OnVisible>(this));
}

void UiVipCustomerIconPresenter::OnDestroy() {
  if (auto* model = _listened.TryGet()) {
    model->Customer.RemoveListener(MakeListener<&UiVipCustomerIconPresenter::OnCustomer>(this));
    model->AwaitingTimeText.RemoveListener(MakeListener<&UiVipCustomerIconPresenter::OnText>(this));
    model->Visible.RemoveListener(MakeListener<&UiVipCustomerIconPresenter::OnVisible>(this));
  }
  BrioBehaviour::OnDestroy();
}

void UiVipCustomerIconPresenter::OnCustomer(const engine::Ref<VipCustomerModel>& customer) {
  auto* view = _view.TryGet();
  const auto* c = customer.TryGet();
  // A cleared customer leaves the old icon in place; hiding the view is left to OnVisible.
  if (view != nullptr && c != nullptr) view->UpdateIcon(c->Icon());
}

void UiVipCustomerIconPresenter::OnText(const std::string& text) {
  // Empty text is ignored, so the label keeps its last content.
  if (auto* view = _view.TryGet(); view != nullptr && !text.empty()) view->UpdateAwaitingTime(text);
}

void UiVipCustomerIconPresenter::OnVisible(const bool& visible) {
  if (auto* view = _view.TryGet()) visible ? view->Show() : view->Hide();
}

}  // namespace UI

}  // namespace Modules::VipCustomer
