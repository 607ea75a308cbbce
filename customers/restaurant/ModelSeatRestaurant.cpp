/*
 * Runs a restaurant visit from spawn to exit and clears up after it. The spawner pairs a free seat
 * with a pooled customer, whose state machine walks it in, seats it and hands its order to the
 * seat. From then on the seat drives the meal: each item eaten adds to the guest's bill and leaves
 * a dish, and the last one makes the seat call the guest's Leave. The guest pays, perhaps tips,
 * walks out and returns to its pool. Seat and customer refer to each other, and the seat stays
 * locked until the customer is unloaded or disabled. The dish bot works apart from this, looking
 * only at which seats are dirty.
 */
#include "customers/restaurant/ModelSeatRestaurant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/pooling/PoolingExt.h"
#include "core/services/locator/BrioLocator.h"
#include "core/utils/Helper.h"
#include "customers/common/CustomerBody.h"
#include "customers/common/CustomerPoints.h"
#include "customers/common/SeatPose.h"
#include "customers/happiness/ServiceCustomersHappiness.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace Customers::Restaurant {

using Core::DependencyManagement::BrioLocator;
using Core::Utils::Helper;
using engine::Vector3;
using World::Stacking::ModelStackable;

namespace {

// Sixteen bytes are enough for a 32-bit int: the longest, -2147483648, takes 11 characters and the
// terminator. A failed format gives an empty string.
std::string Number(int n) {
  char buffer[16];
  const int k = std::snprintf(buffer, sizeof buffer, "%d", n);
  return std::string(buffer, k > 0 ? static_cast<std::size_t>(k) : 0);
}

// Compares squared distance, so the limit is one world unit; this is the arrival test for the
// seat, the tips jar and the exit.
bool Near(const Vector3& a, const Vector3& b) { return Helper::SqrDistance(a, b) <= 1.f; }

// A destination given while the agent is inactive is dropped, not kept for later, so the agent
// must be on before a state sends it anywhere.
void Go(engine::NavAgent& agent, const Vector3& to) {
  if (agent.IsActiveAndEnabled()) agent.SetDestination(to);
}

}  // namespace

Core::DependencyManagement::EntitySet<RestaurantCustomerSpawnPoint>& RestaurantCustomerSpawnPoint::Set() {
  return BrioLocator::Set<RestaurantCustomerSpawnPoint>();
}

// --- seat -------------------------------------------------------------------

Core::DependencyManagement::EntitySet<ModelSeatRestaurant>& ModelSeatRestaurant::Set() {
  return BrioLocator::Set<ModelSeatRestaurant>();
}

// The food pile starts with no capacity and gets one only through SetOrder, once a guest has sat
// down.
void ModelSeatRestaurant::OnCreate() {
  AViewModel::OnCreate();
  if (auto* dishes = batchDish.TryGet()) dishes->Capacity.SetValue(1);
  if (auto* food = batchFood.TryGet()) food->Capacity.SetValue(0);
}

// The lock outlasts the meal: a guest still walking to the jar or the exit keeps the seat from
// being ready. A seat without a dish pile counts as having no dishes.
bool ModelSeatRestaurant::Ready() const {
  const auto* dishes = batchDish.TryGet();
  return !_customer.Alive() && (dishes == nullptr || dishes->Amount.Value() <= 0);
}

bool ModelSeatRestaurant::IsEating() const {
  const auto* food = batchFood.TryGet();
  return food != nullptr && food->Amount.Value() >= 1;
}

bool ModelSeatRestaurant::Dirty() {
  const auto* dishes = batchDish.TryGet();
  return dishes != nullptr && dishes->Amount.Value() >= 1;
}

ModelStackable* ModelSeatRestaurant::PopGarbage() {
  auto* dishes = batchDish.TryGet();
  return dishes != nullptr && dishes->Amount.Value() >= 1 ? dishes->Pop() : nullptr;
}

