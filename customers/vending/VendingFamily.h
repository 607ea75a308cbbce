/*
 * Control enters through the update methods: the spawner adds customers, and each customer ticks
 * itself. A tick asks the current state for a target, and Checkout does its work inside that call,
 * using the machine for its place, its goods and its sale. The queue order is the main shared
 * state: index 0 is served, and each follower's offset builds on the one ahead. A follower whose
 * tick changed nothing may nap, skipping ticks until a recorded input differs. Anything new that a
 * waiting tick reads must therefore be recorded in Nap and tested in StillAsleep.
 */
#pragma once
// A vending venue, written once over a family tag: the machine
// (CashboxVending<Tag>) produces one item of its product a frame onto the
// head customer while someone serves it, sells at a fixed item price and
// sleeps on real time like a cashier; customers (CustomerVending<Tag>) queue,
// take their items, wait for the sale (raging while the machine sleeps), pay
// and walk out. Each tag instantiates its own containers and sets, so two
// families run side by side without seeing each other. The families' names
// are in customers/vending/Vending.h.
//
// Decided behaviour:
//  - Init resets IsBlocking, so a pooled customer never carries the flag
//    into its next visit.
//  - A Cooldown of 0 or less completes a sale at its first step.
//  - With no spawn point nothing spawns and the timer stays expired.
//  - Dequeue of a customer that is not queued returns false and changes
//    nothing.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/fsm/FSM.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/pooling/PoolingExt.h"
#include "core/progression/ProgressionNode.h"
#include "core/progression/ProgressionTable.h"
#include "core/services/locator/BrioLocator.h"
#include "core/services/locator/EntitySet.h"
#include "core/services/locator/SingleContainer.h"
#include "core/utils/Helper.h"
#include "core/utils/IntRange.h"
#include "customers/common/CustomerBody.h"
#include "customers/common/CashboxBase.h"
#include "customers/common/Goods.h"
#include "customers/common/ModelCustomerStack.h"
#include "engine/EngineMath.h"
#include "engine/Navigation.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/Time.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/StackableDefinition.h"
#include "world/units/IQueueable.h"

// BRIO_COMPONENT with the family's own type name (the class is a template).
#define BRIO_VENDING_COMPONENT(Self, Base, Name)                         \
 public:                                                                 \
  using BrioSelf = Self;                                                 \
  using BrioBase = Base;                                                 \
  static constexpr std::string_view kTypeName = Name;                    \
  std::string_view TypeName() const override { return kTypeName; }       \
  std::unique_ptr<::engine::Component> NewOfSameType() const override {  \
    return ::engine::detail::MakeComponentLike<Self>();                  \
  }                                                                      \
                                                                         \
 private:

namespace Modules::Customers::VendingFamily {

// Declared early because the machine's queue holds customer pointers while the customer's code
// calls the machine.
template <class Tag>
class CustomerVending;

// A table whose node is unset reads its default record.
template <class T>
T LevelOf(const Core::Progression::ProgressionTable<T>& table) {
  // For maxAmount an unset node gives 0, and since no customer count is below 0, the spawner then
  // adds nobody.
  return table.node ? table.Level() : T{};
}

// The buffer fits any 32-bit value with its sign and terminator; a formatting error yields an
// empty string.
inline std::string Number(int n) {
  char buffer[16];
  const int k = std::snprintf(buffer, sizeof buffer, "%d", n);
  return std::string(buffer, k > 0 ? static_cast<std::size_t>(k) : 0);
}

// Only enabled points are in the set, so disabling one takes it out of the spawner's random
// choice.
template <class Tag>
class SpawnPointVending : public Core::MVVM::BrioBehaviour {
  BRIO_VENDING_COMPONENT(SpawnPointVending, Core::MVVM::BrioBehaviour, Tag::kSpawnPoint)

 public:
  static Core::DependencyManagement::EntitySet<SpawnPointVending>& Set() {
    return Core::DependencyManagement::BrioLocator::Set<SpawnPointVending>();
  }

