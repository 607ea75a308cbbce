/*
 * Keeps the line of waiting customers and works out where each stands on the queue spline.
 * Customers enqueue themselves and ask for their place as they tick; each offset follows from the
 * one ahead, so a change travels back through the line. Sleeping members are woken when something
 * they depend on changes: an offset ahead, a departure, the spline, or the cashbox being disabled.
 * `_queue` and each member's `_queueIndex` must agree, which lets a lookup test a single slot.
 */
#include "customers/cafe/ModelCashboxCaffe.h"

#include <algorithm>
#include <bit>

#include "core/services/locator/BrioLocator.h"
#include "customers/cafe/ModelCustomerCaffe.h"
#include "engine/Random.h"
#include "engine/Time.h"

namespace Customers::Cafe {

using Customers::Common::QueueMemberValues;

Core::DependencyManagement::SingleContainer<ModelCashboxCaffe>& ModelCashboxCaffe::Container() {
  return Core::DependencyManagement::BrioLocator::Single<ModelCashboxCaffe>();
}
Core::DependencyManagement::EntitySet<ModelCashboxCaffe>& ModelCashboxCaffe::Set() {
  return Core::DependencyManagement::BrioLocator::Set<ModelCashboxCaffe>();
}

void ModelCashboxCaffe::OnCreate() {
  if (auto* pile = batch.TryGet()) pile->Capacity.SetValue(capacity);
  Container().Attach(this);
  CashboxBase::OnCreate();
}

void ModelCashboxCaffe::OnDestroy() {
  WakeQueue();
  Container().Detach(this);
  CashboxBase::OnDestroy();
}

void ModelCashboxCaffe::OnEnable() { Set().Add(this); }
void ModelCashboxCaffe::OnDisable() {
  WakeQueue();
  Set().Remove(this);
}

void ModelCashboxCaffe::WakeQueue() {
  for (ModelCustomerCaffe* c : _queue) c->Wake();
}

void ModelCashboxCaffe::WakeAt(int index) {
  // Indexes outside the queue are ignored, so callers may pass the place behind the last customer.
  if (index >= 0 && index < static_cast<int>(_queue.size())) _queue[static_cast<std::size_t>(index)]->Wake();
}

void ModelCashboxCaffe::WatchQueuePlaces() {
  const engine::Spline* spline = queueSpline.TryGet();
  const std::uint32_t pose = spline != nullptr ? spline->GetTransform().WorldVersion() : 0;
  // Liveness is compared too, since a spline can be destroyed while the reference stays equal. The
  // knots come last, so the element-by-element comparison runs only when the cheaper tests match.
  const bool same = queueSpline == _seenSpline && (spline != nullptr) == _seenAlive &&
                    (spline == nullptr || (pose == _seenPose && spline->Closed() == _seenClosed &&
                                           spline->Shape() == _seenShape && spline->Knots() == _seenKnots));
  if (same) return;
  _seenSpline = queueSpline;
  _seenAlive = spline != nullptr;
  _seenPose = pose;
  _seenClosed = spline != nullptr && spline->Closed();
  _seenShape = spline != nullptr ? spline->Shape() : engine::SplineShape::Smooth;
  if (spline != nullptr) {
    _seenKnots = spline->Knots();
  } else {
    _seenKnots.clear();
  }
  WakeQueue();
}

int ModelCashboxCaffe::IndexOf(const ModelCustomerCaffe& customer) const {
  const int i = customer._queueIndex;
  // The stored index counts only if that slot holds this very customer; a stale index gives -1.
  const bool here = i >= 0 && i < static_cast<int>(_queue.size()) && _queue[static_cast<std::size_t>(i)] == &customer;
  return here ? i : -1;
}

void ModelCashboxCaffe::Enqueue(ModelCustomerCaffe& customer) {
  customer.Wake();
  // The far end of the spline is only a starting value; the next GetQueueMemberValues replaces it
  // with a spot in line.
  customer.QueueOffset = SplineLength();
  HasQueue.SetValue(true);
  if (const int i = IndexOf(customer); i >= 0) {
    WakeAt(i + 1);  // the one behind reads the offset just written
    return;
  }
  customer._queueIndex = static_cast<int>(_queue.size());
  _queue.push_back(&customer);
}

bool ModelCashboxCaffe::Dequeue(ModelCustomerCaffe& customer) {
  const int i = IndexOf(customer);
  // A customer that is not queued must change nothing here, because OnDisable calls this for every
  // customer and a sale may be under way.
  if (i < 0) return false;
  _queue.erase(_queue.begin() + i);
  customer._queueIndex = -1;
  customer.Wake();
  WakeAt(i);  // the one behind has someone else ahead now
  // Those behind have moved up a slot, and IndexOf rejects them until renumbered. With A, B, C
  // queued and A gone, B still says 1, where C now stands.
  for (std::size_t k = static_cast<std::size_t>(i); k < _queue.size(); ++k) _queue[k]->_queueIndex = static_cast<int>(k);
  HasQueue.SetValue(!_queue.empty());
  IsWorking.SetValue(false);
  SellCooldown.SetValue(0.f);
  return true;
}

void ModelCashboxCaffe::Pay(const engine::Transform& source, int amount) {
  if (auto* pile = batchLootable.TryGet()) pile->Append(source, amount);
}

QueueMemberValues ModelCashboxCaffe::GetQueueMemberValues(ModelCustomerCaffe& customer, float deltaTime) {
  const int i = IndexOf(customer);
  const float was = customer.QueueOffset;
  // This covers the head and also a customer that is not queued (-1). With a 0.02 s frame, a head
  // at offset 1 drops to 0.02, and the next in line then takes 1.02.
  if (i <= 0) {
    customer.QueueOffset = std::min(was, deltaTime);
  } else if (!customer.IsBlocking.Value()) {
    customer.QueueOffset = _queue[static_cast<std::size_t>(i - 1)]->QueueOffset + 1.f;
  }
  // The one behind places itself from this offset.
  if (i >= 0 && std::bit_cast<std::uint32_t>(was) != std::bit_cast<std::uint32_t>(static_cast<float>(customer.QueueOffset)))
    WakeAt(i + 1);
  return EvaluateQueue(customer.QueueOffset);
}

void ModelCashboxCaffe::TickBlocking() {
  if (!waitSleep || engine::Time::RealtimeSinceStartupAsDouble() <= kBlockingAfterSeconds) return;
  // Cleared before the empty test, so an empty queue at this moment uses up the only chance.
  waitSleep = false;
  if (_queue.empty()) return;
  // The roll gives 2, 3 or 4. A shorter queue falls back to its last member: with two customers
  // index 1 is picked, with one the head.
  const int pick = std::min(engine::Random::Range(2, 5), static_cast<int>(_queue.size()) - 1);
  _queue[static_cast<std::size_t>(pick)]->IsBlocking.SetValue(true);
  WakeAt(pick);
}

void ModelCashboxCaffe::Tick() {
  TickBlocking();
  TickPresence();
}

void ModelCashboxCaffe::OnUpdate() { Tick(); }

void ModelCashboxCaffe::OnVisitorEnteredWakeArea(Core::MVVM::AViewModel* visitor) {
  // The visitor's animation is optional; the wake signal below goes out without it.
  if (visitor != nullptr && !hitAnimation.empty())
    if (auto* command = visitor->GetCommand(hitAnimation)) command->Emit();
  CashierAwake.Emit();
}

}  // namespace Customers::Cafe