// Capacity doubles as the count of items still to be eaten: TickSeat lowers it by one per item and
// sends the guest away when it reaches 0.
void ModelSeatRestaurant::SetOrder(World::Stacking::StackableDefinition* kind, int amount) {
  auto* food = batchFood.TryGet();
  if (food == nullptr) return;
  food->definition = kind;
  food->Capacity.SetValue(amount);
}

void ModelSeatRestaurant::TickSeat() {
  auto* food = batchFood.TryGet();
  if (food == nullptr || food->Amount.Value() < 1) return;
  const float add = eatSeconds > 0.f ? engine::Time::DeltaTime() / eatSeconds : 1.f;
  EatProgress.SetValue(EatProgress.Value() + add);
  if (EatProgress.Value() < 1.f) return;
  ModelStackable* item = food->Pop();
  // Progress stays at 1 or more here, so the item is eaten on the first tick that Pop returns it.
  if (item == nullptr) return;  // still flying in
  ModelCustomerRestaurant* guest = LockCustomer();
  // The cost has to be read before Remove gives the item up. Items of another type are eaten
  // without adding to the bill.
  if (const auto* goods = dynamic_cast<const World::Stacking::ModelStackableUpgradeable*>(item))
    if (guest != nullptr) guest->AddDuty(goods->Cost());
  item->Remove();
  // Shrinking the capacity keeps an eaten item's place from being filled again. An order of 3 goes
  // 3, 2, 1, 0.
  food->Capacity.SetValue(food->Capacity.Value() - 1);
  if (auto* dishes = batchDish.TryGet(); dishes != nullptr && dishes->definition) {
    const engine::Transform& at = dishes->anchor ? *dishes->anchor : dishes->Tf();
    dishes->Spawn(at);
  }
  EatProgress.SetValue(0.f);
  ++_eaten;
  if (guest != nullptr) guest->EatOne();
  // Must come after AddDuty and EatOne, because Leave pays Duty as it stands at that moment.
  if (food->Capacity.Value() <= 0 && guest != nullptr) guest->Leave(batchMoney.TryGet());
}

// --- customer ---------------------------------------------------------------

ModelCustomerRestaurant::ModelCustomerRestaurant() {
  BRIO_EXPOSE(Skin, IsSitting, Speed, OrderVisible, OrderIcon, OrderLabel, IsEating, StartHappiness, ApplyHappiness);
}

Core::DependencyManagement::EntitySet<ModelCustomerRestaurant>& ModelCustomerRestaurant::Set() {
  return BrioLocator::Set<ModelCustomerRestaurant>();
}

engine::NavAgent& ModelCustomerRestaurant::Agent() { return Customers::Common::CachedAgent(*this, _agent); }

// Seat is not cleared after a visit, so the lock is compared first; otherwise a late disable could
// free a seat that already belongs to another guest.
void ModelCustomerRestaurant::OnDisable() {
  Set().Remove(this);
  if (auto* seat = Seat.TryGet(); seat != nullptr && seat->LockCustomer() == this) seat->Unlock();
}

void ModelCustomerRestaurant::OnUpdate() {
  if (FSM.IsInitialized()) FSM.State().Tick();
}

// Resets what the last visit left on a pooled customer, except _paid, which keeps adding up across
// visits. The state machine comes last because its first state needs the seat and the agent in
// place.
void ModelCustomerRestaurant::Init(const ModelCustomerRestaurant* prototype, RestaurantCustomerSpawnPoint& spawnPoint,
                                   ModelSeatRestaurant& seat, World::Stacking::StackableDefinition* order,
                                   int amount) {
  _template = prototype;
  ExitPoint = &spawnPoint;
  Seat = &seat;
  Order = order;
  OrderAmount = amount;
  Duty = 0;
  OrderIcon.SetValue(order != nullptr ? order->icon : engine::Ref<engine::Sprite>());
  OrderLabel.SetValue(Number(amount));
  OrderVisible.SetValue(false);
  IsSitting.SetValue(false);
  IsEating.SetValue(false);
  seat.Lock(*this);
  Skin.SetValue(engine::Random::Range(0, skinAmount));
  Speed.SetValue(0.f);
  engine::NavAgent& agent = Agent();
  // A customer disabled while seated never ran the Eat state's Exit, so its agent may still be
  // off.
  if (!agent.Enabled()) agent.SetEnabled(true);
  agent.Warp(spawnPoint.Tf().Position());
  FSM.Init(this, std::make_shared<SCustomerRestaurantEnter>());
}