 protected:
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
};

template <class Tag>
class CashboxVending : public ::Customers::Common::CashboxBase {
  BRIO_VENDING_COMPONENT(CashboxVending, ::Customers::Common::CashboxBase, Tag::kCashbox)

 public:
  // Compared with real time since startup, not with how long the machine or its queue has existed.
  static constexpr double kBlockAfterSeconds = 30.0;

  engine::Ref<World::Stacking::StackableDefinition> product;
  // When unset, products appear at the machine's own transform.
  engine::Ref<engine::Transform> productSpawnPoint;
  // Scales the spline parameter at which the look direction is sampled; it does not change the
  // spacing of the queue.
  float step = 1.f;
  engine::Ref<World::Looting::ModelLootableBatch> batchLootable;
  int itemCost = 5;
  // Arms the one-time block in Tick, which clears it when it fires.
  bool waitSleep = false;
  BRIO_FIELDS(product, productSpawnPoint, step, batchLootable, itemCost, waitSleep)

  static Core::DependencyManagement::SingleContainer<CashboxVending>& Container() {
    return Core::DependencyManagement::BrioLocator::Single<CashboxVending>();
  }
  static Core::DependencyManagement::EntitySet<CashboxVending>& Set() {
    return Core::DependencyManagement::BrioLocator::Set<CashboxVending>();
  }

  const std::vector<CustomerVending<Tag>*>& CustomerQueue() const { return _queue; }
  // Gives -1 for a customer that is not queued. Callers that test for 0 or less treat it like the
  // head.
  int IndexOf(const CustomerVending<Tag>& c) const {
    const auto it = std::find(_queue.begin(), _queue.end(), &c);
    return it == _queue.end() ? -1 : static_cast<int>(it - _queue.begin());
  }
  bool IsActive() const { return CashierActive.Value(); }

  // A newcomer starts with its offset at the spline's length; GetQueuePoint then moves it to its
  // place behind the others.
  void Enqueue(CustomerVending<Tag>& c) {
    c.QueueOffset = SplineLength();
    HasQueue.SetValue(true);
    _queue.push_back(&c);
  }
  // Erasing keeps the order, so everyone behind moves up one index. The working flag and sale
  // ratio are cleared so the next customer does not show the progress of this one.
  bool Dequeue(CustomerVending<Tag>& c) {
    const auto it = std::find(_queue.begin(), _queue.end(), &c);
    if (it == _queue.end()) return false;
    _queue.erase(it);
    HasQueue.SetValue(!_queue.empty());
    IsWorking.SetValue(false);
    SellCooldown.SetValue(0.f);
    return true;
  }
  // Tests that there is a cashier and nobody ahead, not that the customer is queued: index -1
  // passes as well.
  bool CanService(const CustomerVending<Tag>& c) const { return HasCashier() && IndexOf(c) <= 0; }
  // Done once the ratio reaches 1 (a sale time exactly equal to the cooldown).
  bool RunService(float saleTime) {
    // Without a cashier the working flag and the ratio keep their last values.
    if (!HasCashier()) return false;
    IsWorking.SetValue(true);
    const float cooldown = Cooldown();
    // A sale time of 0.5 s against a cooldown of 2 s gives 0.25. The branch also keeps a cooldown
    // of 0 from being divided by.
    const float ratio = cooldown > 0.f ? saleTime / cooldown : 1.f;
    SellCooldown.SetValue(ratio);
    return cooldown <= 0.f || ratio >= 1.f;
  }
  // Besides returning a position, this updates the customer's QueueOffset, which the follower
  // behind reads in turn. With a head at 0.02 the next two stand at 1.02 and 2.02. A follower uses
  // the offset ahead as it is at that moment, so a change travels down the queue as the members
  // tick.
  engine::Vector3 GetQueuePoint(CustomerVending<Tag>& c) const {
    const int i = IndexOf(c);
    if (i <= 0) {
      // The head's offset is cut to at most one frame time, practically the start of the queue,
      // and never grows.
      c.QueueOffset = std::min(c.QueueOffset, engine::Time::DeltaTime());
    } else if (!c.IsBlocking.Value()) {
      // A blocking member skips this and keeps its offset, so a gap opens before it and those
      // behind line up from where it stands. Once it becomes the head the flag no longer matters
      // here.
      c.QueueOffset = _queue[static_cast<std::size_t>(i - 1)]->QueueOffset + 1.f;
    }
    return EvaluateQueue(c.QueueOffset).position;
  }
  // Uses the member's index, not its QueueOffset, to pick the spot on the spline. The tangent is
  // negated to face towards lower spline parameters, where the head stands; without a spline the
  // machine's forward direction serves.
  engine::Vector3 GetLookDirection(const CustomerVending<Tag>& c) const {
    const engine::Spline* spline = queueSpline.TryGet();
    if (spline == nullptr) return Tf().Forward();
    const float i = static_cast<float>(IndexOf(c));
    return -spline->EvaluateTangent(NormalisedOffset(i) * step);
  }
  // Returns null when no product is set or none could be spawned; Checkout then takes nothing and
  // tries again on its next call.
  World::Stacking::ModelStackable* SpawnProduct() {
    auto* kind = product.TryGet();
    World::Stacking::ModelStackable* item = kind != nullptr ? kind->Spawn() : nullptr;
    if (item != nullptr) {
      const engine::Transform& at = productSpawnPoint ? *productSpawnPoint : Tf();
      item->Tf().SetPositionAndRotation(at.Position(), at.Rotation());
    }
    return item;
  }
  // Without a loot pile the call has no effect, and the customer still leaves.
  void Pay(const engine::Transform& source, int amount) {
    if (auto* pile = batchLootable.TryGet()) pile->Append(source, amount);
  }

