/*
 * Runs one shopper's visit from Init until Unload returns it to the pool. Each TickUpdate passes
 * the walking helper a callback to the current state's GetTarget, which both answers where to walk
 * and does that state's work: taking goods, turning, queueing time, paying and changing state. The
 * states keep the bill and the item count on the customer, so Checkout charges what Collect added
 * to CheckSum. Ticks do nothing until Init has started the state machine.
 */
#include "customers/store/ModelCustomerStore.h"

#include <cmath>
#include <cstdio>

#include "core/pooling/PoolingExt.h"
#include "core/services/locator/BrioLocator.h"
#include "core/utils/Helper.h"
#include "customers/common/CustomerBody.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace Customers::Store {

using Customers::Common::CustomerCollectPoint;
using Customers::Common::ModelCashbox;
using engine::Vector3;
using World::Stacking::ModelStackable;

namespace {

// Floats just below 1 are about 6e-8 apart, so this bound sits two steps under 1 and only a
// practically finished turn counts as aligned.
constexpr float kFacingDot = 1.f - 1e-7f;

// Callers pass the frame time as t, so a 0.02 s frame covers 2% of the remaining angle and the
// turn eases out. The dot is taken absolute because q and -q are the same rotation.
void SlerpTo(engine::Transform& tf, const engine::Quaternion& target, float t) {
  const engine::Quaternion now = tf.Rotation();
  if (std::abs(glm::dot(now, target)) < kFacingDot) tf.SetRotation(engine::Rotations::SlerpUnclamped(now, target, t));
}

// The longest 32-bit value, -2147483648, needs 11 characters and a terminator, so 16 bytes are
// enough; a failed format gives an empty string.
std::string Number(int n) {
  char buffer[16];
  const int k = std::snprintf(buffer, sizeof buffer, "%d", n);
  return std::string(buffer, k > 0 ? static_cast<std::size_t>(k) : 0);
}

}  // namespace

// The parent search runs once. _looked is kept apart from _point so that a spot without a shelf is
// not searched again on every call.
CustomerCollectPoint* CustomerWaitPoint::Point() {
  if (!_looked) {
    _looked = true;
    _point = ResolveParent<CustomerCollectPoint>();
  }
  return _point.TryGet();
}

Vector3 SCustomerStoreAbstract::GetTarget() { return Subject().Tf().Position(); }

ModelCustomerStore::ModelCustomerStore() {
  BRIO_EXPOSE(Skin, CartAmount, OrderEstimateLabel, Pick, TargetIcon, BubbleVisible, Speed, StartHappiness,
              ApplyHappiness);
}

Core::DependencyManagement::EntitySet<ModelCustomerStore>& ModelCustomerStore::Set() {
  return Core::DependencyManagement::BrioLocator::Set<ModelCustomerStore>();
}

// For callers that need a cashbox to exist; OnDisable asks with Resolve(true) and tests for null
// instead.
ModelCashbox& ModelCustomerStore::Cashbox() { return *ModelCashbox::Container().Resolve(); }

engine::NavAgent& ModelCustomerStore::Agent() { return Customers::Common::CachedAgent(*this, _agent); }

bool ModelCustomerStore::IsHolding() const { return Customers::Common::IsHolding(stack); }

void ModelCustomerStore::OnEnable() { Set().Add(this); }

// Gives back the wait spot and the queue place when a visit is cut short. The spot is released
// only if it still names this customer, since another may have locked it by then.
void ModelCustomerStore::OnDisable() {
  Set().Remove(this);
  if (auto* point = WaitPoint.TryGet())
    if (point->CustomerStore() == this) point->Release();
  if (auto* box = ModelCashbox::Container().Resolve(true)) box->Dequeue(*this);
}

void ModelCustomerStore::InitializeAgent(const Vector3& position, const engine::Quaternion& rotation) {
  Agent().Warp(position);
  Tf().SetRotation(rotation);
}

// Sets the order, counters and spot before starting the state machine, because Collect reads
// WaitPoint and OrderProduct. A spot without a shelf leaves OrderProduct null, which later shows
// as an empty icon.
void ModelCustomerStore::Init(const ModelCustomerStore* prototype, const engine::Transform& spawnPoint,
                              CustomerWaitPoint& waitPoint, int amount) {
  _template = prototype;
  SpawnPoint = engine::Ref<engine::Transform>(const_cast<engine::Transform*>(&spawnPoint));
  WaitPoint = &waitPoint;
  CustomerCollectPoint* shelf = waitPoint.Point();
  OrderProduct = shelf != nullptr ? shelf->Product() : nullptr;
  CheckSum = 0;
  OrderAmount = amount;
  CartAmount.SetValue(0);
  Skin.SetValue(engine::Random::Range(0, skinAmount));
  OrderEstimateLabel.SetValue(Number(amount));
  InitializeAgent(spawnPoint.Position(), spawnPoint.Rotation());
  Fsm.Init(this, std::make_shared<SCustomerStoreCollect>());
  BubbleVisible.SetValue(true);
  StartHappiness.Emit();
}

void ModelCustomerStore::TickUpdate() {
  if (!Fsm.IsInitialized()) return;
  Customers::Common::WalkOnAgent(Agent(), Tf(), Speed, [this] { return Fsm.State().GetTarget(); });
}