// Counts down the guest's own copy of the order for the label; the seat keeps its count separately
// in the food pile's capacity.
void ModelCustomerRestaurant::EatOne() {
  --OrderAmount;
  OrderLabel.SetValue(Number(OrderAmount));
}

// Called by the seat after the last item. The bill is paid at the guest's position before the
// state changes, and _paid grows even when there is no money pile. Only the Eat state reacts to
// the state call; the others inherit an empty Leave.
void ModelCustomerRestaurant::Leave(World::Looting::ModelLootableBatch* money) {
  OrderVisible.SetValue(false);
  if (money != nullptr) money->Append(Tf(), Duty);
  _paid += Duty;
  if (FSM.IsInitialized()) FSM.State().Leave();
  ApplyHappiness.Emit();
}

// The seat is released before the object goes back to the pool, and _template tells the pool which
// prototype it came from.
void ModelCustomerRestaurant::Unload() {
  if (auto* seat = Seat.TryGet(); seat != nullptr && seat->LockCustomer() == this) seat->Unlock();
  Customers::Common::ReturnToPool(*this, _template);
}

void SCustomerRestaurantEnter::Enter() {
  ModelCustomerRestaurant& c = Subject();
  if (auto* seat = c.Seat.TryGet()) Go(c.Agent(), seat->Anchor().Position());
}

// If the seat is gone the guest heads straight for the exit, without ordering or paying.
void SCustomerRestaurantEnter::Tick() {
  ModelCustomerRestaurant& c = Subject();
  c.Speed.SetValue(1.f);
  ModelSeatRestaurant* seat = c.Seat.TryGet();
  if (seat == nullptr) {
    ChangeState<SCustomerRestaurantLeave>();
    return;
  }
  if (Near(c.Tf().Position(), seat->Anchor().Position())) ChangeState<SCustomerRestaurantEat>();
}

void SCustomerRestaurantEnter::Exit() { Subject().Speed.SetValue(0.f); }

// The order reaches the seat only now, so the food pile asks for nothing while the guest is
// walking. The agent is switched off so that it does not compete with Tick, which moves the
// transform directly.
void SCustomerRestaurantEat::Enter() {
  ModelCustomerRestaurant& c = Subject();
  if (auto* seat = c.Seat.TryGet()) seat->SetOrder(c.Order.TryGet(), c.OrderAmount);
  c.IsSitting.SetValue(true);
  c.OrderVisible.SetValue(true);
  c.Agent().SetEnabled(false);
  c.StartHappiness.Emit();
}

void SCustomerRestaurantEat::Tick() {
  ModelCustomerRestaurant& c = Subject();
  ModelSeatRestaurant* seat = c.Seat.TryGet();
  if (seat == nullptr) {
    ChangeState<SCustomerRestaurantLeave>();
    return;
  }
  Customers::Common::EaseOntoSeat(c.Tf(), seat->Anchor());
  c.IsEating.SetValue(seat->IsEating());
}

void SCustomerRestaurantEat::Exit() {
  ModelCustomerRestaurant& c = Subject();
  c.IsSitting.SetValue(false);
  // Go ignores an inactive agent, so the walk out depends on this being switched on before the
  // next state's Enter.
  c.Agent().SetEnabled(true);
  c.IsEating.SetValue(false);
}

void SCustomerRestaurantEat::Leave() {
  if (Helper::Chance(Subject().tipsChance)) {
    ChangeState<SCustomerRestaurantTips>();
  } else {
    ChangeState<SCustomerRestaurantLeave>();
  }
}

void SCustomerRestaurantTips::Enter() {
  ModelCustomerRestaurant& c = Subject();
  auto* jar = Customers::Common::ModelTipsCollector::Container().Resolve();
  if (const auto* at = jar->customerAnchor.TryGet()) Go(c.Agent(), at->Position());
  c.Speed.SetValue(1.f);
}

