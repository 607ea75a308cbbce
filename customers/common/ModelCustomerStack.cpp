#include "customers/common/ModelCustomerStack.h"

#include <algorithm>
#include <cmath>

#include "core/tween/EZQueue.h"
#include "core/utils/Helper.h"
#include "customers/common/Goods.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Time.h"

namespace Customers::Common {

using engine::Quaternion;
using engine::Vector3;
using World::Stacking::ModelStackable;

bool ModelCustomerStack::Append(ModelStackable* item) {
  if (item == nullptr) return false;
  if (static_cast<int>(Items.size()) + _flights >= kPositions) {
    engine::Console::LogWarning("ModelCustomerStack on " + Name() + " is full: the item goes back to its pool", this);
    item->Remove();
    return false;
  }
  Flight* f = &_flightRecords.Acquire();
  auto& tf = item->Tf();
  f->stack = this;
  f->busy = true;
  f->item = item;
  f->use = item->PoolUse();
  f->visit = _visit;
  f->from = tf.Position();
  f->fromRotation = tf.Rotation();
  ++_flights;
  // The actions hold only the record: small enough to be stored in place.
  f->queue->Tween(kFlightSeconds, [f](const Core::Tween::EZData& d) { Fly(*f, d); })
      .Call([f](const Core::Tween::EZData&) { Arrive(*f); });
  return true;
}

void ModelCustomerStack::Fly(const Flight& f, const Core::Tween::EZData& d) {
  ModelStackable* it = f.item.TryGet();
  if (it == nullptr || !it->SameUse(f.use)) return;
  const engine::Transform* a = f.stack->anchor.TryGet();
  const Quaternion to = a != nullptr ? a->Rotation() : f.fromRotation;
  auto& t = it->Tf();
  t.SetPositionAndRotation(
      Core::Utils::Helper::LerpParabolic(f.from, f.stack->TopPoint(it->height), d.QuadOutIn(), kArcHeight),
      engine::Rotations::Nlerp(f.fromRotation, to, d.Linear));
  t.SetLocalScale(Vector3(1.f) * d.BackOut());
}

void ModelCustomerStack::Arrive(Flight& f) {
  ModelStackable* it = f.item.TryGet();
  f.item.Reset();
  f.stack->Land(it, f.use, f.visit);
  // Free only now: a flight appended from inside the landing takes a record
  // whose queue is not in the middle of its own step.
  f.busy = false;
  f.stack->_flightRecords.Release(f);
}

void ModelCustomerStack::OnDestroy() {
  // Its customer is gone: nothing in flight is left loose in the world.
  _flightRecords.ForEach([](Flight& f) {
    f.queue->Clear();
    if (!f.busy) return;
    f.busy = false;
    ModelStackable* it = f.item.TryGet();
    // Items going with the scene (the level's end) are not handed back.
    if (it == nullptr || !it->SameUse(f.use) || it->IsPendingDestroy() || it->Owner().IsPendingDestroy()) return;
    it->Remove();
  });
  _flightRecords.Clear();
  AViewModel::OnDestroy();
}

void ModelCustomerStack::Land(ModelStackable* item, std::uint32_t use, std::uint32_t visit) {
  if (visit != _visit) {
    if (item != nullptr && item->SameUse(use)) item->Remove();
    return;
  }
  _flights = std::max(0, _flights - 1);
  if (item == nullptr || !item->SameUse(use)) return;
  _itemPositions[Items.size()] = TopPoint(item->height);
  Items.emplace_back(item);
  IsHolding.SetValue(true);
}

Vector3 ModelCustomerStack::TopPoint(float extra) const {
  const engine::Transform* a = anchor.TryGet();
  const engine::Transform& t = a != nullptr ? *a : Tf();
  float h = extra;
  for (const auto& item : Items) {
    if (const ModelStackable* it = item.TryGet()) h += it->height;
  }
  return t.Position() + t.Up() * h;
}

bool ModelCustomerStack::TryRemoveLast() {
  if (Items.empty()) return false;
  if (ModelStackable* it = Items.back().TryGet()) it->Remove();
  Items.pop_back();
  IsHolding.SetValue(!Items.empty());
  return true;
}

void ModelCustomerStack::Clear() {
  for (auto& item : Items) {
    if (ModelStackable* it = item.TryGet()) it->Remove();
  }
  Items.clear();
  ++_visit;
  _flights = 0;
  IsHolding.SetValue(false);
}

int ModelCustomerStack::TotalTips() const {
  int tips = 0;
  for (const auto& item : Items) {
    const ModelStackable* it = item.TryGet();
    if (it == nullptr) continue;
    if (const auto* goods = dynamic_cast<const GoodsDefinition*>(it->Definition.TryGet())) tips += goods->tips;
  }
  return tips;
}

void ModelCustomerStack::Layout(float deltaTime) {
  if (Items.empty()) return;
  const engine::Transform* a = anchor.TryGet();
  const engine::Transform& t = a != nullptr ? *a : Tf();
  const Vector3 base = t.Position();
  const Vector3 up = t.Up();
  const Quaternion rotation = t.Rotation();
  float h = 0.f;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    ModelStackable* it = Items[i].TryGet();
    if (it == nullptr) continue;
    const Vector3 target = base + up * h;
    const float root = std::sqrt(h + it->height);
    const float k = root > 0.f ? std::clamp(deltaTime * lerpForce / root, 0.f, 1.f) : 1.f;
    Vector3& slot = _itemPositions[i];
    slot += (target - slot) * k;
    it->Tf().SetPositionAndRotation(slot, rotation);
    h += it->height;
  }
}

void ModelCustomerStack::OnLateUpdate() { Layout(engine::Time::DeltaTime()); }

}  // namespace Customers::Common
