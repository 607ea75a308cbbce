/*
 * Runs one pooled customer through its visit as a state machine. TickUpdate gives the walking
 * helper a callback that asks the current state for its target, and that same GetTarget call does
 * the state's work and may switch to the next state. Init resets the customer and starts the
 * machine; Unload empties the stack and returns the customer to its pool. Counters, the cashbox
 * and seats are shared between customers, so queues are left both by the states and by OnDisable,
 * which covers a visit cut short.
 */
#include "customers/eatery/ModelCustomerEatery.h"

#include <cmath>

#include "core/pooling/PoolingExt.h"
#include "core/services/locator/BrioLocator.h"
#include "core/utils/Helper.h"
#include "customers/common/CustomerBody.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace Customers::Eatery {

using Customers::Cafe::EatAtSeat;
using Customers::Cafe::ModelSeatCaffe;
using Customers::Common::CustomerCollectPoint;
using Customers::Common::ModelCashbox;
using engine::Vector3;
using World::Stacking::ModelStackable;

namespace {

// The dot of two unit quaternions is 1 or -1 when they give the same rotation, hence the abs where
// this is used. Above this bound, roughly 0.05 degrees apart, the turn counts as done and the
// transform is not written.
constexpr float kFacingDot = 1.f - 1e-7f;

void TurnTowards(Customers::Common::LookRotationCache& cache, engine::Transform& tf, const Vector3& look,
                 const Vector3& up, float t) {
  // A zero vector has no direction to face, so the present rotation stays.
  if (glm::length(look) <= 0.f) return;
  const engine::Quaternion target = cache.For(look, up);
  const engine::Quaternion now = tf.Rotation();
  // The callers pass the frame time as t, so a frame covers that share of the angle left: at 0.02
  // s a 90 degree turn moves 1.8 degrees, then 2% of the remaining 88.2.
  if (std::abs(glm::dot(now, target)) < kFacingDot) tf.SetRotation(engine::Rotations::SlerpUnclamped(now, target, t));
}

}  // namespace

// The default target is the customer's own place, so a state that does not override this, such as
// Step, stands still.
Vector3 SCustomerEateryAbstract::GetTarget() { return Subject().Tf().Position(); }

ModelCustomerEatery::ModelCustomerEatery() {
  BRIO_EXPOSE(Skin, BubbleVisible, OrderIcon, OrderVisible, NoSeatVisible, ExitVisible, CheckoutVisible, IsSitting,
              Pick, Speed, StartHappiness, ApplyHappiness);
}

Core::DependencyManagement::EntitySet<ModelCustomerEatery>& ModelCustomerEatery::Set() {
  return Core::DependencyManagement::BrioLocator::Set<ModelCustomerEatery>();
}

ModelCashbox& ModelCustomerEatery::Cashbox() { return *ModelCashbox::Container().Resolve(); }

engine::NavAgent& ModelCustomerEatery::Agent() { return Customers::Common::CachedAgent(*this, _agent); }

bool ModelCustomerEatery::IsHolding() const { return Customers::Common::IsHolding(stack); }

void ModelCustomerEatery::OnEnable() { Set().Add(this); }

void ModelCustomerEatery::OnDisable() {
  Set().Remove(this);
  // Never left in a queue as a dangling entry (a level ending mid-visit).
  if (auto* point = _collectPoint.TryGet()) point->Dequeue(*this);
  _collectPoint = {};
  // Unlike Cashbox(), this accepts that no cashbox is registered. It also runs for a customer that
  // never joined this queue or has left it in WaitSeat, so Dequeue must tolerate a customer it
  // does not hold.
  if (auto* box = ModelCashbox::Container().Resolve(true)) box->Dequeue(*this);
}

void ModelCustomerEatery::ShowFlags(bool order, bool noSeat, bool exit, bool checkout) {
  OrderVisible.SetValue(order);
  NoSeatVisible.SetValue(noSeat);
  ExitVisible.SetValue(exit);
  CheckoutVisible.SetValue(checkout);
}

void ModelCustomerEatery::Init(const ModelCustomerEatery* prototype, const engine::Transform& spawnPoint,
                               Customers::Common::GoodsDefinition* order, int demand) {
  // Kept for Unload, which needs the template to find the right pool.
  _template = prototype;
  SpawnPoint = engine::Ref<engine::Transform>(const_cast<engine::Transform*>(&spawnPoint));
  Order = order;
  Demand = demand;
  BubbleVisible.SetValue(false);
  ShowFlags(false, false, false, false);
  IsSitting.SetValue(false);
  Skin.SetValue(engine::Random::Range(0, skinAmount));
  // A reused customer still holds the sum of its last visit and would pay it again.
  CheckSum = 0;
  Agent().Warp(spawnPoint.Position());
  Tf().SetRotation(spawnPoint.Rotation());
  // Started last, because the states read Demand, Order and CheckSum and must not see values from
  // an earlier visit.
  Fsm.Init(this, std::make_shared<SCustomerEateryStep>());
}