  // The frame's work, also for benchmarks.
  void Tick() {
    if (waitSleep && engine::Time::RealtimeSinceStartupAsDouble() > kBlockAfterSeconds) {
      // Cleared before the queue is looked at, so the block is spent even if nobody is waiting at
      // that moment.
      waitSleep = false;
      if (!_queue.empty()) {
        const int last = static_cast<int>(_queue.size()) - 1;
        // The roll starts at 2 and is capped by the last index: with two customers queued, last is
        // 1 and the second one blocks. With only one it lands on the head, whose place ignores the
        // flag.
        const int i = std::min(engine::Random::Range(2, 5), last);
        _queue[static_cast<std::size_t>(i)]->IsBlocking.SetValue(true);
      }
    }
    TickPresence();
  }

 protected:
  // Attached before the base class runs, so the machine can already be resolved during the base's
  // own creation step.
  void OnCreate() override {
    Container().Attach(this);
    CashboxBase::OnCreate();
  }
  void OnDestroy() override {
    Container().Detach(this);
    CashboxBase::OnDestroy();
  }
  void OnEnable() override {
    CashboxBase::OnEnable();
    Set().Add(this);
  }
  // Mirrors OnEnable: the machine leaves the set before its base is disabled.
  void OnDisable() override {
    Set().Remove(this);
    CashboxBase::OnDisable();
  }
  void OnUpdate() override { Tick(); }
  // The visitor's hit first, then the machine's own signal.
  void OnVisitorEnteredWakeArea(Core::MVVM::AViewModel* visitor) override {
    // A visitor without the named command, or an empty name, skips only the hit; the machine's
    // signal is sent either way.
    if (visitor != nullptr && !hitAnimation.empty())
      if (auto* command = visitor->GetCommand(hitAnimation)) command->Emit();
    CashierAwake.Emit();
  }