// Every item counts towards the order, but only a ModelStackableUpgradeable adds its cost to the
// bill. The label is worked out after the count is raised: with an order of 3, the second item
// leaves "1".
void ModelCustomerStore::AddToCart(ModelStackable* item) {
  Customers::Common::PutInTower(stack, item);
  if (const auto* goods = dynamic_cast<const World::Stacking::ModelStackableUpgradeable*>(item))
    CheckSum += goods->Cost();
  CartAmount.SetValue(CartAmount.Value() + 1);
  OrderEstimateLabel.SetValue(Number(OrderAmount - CartAmount.Value()));
  Pick.Emit();
}

void ModelCustomerStore::Unload() {
  if (auto* s = stack.TryGet()) s->Clear();
  Customers::Common::ReturnToPool(*this, _template);
}

// --- states -----------------------------------------------------------------

void SCustomerStoreCollect::Enter() {
  ModelCustomerStore& c = Subject();
  // The lock is what makes the spawner pass over this spot for later customers.
  if (auto* point = c.WaitPoint.TryGet()) point->Lock(c);
  c.BubbleVisible.SetValue(true);
  const auto* product = c.OrderProduct.TryGet();
  c.TargetIcon.SetValue(product != nullptr ? product->icon : engine::Ref<engine::Sprite>());
}

// Frees the spot as soon as collecting ends, so the next shopper need not wait for this one to pay
// and walk out.
void SCustomerStoreCollect::Exit() {
  ModelCustomerStore& c = Subject();
  if (auto* point = c.WaitPoint.TryGet())
    if (point->CustomerStore() == &c) point->Release();
}

Vector3 SCustomerStoreCollect::GetTarget() {
  ModelCustomerStore& c = Subject();
  CustomerWaitPoint* point = c.WaitPoint.TryGet();
  if (point == nullptr) {
    ChangeState<SCustomerStoreCheckout>();  // the spot went away: pay for what it has
    return c.Tf().Position();
  }
  const Vector3 target = point->Tf().Position();
  // Nothing is taken on the way; turning and picking start only within the agent's stopping
  // distance.
  if (!Core::Utils::Helper::WithinRadius(c.Tf().Position(), target, c.Agent().StoppingDistance())) return target;
  SlerpTo(c.Tf(), point->Tf().Rotation(), engine::Time::DeltaTime());
  CustomerCollectPoint* shelf = point->Point();
  World::Stacking::ModelStackableUpgradeable* item = nullptr;
  // An empty shelf changes nothing, so the customer stays at the spot and tries again on the next
  // call.
  if (shelf != nullptr && shelf->TryPop(item)) {
    c.AddToCart(item);
    if (c.CartAmount.Value() >= c.OrderAmount) ChangeState<SCustomerStoreCheckout>();
  }
  return target;
}

void SCustomerStoreCheckout::Enter() {
  ModelCustomerStore& c = Subject();
  c.BubbleVisible.SetValue(false);
  c.TargetIcon.SetValue(c.iconCash);
  // A zero bill leaves before Enqueue, so such a customer never takes a place in the cashbox
  // queue.
  if (c.CheckSum <= 0) {
    ChangeState<SCustomerStoreExitEmpty>();
    return;
  }
  ModelCustomerStore::Cashbox().Enqueue(c);
  _queued = true;
  c.ApplyHappiness.Emit();
}

Vector3 SCustomerStoreCheckout::GetTarget() {
  ModelCustomerStore& c = Subject();
  // Without a queue place there is no position to ask the cashbox for, so the customer stands
  // where it is.
  if (!_queued) return c.Tf().Position();
  ModelCashbox& box = ModelCustomerStore::Cashbox();
  const float dt = engine::Time::DeltaTime();
  const Customers::Common::QueueMemberValues place = box.GetQueueMemberValues(c);
  const float distance = glm::length(c.Tf().Position() - place.position);
  if (distance < 1.f && glm::length(place.look) > 0.f)
    SlerpTo(c.Tf(), _look.For(place.look, place.up), dt);
  // Sale time builds up only while the cashbox can serve this customer and it has reached its
  // place; otherwise Progress keeps its value.
  if (box.CanService(c) && distance <= c.Agent().StoppingDistance()) {
    Progress += dt;
    // Dequeue runs only once the service is done, and payment needs its success, so the bill is
    // paid on the removal and not again.
    if (box.RunService(Progress) && box.Dequeue(c)) {
      box.Pay(c.Tf(), c.CheckSum);
      ChangeState<SCustomerStoreExit>();
    }
  }
  return place.position;
}

void SCustomerStoreExitEmpty::Enter() { Subject().BubbleVisible.SetValue(false); }

Vector3 SCustomerStoreExitEmpty::GetTarget() {
  ModelCustomerStore& c = Subject();
  _left -= static_cast<double>(engine::Time::DeltaTime());
  // The small tolerance ends the stand when rounding leaves a sliver above zero. At 0.5 s a frame
  // the 5 s are gone on the tenth call.
  if (!(_left > 1e-9)) ChangeState<SCustomerStoreExit>();
  return c.Tf().Position();
}

void SCustomerStoreExit::Enter() { Subject().TargetIcon.SetValue(Subject().iconExit); }

Vector3 SCustomerStoreExit::GetTarget() {
  ModelCustomerStore& c = Subject();
  const engine::Transform* point = c.SpawnPoint.TryGet();
  // With no spawn point left to walk to, the customer is returned to the pool on the spot.
  if (point == nullptr) {
    c.Unload();
    return c.Tf().Position();
  }
  const Vector3 target = point->Position();
  if (Core::Utils::Helper::WithinRadius(c.Tf().Position(), target, c.Agent().StoppingDistance())) c.Unload();
  return target;
}

}  // namespace Customers::Store
