/*
 * Moves belt customers from spawn point to exit and decides when a new one may appear. The spawner
 * picks a free seat and calls Init, which locks that seat and starts the state machine that
 * OnUpdate then ticks. While the customer sits, the seat drives progress from its own update: it
 * adds a dish's cost to Duty, then calls OnEat, which ends the Eat state once the order is used
 * up. Seat, Duty and ExitPoint carry what the states need, so Init sets them before the first
 * state starts.
 */
#include "customers/foodconveyor/ModelCustomerFoodConveyor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/pooling/PoolingExt.h"
#include "core/services/locator/BrioLocator.h"
#include "core/utils/Helper.h"
#include "customers/common/CustomerBody.h"
#include "customers/common/SeatPose.h"
#include "customers/happiness/ServiceCustomersHappiness.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Time.h"

namespace Customers::FoodConveyor {

using Core::DependencyManagement::BrioLocator;
using Customers::Common::ModelCashbox;
using engine::Vector3;

namespace {

// Sixteen bytes hold the longest 32-bit value, -2147483648, with its terminator; a failed snprintf
// returns a negative count and gives an empty string.
std::string Number(int n) {
  char buffer[16];
  const int k = std::snprintf(buffer, sizeof buffer, "%d", n);
  return std::string(buffer, k > 0 ? static_cast<std::size_t>(k) : 0);
}

// Compares representations, not values: 0 and -0 differ, while a NaN matches an identical NaN.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Within 1 on the floor plane, inclusive.
bool Near(const Vector3& a, const Vector3& b) { return Core::Utils::Helper::SqrDistance(a, b) <= 1.f; }

}  // namespace

Core::DependencyManagement::EntitySet<FoodConveyorCustomerSpawnPoint>& FoodConveyorCustomerSpawnPoint::Set() {
  return BrioLocator::Set<FoodConveyorCustomerSpawnPoint>();
}

ModelCustomerFoodConveyor::ModelCustomerFoodConveyor() {
  BRIO_EXPOSE(Skin, IsSitting, Speed, OrderVisible, OrderAmount, OrderLabel, IsEating, StartHappiness, ApplyHappiness);
}

Core::DependencyManagement::EntitySet<ModelCustomerFoodConveyor>& ModelCustomerFoodConveyor::Set() {
  return BrioLocator::Set<ModelCustomerFoodConveyor>();
}

ModelCashbox& ModelCustomerFoodConveyor::Cashbox() { return *ModelCashbox::Container().Resolve(); }

engine::NavAgent& ModelCustomerFoodConveyor::Agent() { return Customers::Common::CachedAgent(*this, _agent); }

void ModelCustomerFoodConveyor::OnEnable() { Set().Add(this); }

void ModelCustomerFoodConveyor::OnDisable() {
  Set().Remove(this);
  // Seat still points at the seat after Eat has released it, and the spawner may have given it to
  // someone else since; the owner check keeps that newcomer's lock intact.
  if (auto* seat = Seat.TryGet(); seat != nullptr && seat->Customer() == this) {
    seat->IsBusy.SetValue(false);
    seat->Unlock();
  }
  // The cashbox may be absent at this point, so the result is tested for null, unlike in
  // Cashbox(), which dereferences at once.
  if (auto* box = ModelCashbox::Container().Resolve(true)) box->Dequeue(*this);
}

void ModelCustomerFoodConveyor::OnUpdate() {
  if (FSM.IsInitialized()) FSM.State().Tick();
}

void ModelCustomerFoodConveyor::Init(const ModelCustomerFoodConveyor* prototype,
                                     FoodConveyorCustomerSpawnPoint& spawnPoint, ModelFoodConveyorSeat& seat,
                                     int amount) {
  _template = prototype;
  ExitPoint = &spawnPoint;
  Seat = &seat;
  Duty = 0;
  OrderAmount.SetValue(amount);
  OrderLabel.SetValue(Number(amount));
  IsSitting.SetValue(false);
  IsEating.SetValue(false);
  // The seat's orderDelay starts here, not on sitting down, so the walk counts towards it: with a
  // delay of 7 s and a walk of 4 s, the first dish can be picked 3 s after the customer sits.
  seat.Lock(*this);
  engine::NavAgent& agent = Agent();
  // Eat switches the agent off, and the Enter state sets a destination only on an active agent, so
  // it must be on before FSM.Init.
  if (!agent.Enabled()) agent.SetEnabled(true);
  agent.Warp(spawnPoint.Tf().Position());
  Skin.SetValue(engine::Random::Range(0, skinAmount));
  Speed.SetValue(0.f);
  FSM.Init(this, std::make_shared<SCustomerFoodConveyorEnter>());
}

// Called by the seat once per finished dish, after AddDuty, so the bill is complete when Leave
// opens the checkout. An order of 2 goes to 1 and stays visible, then to 0, which hides it, emits
// ApplyHappiness and leaves.
void ModelCustomerFoodConveyor::OnEat() {
  OrderAmount.SetValue(OrderAmount.Value() - 1);
  OrderLabel.SetValue(Number(OrderAmount.Value()));
  OrderVisible.SetValue(OrderAmount.Value() > 0);
  if (OrderAmount.Value() <= 0) {
    ApplyHappiness.Emit();
    Leave();
  }
}

// Only the Eat state overrides Leave; in the other states the call does nothing.
void ModelCustomerFoodConveyor::Leave() {
  if (FSM.IsInitialized()) FSM.State().Leave();
}

void ModelCustomerFoodConveyor::Unload() {
  Customers::Common::ReturnToPool(*this, _template);
}

// --- states -----------------------------------------------------------------

void SCustomerFoodConveyorEnter::Enter() {
  ModelCustomerFoodConveyor& c = Subject();
  if (auto* seat = c.Seat.TryGet(); seat != nullptr && c.Agent().IsActiveAndEnabled())
    c.Agent().SetDestination(seat->SeatAnchor().Position());
}

void SCustomerFoodConveyorEnter::Tick() {
  ModelCustomerFoodConveyor& c = Subject();
  c.Speed.SetValue(1.f);
  ModelFoodConveyorSeat* seat = c.Seat.TryGet();
  // The seat vanished during the walk: nothing has been eaten, so the cashbox is skipped.
  if (seat == nullptr) {
    ChangeState<SCustomerFoodConveyorLeave>();
    return;
  }
  // Arrival counts from 1 unit away; Eat eases the customer over the remaining gap.
  if (Near(c.Tf().Position(), seat->SeatAnchor().Position())) ChangeState<SCustomerFoodConveyorEat>();
}

void SCustomerFoodConveyorEnter::Exit() { Subject().Speed.SetValue(0.f); }

void SCustomerFoodConveyorEat::Enter() {
  ModelCustomerFoodConveyor& c = Subject();
  // IsBusy is what lets the seat's TickSeat start picking dishes.
  if (auto* seat = c.Seat.TryGet()) seat->IsBusy.SetValue(true);
  c.IsSitting.SetValue(true);
  c.OrderVisible.SetValue(true);
  // With the agent off, it cannot compete with EaseOntoSeat for the transform.
  c.Agent().SetEnabled(false);
  c.StartHappiness.Emit();
}

void SCustomerFoodConveyorEat::Tick() {
  ModelCustomerFoodConveyor& c = Subject();
  ModelFoodConveyorSeat* seat = c.Seat.TryGet();
  // Losing the seat mid-meal still leads to the cashbox, so dishes already finished are paid for.
  if (seat == nullptr) {
    ChangeState<SCustomerFoodConveyorCheckout>();
    return;
  }
  Customers::Common::EaseOntoSeat(c.Tf(), seat->SeatAnchor());
  c.IsEating.SetValue(seat->IsEating());
}

void SCustomerFoodConveyorEat::Exit() {
  ModelCustomerFoodConveyor& c = Subject();
  if (auto* seat = c.Seat.TryGet()) {
    seat->IsBusy.SetValue(false);
    // Unlocking makes the seat Ready again, so the spawner can fill it while this customer is
    // still queueing or walking out.
    if (seat->Customer() == &c) seat->Unlock();
  }
  c.IsSitting.SetValue(false);
  c.IsEating.SetValue(false);
  c.Agent().SetEnabled(true);
}

void SCustomerFoodConveyorEat::Leave() { ChangeState<SCustomerFoodConveyorCheckout>(); }

void SCustomerFoodConveyorCheckout::Enter() {
  ModelCustomerFoodConveyor& c = Subject();
  // Returning here leaves _queued false, so a Tick of this state would not ask for the place of a
  // customer who never joined the queue.
  if (c.Duty <= 0) {
    ChangeState<SCustomerFoodConveyorLeave>();
    return;
  }
  ModelCustomerFoodConveyor::Cashbox().Enqueue(c);
  _queued = true;
}

void SCustomerFoodConveyorCheckout::Tick() {
  if (!_queued) return;
  ModelCustomerFoodConveyor& c = Subject();
  ModelCashbox& box = ModelCustomerFoodConveyor::Cashbox();
  const float dt = engine::Time::DeltaTime();
  const Customers::Common::QueueMemberValues place = box.GetQueueMemberValues(c);
  engine::NavAgent& agent = c.Agent();
  // Sent again on every tick because the place can change as the queue advances.
  if (agent.IsActiveAndEnabled()) agent.SetDestination(place.position);
  c.Speed.SetValue(std::min(1.f, glm::length(agent.Velocity())));
  const float distance = glm::length(c.Tf().Position() - place.position);
  if (distance < 1.f && glm::length(place.look) > 0.f) {
    engine::Transform& tf = c.Tf();
    const engine::Quaternion& turn = _look.For(place.look, place.up);
    const engine::Quaternion rotation = tf.Rotation();
    const engine::Quaternion local = tf.LocalRotation();
    const engine::Transform* parent = tf.Parent();
    // The world rotation also depends on the parent, so a change in its version makes the
    // remembered step invalid.
    const std::uint32_t parentVersion = parent != nullptr ? parent->WorldVersion() : 0;
    // The step is a pure function of these: when it last left the pose
    // unchanged, it would again, bit for bit.
    const bool same = _settled.settled && _settled.parent == parent && _settled.parentVersion == parentVersion &&
                      SameBits(_settled.dt, dt) && SameBits(_settled.rotation, rotation) &&
                      SameBits(_settled.local, local) && SameBits(_settled.turn, turn);
    if (!same) {
      const std::uint32_t version = tf.Version();
      // The frame time itself is the share of the turn: a frame of 0.02 s closes 2% of the
      // remaining angle. An unchanged version afterwards marks the pose as settled.
      tf.SetRotation(engine::Rotations::SlerpUnclamped(rotation, turn, dt));
      _settled = {tf.Version() == version, dt, rotation, local, turn, parent, parentVersion};
    }
  }
  // Service time is added only while the cashbox accepts this customer and they stand at their
  // place. Dequeue is tried once RunService reports completion, and payment needs it to succeed;
  // otherwise the customer stays and tries again next tick.
  if (box.CanService(c) && distance <= agent.StoppingDistance()) {
    Progress += dt;
    if (box.RunService(Progress) && box.Dequeue(c)) {
      box.Pay(c.Tf(), c.Duty);
      ChangeState<SCustomerFoodConveyorLeave>();
    }
  }
}

void SCustomerFoodConveyorLeave::Enter() {
  ModelCustomerFoodConveyor& c = Subject();
  if (auto* exit = c.ExitPoint.TryGet(); exit != nullptr && c.Agent().IsActiveAndEnabled())
    c.Agent().SetDestination(exit->Tf().Position());
  c.Speed.SetValue(1.f);
}

void SCustomerFoodConveyorLeave::Tick() {
  ModelCustomerFoodConveyor& c = Subject();
  const auto* exit = c.ExitPoint.TryGet();
  // Without an exit point there is nowhere to walk, so the customer is unloaded at once. Unload
  // comes last because the instance may be reused afterwards.
  if (exit == nullptr || Near(c.Tf().Position(), exit->Tf().Position())) c.Unload();
}

// --- spawner ----------------------------------------------------------------

Core::DependencyManagement::SingleContainer<ServiceCustomerFoodConveyorSpawner>&
ServiceCustomerFoodConveyorSpawner::Container() {
  return BrioLocator::Single<ServiceCustomerFoodConveyorSpawner>();
}

// Scales seats plus queueLength by happiness, rounding up: 6 seats and a queueLength of 10 give
// 16, and a happiness of 0.55 gives 8.8, so 9. At happiness 0 the floor of minCustomers applies.
int ServiceCustomerFoodConveyorSpawner::MaxCustomers() const {
  const float happiness = Customers::Happiness::ServiceCustomersHappiness::Container().Resolve()->Value();
  const int scaled = static_cast<int>(std::ceil(happiness * static_cast<float>(MaxCustomersForView())));
  return std::max(minCustomers, scaled);
}

void ServiceCustomerFoodConveyorSpawner::Tick() {
  if (timer.IsWaiting()) return;
  Spawn();
}

bool ServiceCustomerFoodConveyorSpawner::Spawn() {
  // The count covers every enabled customer, including those queueing or walking out, not just the
  // seated ones.
  if (CurrentCustomers() >= MaxCustomers()) return false;
  _ready.clear();
  for (ModelFoodConveyorSeat* seat : Seats())
    if (seat->Ready()) _ready.push_back(seat);
  ModelFoodConveyorSeat* seat = Core::Utils::Helper::GetRandomItem(_ready);
  FoodConveyorCustomerSpawnPoint* point = Core::Utils::Helper::GetRandomItem(SpawnPoints().Items());
  const ModelCustomerFoodConveyor* prototype = template_.TryGet();
  if (seat == nullptr || point == nullptr || prototype == nullptr) return false;
  const int amount = _amounts.Roll(amountData, Seats().Count(), "ServiceCustomerFoodConveyorSpawner", this);
  ModelCustomerFoodConveyor* c = Core::Pooling::PoolingExt::SpawnPoolable(prototype);
  if (c == nullptr) return false;
  // The seat is locked only now that an instance exists, so a failed spawn leaves it ready for the
  // next attempt.
  c->Init(prototype, *point, *seat, amount);
  ++_spawned;
  // Only a success restarts the wait; the early returns leave the timer alone, so Tick can retry
  // without a new delay.
  timer.Reset();
  return true;
}

}  // namespace Customers::FoodConveyor