void SCustomerRestaurantTips::Tick() {
  ModelCustomerRestaurant& c = Subject();
  auto* jar = Customers::Common::ModelTipsCollector::Container().Resolve();
  const engine::Transform* at = jar->customerAnchor.TryGet();
  // Without an anchor the tip is paid at once from where the guest stands, so the visit cannot
  // stall here.
  if (at == nullptr || Near(c.Tf().Position(), at->Position())) {
    jar->Pay(c.Tf());
    ChangeState<SCustomerRestaurantLeave>();
  }
}

void SCustomerRestaurantLeave::Enter() {
  ModelCustomerRestaurant& c = Subject();
  if (auto* exit = c.ExitPoint.TryGet()) Go(c.Agent(), exit->Tf().Position());
  c.Speed.SetValue(1.f);
}

void SCustomerRestaurantLeave::Tick() {
  ModelCustomerRestaurant& c = Subject();
  const auto* exit = c.ExitPoint.TryGet();
  // A missing exit point unloads the customer on the spot. Unload hands the object back to the
  // pool, so nothing should use it after this call.
  if (exit == nullptr || Near(c.Tf().Position(), exit->Tf().Position())) c.Unload();
}

// --- spawner ----------------------------------------------------------------

Core::DependencyManagement::SingleContainer<ServiceCustomerRestaurantSpawner>&
ServiceCustomerRestaurantSpawner::Container() {
  return BrioLocator::Single<ServiceCustomerRestaurantSpawner>();
}

// Scales the limit with happiness but keeps it at minCustomers or above while there are more seats
// than that. With 10 seats and a minimum of 2, happiness 0.45 gives ceil(4.5) = 5, and 0.1 gives
// 1, raised to 2. The early returns need no happiness service.
int ServiceCustomerRestaurantSpawner::MaxCustomers() const {
  const int seats = Seats().Count();
  if (seats <= 0) return 0;
  if (minCustomers >= seats) return seats;
  const float happiness = Customers::Happiness::ServiceCustomersHappiness::Container().Resolve()->Value();
  return std::max(minCustomers, static_cast<int>(std::ceil(happiness * static_cast<float>(seats))));
}

// Leaves happiness out, so it shows the limit for the seats themselves: 10 seats give 10 whatever
// the mood.
int ServiceCustomerRestaurantSpawner::MaxCustomersForView() const { return std::max(minCustomers, Seats().Count()); }

void ServiceCustomerRestaurantSpawner::Tick() {
  if (timer.IsWaiting()) return;
  Spawn();
}

// Everything that can be checked beforehand is checked before a customer is taken from the pool,
// so those failures leave nothing to undo. Guests on their way out still count towards the limit
// until they are disabled.
bool ServiceCustomerRestaurantSpawner::Spawn() {
  if (CurrentCustomers() >= MaxCustomers()) return false;
  _ready.clear();
  for (ModelSeatRestaurant* seat : Seats())
    if (seat->Ready()) _ready.push_back(seat);
  ModelSeatRestaurant* seat = Helper::GetRandomItem(_ready);
  if (seat == nullptr) return false;
  _variants.clear();
  for (const auto& v : orderVariants)
    if (auto* k = v.TryGet(); k != nullptr && Customers::Common::OrderVariantUnlocker::Unlocked(k)) _variants.push_back(k);
  Customers::Common::GoodsDefinition* order = Helper::GetRandomItem(_variants);
  if (order == nullptr) return false;
  RestaurantCustomerSpawnPoint* point = Helper::GetRandomItem(SpawnPoints().Items());
  const ModelCustomerRestaurant* prototype = template_.TryGet();
  if (point == nullptr || prototype == nullptr) return false;
  const int amount = _amounts.Roll(amountData, Seats().Count(), "ServiceCustomerRestaurantSpawner", this);
  ModelCustomerRestaurant* c = Core::Pooling::PoolingExt::SpawnPoolable(prototype);
  if (c == nullptr) return false;
  c->Init(prototype, *point, *seat, order, amount);
  ++_spawned;
  // Reset only on success; after a failure the timer is no longer waiting, which is what allows
  // the retry on the next frame.
  timer.Reset();
  return true;
}