 private:
  // The nap code compares entries of the private queue directly.
  friend class CustomerVending<Tag>;
  // Does not own the customers. Each one removes itself in its OnDisable, which keeps the pointers
  // valid.
  std::vector<CustomerVending<Tag>*> _queue;
};

// Base of the visit states. By default a state stands still and is never settled, so a customer
// napping is possible only in a state that overrides Settled, as Checkout does.
template <class Tag>
class StateVending : public Core::Fsm::AState<CustomerVending<Tag>, StateVending<Tag>> {
 public:
  virtual engine::Vector3 GetTarget() { return this->Subject().Tf().Position(); }
  virtual const char* Name() const = 0;
  // The last GetTarget waited in the queue without taking anything: only
  // then may a member behind the head nap. TurnedWith: the frame time its
  // turn to the queue's look blended with, or a negative value without one.
  virtual bool Settled() const { return false; }
  virtual float TurnedWith() const { return -1.f; }
};

// Last state of a visit: walks to the spawn point and returns the customer to the pool there, or
// at once if the point is gone.
template <class Tag>
class ExitVending : public StateVending<Tag> {
 public:
  const char* Name() const override { return "Exit"; }
  // Turns the bubble on and leaves the exit sign as the only one of the three signs showing.
  void Enter() override {
    auto& c = this->Subject();
    c.BubbleVisible.SetValue(true);
    c.OrderVisible.SetValue(false);
    c.NoSeatVisible.SetValue(false);
    c.ExitVisible.SetValue(true);
  }
  engine::Vector3 GetTarget() override {
    auto& c = this->Subject();
    const engine::Transform* point = c.SpawnPoint.TryGet();
    if (point == nullptr ||
        Core::Utils::Helper::WithinRadius(c.Tf().Position(), point->Position(), c.Agent().StoppingDistance())) {
      c.Unload();
      return c.Tf().Position();
    }
    return point->Position();
  }
};

// Works in two phases, told apart by OrderAmount. While it is above 0 the customer queues and, at
// the head, takes one item per call; at 0 the same place is held while the sale runs. An order of
// 2 thus needs two successful calls before Progress starts to count.
template <class Tag>
class CheckoutVending : public StateVending<Tag> {
 public:
  // Seconds since the order was filled. It also grows while the machine sleeps, so after 3 s
  // asleep a cooldown of 2 s is already covered at the first active call.
  float Progress = 0.f;
  const char* Name() const override { return "Checkout"; }
  bool Settled() const override { return _settled; }
  float TurnedWith() const override { return _turnedWith; }
  // Queued on entry, so the customer has an index before its first target is asked for.
  void Enter() override { CustomerVending<Tag>::Cashbox().Enqueue(this->Subject()); }
  engine::Vector3 GetTarget() override {
    auto& c = this->Subject();
    auto& box = CustomerVending<Tag>::Cashbox();
    const float dt = engine::Time::DeltaTime();
    // Called in both phases, because it also refreshes the offset that the followers build on.
    const engine::Vector3 place = box.GetQueuePoint(c);
    // Both results describe this call alone. The sale phase returns without setting them again, so
    // a paying customer never counts as settled.
    _settled = false;
    _turnedWith = -1.f;
    if (c.OrderAmount > 0) {
      bool took = false;
      const float distance = glm::length(c.Tf().Position() - place);
      // Turning begins within one unit of the place, while picking below waits for the agent's
      // stopping distance.
      if (distance < 1.f) {
        const engine::Vector3 look = box.GetLookDirection(c);
        if (glm::length(look) > 0.f) {
          const engine::Quaternion target = this->_look.For(look, {0, 1, 0});
          const engine::Quaternion now = c.Tf().Rotation();
          // An aligned customer is not written to, so its pose stays unchanged and _turnedWith
          // stays negative, leaving a later nap independent of the frame time.
          if (std::abs(glm::dot(now, target)) < 1.f - 1e-7f) {
            _turnedWith = dt;
            c.Tf().SetRotation(engine::Rotations::SlerpUnclamped(now, target, dt));
          }
        }
      }
      // CanService is false for anyone behind the head, so only the front customer draws products.
      if (box.CanService(c) && distance <= c.Agent().StoppingDistance())
        if (World::Stacking::ModelStackable* item = box.SpawnProduct()) {
          took = true;
          c.AddToCart(item);
        }
      _settled = !took;
      return place;
    }
    Progress += dt;
    // The place is still returned while raging, so a sleeping machine does not make the customer
    // walk off.
    if (!box.IsActive()) {
      c.IsRaging.SetValue(true);
      return place;
    }
    c.IsRaging.SetValue(false);
    // The sale must be finished before Dequeue, which resets the ratio RunService just wrote.
    // Leaving the queue here lets the next customer become the head while this one walks out.
    if (box.RunService(Progress)) {
      c.IsBuying.SetValue(false);
      box.Dequeue(c);
      box.Pay(c.Tf(), c.CheckSum);
      this->ChangeState(std::make_shared<ExitVending<Tag>>());
    } else {
      c.IsBuying.SetValue(true);
    }
    return place;
  }

