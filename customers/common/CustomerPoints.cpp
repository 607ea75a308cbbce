/*
 * Handles picking goods up from a pile, tipping, and remembering which goods kinds have been
 * unlocked. At a collect point, customers are queued by pointer, CanService tells when one may
 * take goods, and Pop takes the top item off the pile. Enabled collect points register in a shared
 * set and the tips jar in a single container, both reached through BrioLocator. Unlocked kinds sit
 * in one mutex-guarded set that OnValue fills and Unlocked reads.
 */
#include "customers/common/CustomerPoints.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "core/services/locator/BrioLocator.h"
#include "core/utils/Helper.h"
#include "engine/Console.h"

namespace Customers::Common {

using Core::DependencyManagement::BrioLocator;
using World::Units::IQueueable;

// --- collect point ----------------------------------------------------------

Core::DependencyManagement::EntitySet<CustomerCollectPoint>& CustomerCollectPoint::Set() {
  return BrioLocator::Set<CustomerCollectPoint>();
}

void CustomerCollectPoint::OnCreate() {
  if (const engine::Spline* s = queueSpline.TryGet()) _splineLength = s->Length();
}
void CustomerCollectPoint::OnEnable() { Set().Add(this); }
void CustomerCollectPoint::OnDisable() { Set().Remove(this); }

// Compares addresses, so the answer is about this very object; -1 means it is not queued.
int CustomerCollectPoint::IndexOf(const IQueueable& customer) const {
  const auto it = std::find(_queue.begin(), _queue.end(), &customer);
  return it == _queue.end() ? -1 : static_cast<int>(it - _queue.begin());
}

// Removes each entry of the customer wherever it stands; one that is not queued changes nothing.
// The queue holds plain pointers, so a customer has to be dequeued before it is destroyed.
void CustomerCollectPoint::Dequeue(IQueueable& customer) { std::erase(_queue, &customer); }

GoodsDefinition* CustomerCollectPoint::Product() const {
  const auto* pile = batch.TryGet();
  return pile != nullptr ? dynamic_cast<GoodsDefinition*>(pile->definition.TryGet()) : nullptr;
}

bool CustomerCollectPoint::CanService(IQueueable& customer) const {
  const auto* pile = batch.TryGet();
  // Refuses those behind the head; a customer that is not queued has index -1 and passes this
  // test.
  if (IndexOf(customer) > 0 || pile == nullptr || pile->Amount.Value() <= 0) return false;
  // The agent may halt its stopping distance short of the spline's start, so that distance is the
  // radius that counts as arrived.
  return Core::Utils::Helper::WithinRadius(customer.Tf().Position(), At(0.f), customer.Agent().StoppingDistance());
}

World::Stacking::ModelStackableUpgradeable* CustomerCollectPoint::Pop() {
  auto* pile = batch.TryGet();
  // CanService looks at Amount and this at Content, so callers still have to handle a null result.
  if (pile == nullptr || pile->Content().empty()) return nullptr;
  // The type is tested while the item still lies on the pile, because a popped item of another
  // type could not be returned to the caller.
  auto* top = dynamic_cast<World::Stacking::ModelStackableUpgradeable*>(pile->Content().back().TryGet());
  if (top == nullptr) {
    if (!_warnedNotBakeable)
      engine::Console::LogError("CustomerCollectPoint on " + Name() + ": the pile's top item is not bakeable goods",
                                this);
    _warnedNotBakeable = true;
    return nullptr;
  }
  return dynamic_cast<World::Stacking::ModelStackableUpgradeable*>(pile->Pop());
}

engine::Vector3 CustomerCollectPoint::At(float offset) const {
  const engine::Spline* s = queueSpline.TryGet();
  if (s == nullptr) return Tf().Position();
  // On a spline of length 8, offset 2 samples at 0.25. A length of 0 samples the start instead of
  // dividing by zero.
  return s->EvaluatePosition(_splineLength > 0.f ? offset / _splineLength : 0.f);
}

engine::Vector3 CustomerCollectPoint::GetQueuePoint(const IQueueable& customer) const {
  // Index 2 with a step of 1.5 stands 3 units along the spline, and the head stands at its start.
  return At(static_cast<float>(IndexOf(customer)) * step);
}

engine::Vector3 CustomerCollectPoint::GetLookDirection(const IQueueable& customer) const {
  const engine::Spline* s = queueSpline.TryGet();
  if (s == nullptr) return Tf().Forward();
  const float i = static_cast<float>(IndexOf(customer));
  // The tangent points away from the head of the queue, so it is negated to face the front.
  return -s->EvaluateTangent(_splineLength > 0.f ? i / _splineLength : 0.f);
}

// --- tips jar ---------------------------------------------------------------

Core::DependencyManagement::SingleContainer<ModelTipsCollector>& ModelTipsCollector::Container() {
  return BrioLocator::Single<ModelTipsCollector>();
}
void ModelTipsCollector::OnCreate() {
  AViewModel::OnCreate();
  // Attached after the base is created and detached before it is destroyed, so the container
  // offers the jar only between the two.
  Container().Attach(this);
}
void ModelTipsCollector::OnDestroy() {
  Container().Detach(this);
  AViewModel::OnDestroy();
}
void ModelTipsCollector::Pay(const engine::Transform& fromPoint) {
  if (auto* pile = tipsBatch.TryGet()) pile->Append(fromPoint, tipsAmount);
}

// --- order variants ---------------------------------------------------------

namespace {

struct UnlockedVariants {
  std::mutex mutex;
  std::set<std::string> guids;
};
UnlockedVariants& Variants() {
  // Built on first use, which C++ makes thread-safe, so it does not depend on the initialisation
  // order of other statics.
  static UnlockedVariants variants;
  return variants;
}

}  // namespace

bool OrderVariantUnlocker::Unlocked(const GoodsDefinition* definition) {
  if (definition == nullptr) return false;
  auto& v = Variants();
  std::lock_guard lock(v.mutex);
  return v.guids.contains(definition->guid);
}

void OrderVariantUnlocker::ResetForTests() {
  auto& v = Variants();
  std::lock_guard lock(v.mutex);
  v.guids.clear();
}

void OrderVariantUnlocker::OnValue(const int& value) {
  const GoodsDefinition* d = definition.TryGet();
  // Kinds are only ever added here: a value that falls back to 0 later leaves the kind unlocked.
  if (value <= 0 || d == nullptr) return;
  auto& v = Variants();
  std::lock_guard lock(v.mutex);
  v.guids.insert(d->guid);
}

}  // namespace Customers::Common
