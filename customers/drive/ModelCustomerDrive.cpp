/*
 * Moves a vehicle through its current state's Update, which TickUpdate calls. Init fills in the
 * splines, window and amount and starts the states; Unload ends the visit. The path states derive
 * the pose from _progress and ask IsBlocked before each step, while the wait state holds the
 * window's slot. HandOver runs beside the states and compares visit numbers to tell whether the
 * vehicle is still on the visit it started in.
 */
#include "customers/drive/ModelCustomerDrive.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/pooling/PoolingExt.h"
#include "core/services/locator/BrioLocator.h"
#include "customers/drive/ModelCashboxDrive.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "world/stacking/StackableDefinition.h"

namespace Modules::Customers::Drive {

using engine::Vector3;

namespace {
// Bit for bit: the cast must see the very same ray.
bool Same(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

namespace CustomerStates {

// A null path leaves the length at 0, which Follow takes as already finished, so the state still
// moves on.
void SCustomerDrivePath::Begin(engine::Spline* path) {
  _progress = 0.f;
  _path = path;
  _pathLength = path != nullptr ? path->Length() : 0.f;
  if (path == nullptr) return;
  engine::Transform& t = Subject().Tf();
  const engine::SplineSample s = path->Evaluate(0.f);
  t.SetPosition(s.position);
  t.SetForward(s.tangent);
}

void SCustomerDrivePath::Follow() {
  ModelCustomerDrive& v = Subject();
  engine::Spline* path = _path.TryGet();
  if (path == nullptr || _pathLength <= 0.f) {
    _progress = 1.f;  // nothing to drive along
    return;
  }
  if (v.IsBlocked()) return;
  // Progress is a share of the path: at speed 5 on a path of length 20, a frame of 0.02 s adds
  // 0.005. It may pass 1, which the state's next Update takes as the end.
  _progress += engine::Time::DeltaTime() * v.moveSpeed / _pathLength;
  engine::Transform& t = v.Tf();
  // A driving vehicle reads a new place every frame: the spline's read memo
  // would only churn (the moving reads answer the same).
  t.SetPosition(path->EvaluatePositionMoving(_progress));
  // As SetForward, with the turn kept while the tangent holds.
  const Vector3 tangent = path->EvaluateMoving(_progress - ModelCustomerDrive::kTangentLag).tangent;
  // The turn is worked out again only when the tangent's bits change. A tangent that normalises to
  // zero gives no direction, so the vehicle keeps the rotation it has.
  if (!_faced || !Same(tangent, _facedTangent)) {
    _facedTangent = tangent;
    _faced = true;
    _turns = engine::Vectors::Normalize(tangent) != engine::Vectors::Zero;
    if (_turns) _facedTurn = engine::Rotations::LookRotation(tangent, engine::Vectors::Up);
  }
  if (_turns) t.SetRotation(_facedTurn);
}

void SCustomerDriveEnter::Enter() { Begin(Subject().SplineEnter.TryGet()); }

void SCustomerDriveEnter::Update() {
  if (_progress >= 1.f) {
    ChangeState<SCustomerDriveWait>();
    return;
  }
  Follow();
}

void SCustomerDriveWait::Enter() {
  ModelCustomerDrive& v = Subject();
  if (auto* leave = v.SplineLeave.TryGet()) {
    const engine::SplineSample s = leave->Evaluate(0.f);
    v.Tf().SetPosition(s.position);
    v.Tf().SetForward(s.tangent);
  }
  if (auto* window = v.Cashbox.TryGet()) window->Enqueue(v);
}

void SCustomerDriveWait::Update() {
  ModelCustomerDrive& v = Subject();
  auto* window = v.Cashbox.TryGet();
  if (window != nullptr && window->CanSell(v.Amount)) ChangeState<SCustomerDriveCheckout>();
}

// Frees the window for the next vehicle while this one's hand-over still runs. Dequeue ignores the
// call if the slot holds another vehicle.
void SCustomerDriveWait::Exit() {
  ModelCustomerDrive& v = Subject();
  if (auto* window = v.Cashbox.TryGet()) window->Dequeue(v);
}

void SCustomerDriveCheckout::Enter() {
  ModelCustomerDrive& v = Subject();
  ModelCashboxDrive* window = v.Cashbox.TryGet();
  if (window == nullptr) return;
  // The task gets refs, the visit number and the amount by value, so it needs neither this state
  // nor a living vehicle. Twelve items take about 12 * 0.1 + 0.3 = 1.5 s, longer than the 1 s
  // after which the vehicle leaves.
  engine::Spawn(ModelCustomerDrive::HandOver(engine::Ref<ModelCustomerDrive>(&v), v.Visit(),
                                             engine::Ref<ModelCashboxDrive>(window), v.Amount,
                                             engine::World::Get().OwnerToken(window)));
}

void SCustomerDriveCheckout::Update() {
  _delay += engine::Time::DeltaTime();
  if (_delay >= kLeaveAfter) ChangeState<SCustomerDriveLeave>();
}

void SCustomerDriveLeave::Enter() {
  Subject().OrderVisible.SetValue(false);
  Begin(Subject().SplineLeave.TryGet());
}

void SCustomerDriveLeave::Update() {
  if (_progress >= 1.f) {
    // The vehicle may be back in its pool after this, so nothing more is done with it.
    Subject().Unload();
    return;
  }
  Follow();
}

}  // namespace CustomerStates

ModelCustomerDrive::ModelCustomerDrive() { BRIO_EXPOSE(OrderVisible, OrderIcon, OrderLabel); }

Core::DependencyManagement::EntitySet<ModelCustomerDrive>& ModelCustomerDrive::Set() {
  return Core::DependencyManagement::BrioLocator::Set<ModelCustomerDrive>();
}

void ModelCustomerDrive::JoinSet(bool on) {
  if (on) {
    Set().Add(this);
  } else {
    Set().Remove(this);
  }
}

void ModelCustomerDrive::OnEnable() { JoinSet(true); }
void ModelCustomerDrive::OnDisable() { JoinSet(false); }

void ModelCustomerDrive::Init(const ModelCustomerDrive* prefab, int amount, engine::Spline* enter,
                              engine::Spline* leave, ModelCashboxDrive* cashbox) {
  ++_visit;
  Prefab = prefab;
  Amount = amount;
  SplineEnter = enter;
  SplineLeave = leave;
  Cashbox = cashbox;
  OrderVisible.SetValue(true);
  engine::Ref<engine::Sprite> icon;
  if (cashbox != nullptr)
    if (auto* pile = cashbox->batch.TryGet())
      if (auto* kind = pile->definition.TryGet()) icon = kind->icon;
  // Written even when no icon was found, so a reused vehicle does not keep the icon of its
  // previous order.
  OrderIcon.SetValue(icon);
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "%d", amount);
  OrderLabel.SetValue(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
  // Started last, because the states read the splines, window and amount set above.
  Fsm.Init(this, std::make_shared<CustomerStates::SCustomerDriveEnter>());
}

// If Init made this visit 1, the count becomes 2 here, so a hand-over from visit 1 stops matching
// at once and not only when the next Init makes it 3.
void ModelCustomerDrive::Unload() {
  ++_visit;  // a hand-over still running no longer follows this object
  if (Prefab != nullptr) {
    Core::Pooling::PoolingExt::RemovePoolable(Prefab, this);
  } else {
    Owner().SetActive(false);
  }
}

void ModelCustomerDrive::TickUpdate() {
  if (Fsm.IsInitialized()) Fsm.State().Update();
}

// Only a hit is remembered, not a miss, since another collider could move into a clear ray. The
// scanner is read on each call, because the stored answer holds for that exact ray alone.
bool ModelCustomerDrive::IsBlocked() const {
  const engine::Transform* scanner = queueScanner.TryGet();
  if (scanner == nullptr) return false;
  const Vector3 origin = scanner->Position(), direction = scanner->Forward();
  if (engine::Collider* c = _blockedBy.collider.TryGet()) {
    // Exact: the same ray against the same live box hits it again (the nearest
    // hit may be another collider, but a hit there is).
    if (Same(origin, _blockedBy.origin) && Same(direction, _blockedBy.direction) && queueStep == _blockedBy.reach &&
        engine::Collider::BoxWrites() == _blockedBy.boxWrites && c->IsLive() &&
        c->Owner().Layer() == _blockedBy.layer && c->GetTransform().WorldVersion() == _blockedBy.version)
      return true;
  }
  const auto hit = engine::Physics::Raycast(origin, direction, queueStep);
  if (!hit) {
    _blockedBy.collider = {};
    return false;
  }
  engine::Collider* c = hit->collider.TryGet();
  _blockedBy.collider = hit->collider;
  if (c != nullptr) {
    _blockedBy.version = c->GetTransform().WorldVersion();
    _blockedBy.layer = c->Owner().Layer();
  }
  _blockedBy.boxWrites = engine::Collider::BoxWrites();
  _blockedBy.origin = origin;
  _blockedBy.direction = direction;
  _blockedBy.reach = queueStep;
  return true;
}

engine::Task<> ModelCustomerDrive::HandOver(engine::Ref<ModelCustomerDrive> vehicle, unsigned visit,
                                            engine::Ref<ModelCashboxDrive> window, int amount,
                                            engine::CancelToken token) {
  Vector3 last = vehicle ? vehicle->Tf().Position() : Vector3(0, 0, 0);
  // The vehicle of this visit, or none once it went back to its pool.
  auto current = [&]() -> ModelCustomerDrive* {
    // A successful check also refreshes last; a failed one leaves the position seen at the check
    // before.
    ModelCustomerDrive* v = vehicle.TryGet();
    if (v == nullptr || v->Visit() != visit) return nullptr;
    last = v->Tf().Position();
    return v;
  };
  int cost = 0;
  for (int i = 0; i < amount; ++i) {
    ModelCashboxDrive* w = window.TryGet();
    if (w == nullptr) co_return;
    auto* pile = w->batch.TryGet();
    World::Stacking::ModelStackable* item = pile != nullptr ? pile->Pop() : nullptr;
    if (item == nullptr) continue;  // refused: no cost, nothing flies
    cost += w->ItemPrice(*item);
    // Called for its side effect: the item flies to where the vehicle is now, or to where it was
    // last seen.
    current();
    item->TweenRemove(last + Vector3(0, 1, 0), false);
    co_await engine::Delay(CustomerStates::SCustomerDriveCheckout::kItemWait, engine::TimeKind::Scaled, token);
    if (ModelCustomerDrive* v = current()) v->OnItemLooted();
  }
  co_await engine::Delay(CustomerStates::SCustomerDriveCheckout::kPayWait, engine::TimeKind::Scaled, token);
  // The window is looked up again because it may have gone during the wait. The bill covers only
  // the items popped: three ordered at 5 each with one refused pay 10.
  ModelCashboxDrive* w = window.TryGet();
  if (w == nullptr) co_return;
  if (ModelCustomerDrive* v = current()) {
    w->Pay(v->Tf(), cost);
  } else {
    w->Pay(w->DropPoint(last), cost);
  }
}

}  // namespace Modules::Customers::Drive

namespace Runtime::Modules::Customers::Courier {

ModelCustomerCourier::ModelCustomerCourier() { BRIO_EXPOSE(ItemLooted); }

Core::DependencyManagement::EntitySet<ModelCustomerCourier>& ModelCustomerCourier::Set() {
  return Core::DependencyManagement::BrioLocator::Set<ModelCustomerCourier>();
}

// Replaces the base version, so a courier vehicle joins its own set and not the one of the base
// class.
void ModelCustomerCourier::JoinSet(bool on) {
  if (on) {
    Set().Add(this);
  } else {
    Set().Remove(this);
  }
}

}  // namespace Runtime::Modules::Customers::Courier