 private:
  ::Customers::Common::LookRotationCache _look;
  bool _settled = false;
  float _turnedWith = -1.f;
};

// One pooled visitor. It holds the order, the bill and the view's observables, while the states
// decide what happens to them. Unlike a spawner-driven customer it ticks from its own OnUpdate.
template <class Tag>
class CustomerVending : public Core::MVVM::AViewModel, public World::Units::IQueueable {
  BRIO_VENDING_COMPONENT(CustomerVending, Core::MVVM::AViewModel, Tag::kCustomer)

 public:

  int skinAmount = 5;
  engine::Ref<::Customers::Common::ModelCustomerStack> stack;
  BRIO_FIELDS(skinAmount, stack)

  engine::Ref<engine::Transform> SpawnPoint;
  // Items still to be taken: it counts down as CartAmount counts up.
  int OrderAmount = 0;
  int CheckSum = 0;
  // Place along the queue, with neighbours normally 1 apart. The machine writes it, and the member
  // behind reads it.
  float QueueOffset = 0.f;
  Core::Fsm::FSM<CustomerVending, StateVending<Tag>> Fsm;

  Core::MVVM::ObservableData<float> Speed{0.f};
  Core::MVVM::ObservableData<int> Skin{0};
  Core::MVVM::ObservableData<int> CartAmount{0};
  Core::MVVM::ObservableData<bool> BubbleVisible{false};
  Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> OrderIcon{engine::Ref<engine::Sprite>()};
  Core::MVVM::ObservableData<std::string> OrderLabel{std::string()};
  Core::MVVM::ObservableData<bool> OrderVisible{false};
  Core::MVVM::ObservableData<bool> NoSeatVisible{false};
  Core::MVVM::ObservableData<bool> ExitVisible{false};
  Core::MVVM::ObservableData<bool> IsBlocking{false};
  Core::MVVM::ObservableData<bool> IsSitting{false};
  Core::MVVM::ObservableData<bool> IsBuying{false};
  Core::MVVM::ObservableData<bool> IsRaging{false};
  Core::MVVM::ObservableCommand<> Pick;

  CustomerVending() {
    BRIO_EXPOSE(Speed, Skin, CartAmount, BubbleVisible, OrderIcon, OrderLabel, OrderVisible, NoSeatVisible,
                ExitVisible, IsBlocking, IsSitting, IsBuying, IsRaging, Pick);
  }

  static Core::DependencyManagement::EntitySet<CustomerVending>& Set() {
    return Core::DependencyManagement::BrioLocator::Set<CustomerVending>();
  }
  // The family's machine; throws when there is none.
  static CashboxVending<Tag>& Cashbox() { return *CashboxVending<Tag>::Container().Resolve(); }

  engine::Transform& Tf() const override { return BrioBehaviour::Tf(); }
  engine::NavAgent& Agent() override { return ::Customers::Common::CachedAgent(*this, _agent); }
  bool IsHolding() const { return ::Customers::Common::IsHolding(stack); }
  const CustomerVending* Template() const { return _template; }

  void InitializeAgent(const engine::Vector3& position, const engine::Quaternion& rotation) {
    Agent().Warp(position);
    Tf().SetRotation(rotation);
  }