// --- dish bot ---------------------------------------------------------------

Core::DependencyManagement::SingleContainer<ModelRestaurantCleaner>& ModelRestaurantCleaner::Container() {
  return BrioLocator::Single<ModelRestaurantCleaner>();
}

void ModelRestaurantCleaner::OnUpdate() { Tick(engine::Time::DeltaTime()); }

// Patience builds up only over unbroken idling, since Tick zeroes it whenever there is a seat to
// clean. With a limit of 3 and frames of 0.5 s, the sixth idle tick sets IsUnstack. That tick
// still goes on to the parking code, and the next Tick redirects the bot to the drop point.
void ModelRestaurantCleaner::Idle(engine::NavAgent& bot, float deltaTime) {
  World::Stacking::ModelStack* tower = stack.TryGet();
  if (tower != nullptr && !tower->Empty()) {
    Patience += deltaTime;
    if (Patience < patienceLimit) return;  // keeps its last destination
    Patience = 0.f;
    IsUnstack = true;
  }
  Patience = 0.f;
  const engine::Transform* spot = parking.TryGet();
  if (spot == nullptr) return;
  Go(bot, spot->Position());
  engine::Transform& tf = bot.GetTransform();
  if (Helper::SqrDistance(spot->Position(), tf.Position()) < cleanRadius * cleanRadius)
    tf.SetRotation(engine::Rotations::SlerpUnclamped(tf.Rotation(), spot->Rotation(), deltaTime));
}

// Works by priority: unloading first, then the booster check, then the seats. Unloading therefore
// continues even after the booster has run out.
void ModelRestaurantCleaner::Tick(float deltaTime) {
  engine::NavAgent* bot = agent.TryGet();
  World::Stacking::ModelStack* tower = stack.TryGet();
  if (bot == nullptr || tower == nullptr) return;
  if (tower->Full()) IsUnstack = true;
  // IsUnstack holds until the tower is empty, so a half-unloaded bot does not turn back for more
  // dishes.
  if (IsUnstack) {
    if (const auto* drop = unstackPoint.TryGet()) Go(*bot, drop->Position());
    if (tower->Empty()) IsUnstack = false;
    return;
  }
  const auto* booster = definition.TryGet();
  if (booster == nullptr || !booster->Active()) {
    Idle(*bot, deltaTime);
    return;
  }
  ModelSeatRestaurant* seat = _seat.TryGet();
  // A target is kept until it is clean, even if a nearer seat gets dirty, so the bot does not
  // waver between tables. Releasing it also clears the tower's Allowed kind.
  if (seat != nullptr && !seat->Dirty()) {
    _seat = {};
    seat = nullptr;
    tower->Allowed = {};
  }
  const Vector3 here = bot->GetTransform().Position();
  if (seat == nullptr) {
    float best = 0.f;
    for (ModelSeatRestaurant* s : Seats()) {
      if (!s->Dirty()) continue;
      const float d = Helper::SqrDistance(s->Anchor().Position(), here);
      // The null test lets the first dirty seat win whatever best holds; later ones must be
      // strictly nearer in a straight line.
      if (seat == nullptr || d < best) {
        seat = s;
        best = d;
      }
    }
    _seat = seat;
    if (seat != nullptr)
      if (auto* dishes = seat->batchDish.TryGet()) tower->Allowed = dishes->definition;
  }
  if (seat == nullptr) {
    Idle(*bot, deltaTime);
    return;
  }
  Patience = 0.f;
  const Vector3 anchor = seat->Anchor().Position();
  // Takes at most one dish per tick, so the Full check at the top of Tick runs between any two
  // dishes.
  if (Helper::SqrDistance(anchor, here) < cleanRadius * cleanRadius) {
    if (ModelStackable* dish = seat->PopGarbage()) {
      tower->Append(dish);
      ++_taken;
    }
  }
  Go(*bot, anchor);
}

}  // namespace Customers::Restaurant