void ModelCustomerEatery::TickUpdate() {
  // Until Init has run there is no state to ask for a target.
  if (!Fsm.IsInitialized()) return;
  Customers::Common::WalkOnAgent(Agent(), Tf(), Speed, [this] { return Fsm.State().GetTarget(); });
}

void ModelCustomerEatery::AddToCart(ModelStackable* item) {
  Customers::Common::PutInTower(stack, item);
  --Demand;
  // An item of another type still lowers Demand but adds nothing to the bill. Two upgradeable
  // items of cost 5 take Demand from 2 to 0 and CheckSum from 0 to 10.
  if (const auto* goods = dynamic_cast<const World::Stacking::ModelStackableUpgradeable*>(item))
    CheckSum += goods->Cost();
  Pick.Emit();
}

void ModelCustomerEatery::Unload() {
  // Emptied before the return, so the next visit does not begin with these goods.
  if (auto* s = stack.TryGet()) s->Clear();
  Customers::Common::ReturnToPool(*this, _template);
}

// --- states -----------------------------------------------------------------

void SCustomerEateryStep::Enter() {
  // This fork is passed twice in a full visit: first with goods still to collect, then after
  // CollectDelay with Demand at 0. A customer created with no demand goes straight to Checkout,
  // which sends it to Exit because its CheckSum is 0.
  if (Subject().Demand <= 0) {
    ChangeState<SCustomerEateryCheckout>();
  } else {
    ChangeState<SCustomerEateryCollect>();
  }
}

Core::DependencyManagement::EntitySet<CustomerCollectPoint>& SCustomerEateryCollect::CollectPoints() {
  return CustomerCollectPoint::Set();
}

void SCustomerEateryCollect::Enter() {
  ModelCustomerEatery& c = Subject();
  // The earliest registered point of the kind: every customer of a kind
  // queues at the same counter.
  for (CustomerCollectPoint* point : CollectPoints().Items()) {
    if (point->Product() == c.Order.TryGet()) {
      CollectPoint = point;
      break;
    }
  }
  c.BubbleVisible.SetValue(true);
  c.ShowFlags(true, false, false, false);
  const auto* order = c.Order.TryGet();
  c.OrderIcon.SetValue(order != nullptr ? order->icon : engine::Ref<engine::Sprite>());
  if (auto* point = CollectPoint.TryGet()) {
    point->Enqueue(c);
    // The customer keeps the point as well as the state, so OnDisable can leave the queue without
    // knowing which state is active.
    c._collectPoint = point;
  }
}

Vector3 SCustomerEateryCollect::GetTarget() {
  ModelCustomerEatery& c = Subject();
  CustomerCollectPoint* point = CollectPoint.TryGet();
  // Covers both no counter found in Enter and a counter that went away during the wait. The visit
  // then ends without a checkout.
  if (point == nullptr) {
    ChangeState<SCustomerEateryExit>();
    return c.Tf().Position();
  }
  if (!point->CanService(c)) {
    const Vector3 place = point->GetQueuePoint(c);
    if (Core::Utils::Helper::WithinRadius(c.Tf().Position(), place, c.Agent().StoppingDistance()))
      TurnTowards(c._look, c.Tf(), point->GetLookDirection(c), {0, 1, 0}, engine::Time::DeltaTime());
    return place;
  }
  // An empty counter gives null and the customer simply tries again next time. With Demand 3 and
  // stock ready, the third call brings Demand to 0 and starts the delay.
  if (World::Stacking::ModelStackableUpgradeable* item = point->Pop()) c.AddToCart(item);
  if (c.Demand <= 0) ChangeState(std::make_shared<SCustomerEateryCollectDelay>(point));
  return c.Tf().Position();
}

void SCustomerEateryCollectDelay::Enter() { Subject().BubbleVisible.SetValue(false); }

Vector3 SCustomerEateryCollectDelay::GetTarget() {
  ModelCustomerEatery& c = Subject();
  _left -= static_cast<double>(engine::Time::DeltaTime());
  // The tiny tolerance keeps rounding in the repeated subtraction from costing one more frame.
  // Four frames of 0.25 s end the wait on the fourth.
  if (_left > 1e-9) return c.Tf().Position();
  // The place is given up only now, so the next customer in line cannot be served during the
  // delay.
  if (auto* point = CollectPoint.TryGet()) point->Dequeue(c);
  c._collectPoint = {};
  ChangeState<SCustomerEateryStep>();
  return c.Tf().Position();
}