  // Clears what an earlier visit may have left, since the object comes from a pool. The state
  // machine starts last because Checkout joins the queue and uses the order set above. A machine
  // must exist by now, as its product supplies the icon.
  void Init(const CustomerVending* prototype, const engine::Transform& spawnPoint, int amount) {
    // A nap from an earlier visit would compare against that visit's state and queue place.
    _nap.on = false;
    _template = prototype;
    SpawnPoint = engine::Ref<engine::Transform>(const_cast<engine::Transform*>(&spawnPoint));
    OrderAmount = amount;
    BubbleVisible.SetValue(true);
    OrderVisible.SetValue(true);
    NoSeatVisible.SetValue(false);
    ExitVisible.SetValue(false);
    IsBlocking.SetValue(false);
    IsBuying.SetValue(false);
    IsRaging.SetValue(false);
    Skin.SetValue(engine::Random::Range(0, skinAmount));
    CartAmount.SetValue(0);
    const auto* kind = Cashbox().product.TryGet();
    OrderIcon.SetValue(kind != nullptr ? kind->icon : engine::Ref<engine::Sprite>());
    OrderLabel.SetValue(Number(amount));
    CheckSum = 0;
    InitializeAgent(spawnPoint.Position(), spawnPoint.Rotation());
    Fsm.Init(this, std::make_shared<CheckoutVending<Tag>>());
  }

  // Walks the customer, then checks whether the walk changed anything. State, pose, offset, speed
  // and the agent's values are copied before WalkOnAgent and compared after it. If a settled
  // follower comes out exactly as it went in, those inputs are stored in _nap and later ticks end
  // at StillAsleep. One difference is enough to skip the nap for this frame.
  void TickUpdate() {
    if (!Fsm.IsInitialized()) return;
    if (_nap.on) {
      if (StillAsleep()) return;
      _nap.on = false;
    }
    engine::NavAgent& agent = Agent();
    engine::Transform& tf = Tf();
    const StateVending<Tag>* state = &Fsm.State();
    const std::uint32_t pose = tf.WorldVersion();
    const float offset = QueueOffset;
    const float speed = Speed.Value();
    const bool hadPath = agent.HasPath();
    const engine::Vector3 destination = agent.Destination();
    const engine::Vector3 floor = agent.FloorPosition();
    const engine::Vector3 velocity = agent.Velocity();
    // Tells whether the helper asked for a target at all; without that call, Settled would
    // describe an earlier tick.
    bool asked = false;
    engine::Vector3 target{0, 0, 0};
    ::Customers::Common::WalkOnAgent(agent, tf, Speed, [&] {
      asked = true;
      target = Fsm.State().GetTarget();
      return target;
    });
    if (!asked || !state->Settled() || &Fsm.State() != state || OrderAmount <= 0 || !hadPath) return;
    // Napping is optional, so a missing machine just means staying awake.
    CashboxVending<Tag>* box = CashboxVending<Tag>::Container().Resolve(true);
    // The head, at 0, stays awake because it must keep trying to take items; -1 means not queued.
    const int i = box != nullptr ? box->IndexOf(*this) : -1;
    if (i <= 0 || !SameBits(QueueOffset, offset) || tf.WorldVersion() != pose || !SameBits(Speed.Value(), speed) ||
        !agent.IsActiveAndEnabled() || !agent.IsOnArea() || !agent.HasPath() || agent.Destination() != destination ||
        agent.FloorPosition() != floor || agent.Velocity() != velocity)
      return;
    const engine::Spline* spline = box->queueSpline.TryGet();
    _nap.on = true;
    _nap.state = state;
    _nap.box = box;
    _nap.index = static_cast<std::size_t>(i);
    // The index is at least 1 here, so there is always a member ahead.
    _nap.ahead = box->_queue[_nap.index - 1];
    _nap.aheadOffset = _nap.ahead->QueueOffset;
    _nap.offset = offset;
    _nap.blocking = IsBlocking.Value();
    _nap.pose = pose;
    _nap.target = target;
    _nap.velocity = velocity;
    // A negative value records that no turn took place, and the frame time is then left out of the
    // wake test.
    _nap.turnedWith = state->TurnedWith();
    _nap.agentSpeed = agent.Speed();
    _nap.step = box->step;
    _nap.spline = spline;
    // The spline's changes are noticed through its transform version and its number of knots;
    // without a spline both are stored as 0.
    _nap.splinePose = spline != nullptr ? spline->GetTransform().WorldVersion() : 0;
    _nap.knots = spline != nullptr ? spline->Knots().size() : 0;
  }
  bool Asleep() const { return _nap.on; }

  // The label and its visibility follow the lowered count. An order of 2 at an item cost of 5
  // shows "1" with a bill of 5, then "0", hidden, with a bill of 10.
  void AddToCart(World::Stacking::ModelStackable* item) {
    ::Customers::Common::PutInTower(stack, item);
    --OrderAmount;
    CheckSum += Cashbox().itemCost;
    CartAmount.SetValue(CartAmount.Value() + 1);
    OrderLabel.SetValue(Number(OrderAmount));
    OrderVisible.SetValue(OrderAmount > 0);
    Pick.Emit();
  }

  // The tower is cleared before the customer goes back to the pool, so its goods do not stay with
  // it for the next visit.
  void Unload() {
    if (auto* s = stack.TryGet()) s->Clear();
    ::Customers::Common::ReturnToPool(*this, _template);
  }

 protected:
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override {
    _nap.on = false;
    Set().Remove(this);
    // Never left in the queue as a dangling entry (a level ending mid-visit).
    if (auto* box = CashboxVending<Tag>::Container().Resolve(true)) box->Dequeue(*this);
  }
  void OnUpdate() override { TickUpdate(); }

 private:
  // Compares the stored bits: 0 and -0 count as different, and a NaN equals an identical NaN, so
  // only a truly unchanged value passes.
  static bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

  // A queue member behind the head, standing and facing its place, whose tick
  // changed nothing: while what that tick read stays as it was, the next one
  // would change nothing again.
  struct Nap {
    bool on = false;
    bool blocking = false;
    // Used only as an address to compare with the current state; it is not read through.
    const StateVending<Tag>* state = nullptr;
    engine::Ref<CashboxVending<Tag>> box;
    std::size_t index = 0;
    const CustomerVending* ahead = nullptr;  // checked against the queue before it is read
    float aheadOffset = 0.f;
    float offset = 0.f;
    // World version of the transform when the nap began; a move from outside changes it and wakes
    // the customer.
    std::uint32_t pose = 0;
    engine::Vector3 target{0, 0, 0};
    // An agent held at its place may keep a velocity: the turn and the
    // speed share read it, so it must hold too.
    engine::Vector3 velocity{0, 0, 0};
    float agentSpeed = 0.f;
    // A turn that left the pose as it was did so for this frame time only.
    float turnedWith = -1.f;
    float step = 0.f;
    const engine::Spline* spline = nullptr;
    std::uint32_t splinePose = 0;
    std::size_t knots = 0;
  };
  // Repeats the comparison against everything the last full tick depended on, and one mismatch
  // wakes the customer. Its own fields come first, then the machine, the queue, the spline and the
  // agent. The order matters where pointers are involved: each is confirmed before anything is
  // read through it.
  bool StillAsleep() const {
    const Nap& n = _nap;
    if (&Fsm.State() != n.state || OrderAmount <= 0 || IsBlocking.Value() != n.blocking ||
        !SameBits(QueueOffset, n.offset) || Tf().WorldVersion() != n.pose ||
        (n.turnedWith >= 0.f && !SameBits(engine::Time::DeltaTime(), n.turnedWith)))
      return false;
    CashboxVending<Tag>* box = n.box.TryGet();
    // The same machine must still be the registered one, since an awake tick would resolve it from
    // the container.
    if (box == nullptr || CashboxVending<Tag>::Container().Resolve(true) != box || !SameBits(box->step, n.step))
      return false;
    const auto& queue = box->_queue;
    // The bound is tested before indexing, and the member ahead must still be in its slot before
    // its offset is read. With index 2, slots 2 and 1 must hold this customer and the remembered
    // one.
    if (n.index >= queue.size() || queue[n.index] != this || queue[n.index - 1] != n.ahead ||
        !SameBits(n.ahead->QueueOffset, n.aheadOffset))
      return false;
    const engine::Spline* spline = box->queueSpline.TryGet();
    // Pose and knot count are compared only when a spline exists; gaining, losing or swapping one
    // fails the first test.
    if (spline != n.spline ||
        (spline != nullptr &&
         (spline->GetTransform().WorldVersion() != n.splinePose || spline->Knots().size() != n.knots)))
      return false;
    const engine::NavAgent* agent = _agent.TryGet();
    // The agent must still be heading for the remembered target. That target is clamped to the
    // walkable area first, because the agent's destination may differ from a raw point lying off
    // it.
    return agent != nullptr && agent->IsActiveAndEnabled() && agent->IsOnArea() && agent->HasPath() &&
           agent->Velocity() == n.velocity && SameBits(agent->Speed(), n.agentSpeed) &&
           engine::Navigation::ClampToArea(n.target) == agent->Destination();
  }