void SCustomerEateryCheckout::Enter() {
  ModelCustomerEatery& c = Subject();
  // With nothing to pay the cashbox queue is never joined, and _queued stays false so that
  // GetTarget does not ask for a place in it.
  if (c.CheckSum <= 0) {
    ChangeState<SCustomerEateryExit>();
    return;
  }
  c.BubbleVisible.SetValue(true);
  c.ShowFlags(false, false, false, true);
  ModelCustomerEatery::Cashbox().Enqueue(c);
  _queued = true;
  c.StartHappiness.Emit();
}

void SCustomerEateryCheckout::Exit() { Subject().ApplyHappiness.Emit(); }

Vector3 SCustomerEateryCheckout::GetTarget() {
  ModelCustomerEatery& c = Subject();
  if (!_queued) return c.Tf().Position();
  ModelCashbox& box = ModelCustomerEatery::Cashbox();
  const float dt = engine::Time::DeltaTime();
  const Customers::Common::QueueMemberValues place = box.GetQueueMemberValues(c);
  const float distance = glm::length(c.Tf().Position() - place.position);
  // Turning starts within one unit of the place, while service below needs the customer's turn and
  // the agent's stopping distance.
  if (distance < 1.f) TurnTowards(c._look, c.Tf(), place.look, place.up, dt);
  if (box.CanService(c) && distance <= c.Agent().StoppingDistance()) {
    // Grows only while the customer is being served, and RunService judges by the total so far.
    Progress += dt;
    if (box.RunService(Progress)) {
      box.Pay(c.Tf(), c.CheckSum);
      // Leaving the state right after Pay keeps the bill from being paid twice. The customer stays
      // in the cashbox queue; WaitSeat takes it out.
      ChangeState<SCustomerEateryWaitSeat>();
    }
  }
  return place.position;
}

Core::DependencyManagement::EntitySet<ModelSeatCaffe>& SCustomerEateryWaitSeat::Seats() {
  return ModelSeatCaffe::Set();
}

void SCustomerEateryWaitSeat::Enter() { Subject().BubbleVisible.SetValue(false); }

void SCustomerEateryWaitSeat::Exit() { Subject().BubbleVisible.SetValue(false); }

Vector3 SCustomerEateryWaitSeat::GetTarget() {
  ModelCustomerEatery& c = Subject();
  const Vector3 here = c.Tf().Position();
  for (ModelSeatCaffe* seat : Seats()) {
    if (seat->Locked()) continue;
    ModelCustomerEatery::Cashbox().Dequeue(c);
    // Locked in the same call that found it free, so a customer looking later in the frame passes
    // over this seat.
    seat->Lock(c);
    ChangeState(std::make_shared<SCustomerEateryWalkToSeat>(seat));
    return here;
  }
  // Shown only after a search has failed, so a customer who finds a seat at once never shows the
  // no-seat bubble.
  c.BubbleVisible.SetValue(true);
  c.ShowFlags(false, true, false, false);
  return here;
}

Vector3 SCustomerEateryWalkToSeat::GetTarget() {
  ModelCustomerEatery& c = Subject();
  ModelSeatCaffe* seat = Seat.TryGet();
  if (seat == nullptr) {
    ChangeState<SCustomerEateryExit>();  // the seat went away: nothing to sit on
    return c.Tf().Position();
  }
  const Vector3 anchor = seat->Anchor().Position();
  if (Core::Utils::Helper::WithinRadius(c.Tf().Position(), anchor, c.Agent().StoppingDistance()))
    ChangeState(std::make_shared<SCustomerEateryEat>(seat));
  return anchor;
}

SCustomerEateryEat::SCustomerEateryEat(ModelSeatCaffe* seat)
    : Seat(seat), EatTime(seat != nullptr ? seat->timeToEat : 0.f) {}

Vector3 SCustomerEateryEat::GetTarget() {
  ModelCustomerEatery& c = Subject();
  bool over = false;
  // EatAtSeat runs the meal and reports its end through over. Its progress lives in this state's
  // _meal, so a new visit starts with a fresh one.
  const Vector3 at = EatAtSeat(Seat.TryGet(), EatTime, _meal, c.Tf(), c.IsSitting, c.stack.TryGet(), over);
  if (over) ChangeState<SCustomerEateryExit>();
  return at;
}

void SCustomerEateryExit::Enter() {
  ModelCustomerEatery& c = Subject();
  c.BubbleVisible.SetValue(true);
  c.ShowFlags(false, false, true, false);
}

Vector3 SCustomerEateryExit::GetTarget() {
  ModelCustomerEatery& c = Subject();
  const engine::Transform* point = c.SpawnPoint.TryGet();
  if (point == nullptr) {
    c.Unload();  // its way out is gone
    return c.Tf().Position();
  }
  const Vector3 target = point->Position();
  if (Core::Utils::Helper::WithinRadius(c.Tf().Position(), target, c.Agent().StoppingDistance())) c.Unload();
  return target;
}

}  // namespace Customers::Eatery