  Nap _nap;
  const CustomerVending* _template = nullptr;
  engine::Ref<engine::NavAgent> _agent;
};

// Fills the queue up to the cap of the machine's level. It only creates customers; after Init they
// run and leave without it.
template <class Tag>
class SpawnerVending : public Core::MVVM::BrioBehaviour {
  BRIO_VENDING_COMPONENT(SpawnerVending, Core::MVVM::BrioBehaviour, Tag::kSpawner)

 public:
  // Cap on customers present at once, read for the current level.
  Core::Progression::ProgressionTable<int> maxAmount;
  Core::Progression::ProgressionTable<Core::Utils::IntRange> demand;
  ::Customers::Common::CustomerSpawnTimer timer;
  engine::Ref<CustomerVending<Tag>> template_;
  engine::Ref<Core::Progression::ProgressionNode> spawnAfterBuy;
  BRIO_FIELDS(maxAmount, demand, timer, template_, spawnAfterBuy)

  static Core::DependencyManagement::SingleContainer<SpawnerVending>& Container() {
    return Core::DependencyManagement::BrioLocator::Single<SpawnerVending>();
  }
  static Core::DependencyManagement::EntitySet<CustomerVending<Tag>>& Customers() {
    return CustomerVending<Tag>::Set();
  }
  static Core::DependencyManagement::EntitySet<SpawnPointVending<Tag>>& SpawnPoints() {
    return SpawnPointVending<Tag>::Set();
  }

  // Counts enabled customers, including those already walking out, so a leaving one still takes up
  // room under the cap.
  int CurrentCustomers() const { return Customers().Count(); }
  // The venue counter's maximum: the cap of the machine's level, 0 until it is bought.
  int MaxCustomersForView() const {
    const auto* node = spawnAfterBuy.TryGet();
    return node != nullptr && node->Progress.Value() > 0 ? LevelOf(maxAmount) : 0;
  }
  int Spawned() const { return _spawned; }

  // The timer is asked last, so frames before the purchase or at the cap do not use up the
  // cooldown.
  void Tick() {
    const auto* node = spawnAfterBuy.TryGet();
    if (node == nullptr || node->Progress.Value() <= 0) return;
    if (CurrentCustomers() >= LevelOf(maxAmount)) return;
    if (timer.IsWaiting()) return;
    SpawnCustomer();
  }

  // Does not test the cap or the timer, which Tick has done; a direct call spawns regardless of
  // them.
  void SpawnCustomer() {
    SpawnPointVending<Tag>* point = Core::Utils::Helper::GetRandomItem(SpawnPoints().Items());
    const CustomerVending<Tag>* prototype = template_.TryGet();
    if (point == nullptr || prototype == nullptr) return;  // the timer stays expired
    // An unset demand node rolls the range's default record.
    const int amount = LevelOf(demand).Roll();
    CustomerVending<Tag>* c = Core::Pooling::PoolingExt::SpawnPoolable(prototype);
    if (c == nullptr) return;
    c->Init(prototype, point->Tf(), amount);
    ++_spawned;
    // Reached only after a real spawn, so a failed attempt is repeated on the next frame instead
    // of waiting out another cooldown.
    timer.Reset();
  }

 protected:
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override { Container().Detach(this); }
  void OnUpdate() override { Tick(); }

 private:
  int _spawned = 0;
};

}  // namespace Modules::Customers::VendingFamily
