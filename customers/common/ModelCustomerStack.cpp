/*
 * Carries a customer's items as a tower: Append flies an item in along an arc, Land adds it, and
 * Layout eases the landed items into place in the late update. A flight lives in a record that its
 * tween actions point to, stamped with the item's pool use and the tower's visit number. These
 * stamps tell on arrival whether the item was recycled or the tower cleared meanwhile. Landed
 * items and current flights together never exceed kPositions. Once a layout pass moves nothing,
 * later passes are skipped until something it recorded changes.
 */
#include "customers/common/ModelCustomerStack.h"

#include <algorithm>
#include <bit>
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
  // Flights count as taken places: three landed items and two in the air fill five positions.
  // Otherwise several flights could land past the last slot.
  if (static_cast<int>(Items.size()) + _flights >= kPositions) {
    engine::Console::LogWarning("ModelCustomerStack on " + Name() + " is full: the item goes back to its pool", this);
    item->Remove();
    return false;
  }
  // The tween actions keep this pointer until arrival, so the record has to stay at its address
  // and out of reuse until Arrive or OnDestroy gives it up.
  Flight* f = &_flightRecords.Acquire();
  auto& tf = item->Tf();
  f->stack = this;
  f->busy = true;
  f->item = item;
  // An item can return to its pool and be handed out again during the flight; the use number then
  // no longer matches and the flight leaves the item alone.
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
  // Without an anchor the item keeps the rotation it took off with, though TopPoint still aims at
  // the tower's own transform.
  const Quaternion to = a != nullptr ? a->Rotation() : f.fromRotation;
  auto& t = it->Tf();
  t.SetPositionAndRotation(
      Core::Utils::Helper::LerpParabolic(f.from, f.stack->TopPoint(it->height), d.QuadOutIn(), kArcHeight),
      engine::Rotations::Nlerp(f.fromRotation, to, d.Linear));
  t.SetLocalScale(Vector3(1.f) * d.BackOut());
}

void ModelCustomerStack::Arrive(Flight& f) {
  ModelStackable* it = f.item.TryGet();
  // Emptied before landing, so if the landing led to OnDestroy, that would find no item here to
  // remove a second time.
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
    // Cleared first, so no queued step runs against a tower that is gone.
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
  // The item took off before a Clear, which already set _flights to 0; counting down here would
  // take away the place of a newer flight.
  if (visit != _visit) {
    if (item != nullptr && item->SameUse(use)) item->Remove();
    return;
  }
  // Counted down before the item is checked, so a flight whose item has vanished still frees its
  // place.
  _flights = std::max(0, _flights - 1);
  if (item == nullptr || !item->SameUse(use)) return;
  // The slot starts above its resting place: on two items of height 0.5, a third of 0.5 lands at
  // 1.5 and Layout eases it down to 1. Append's limit keeps the index below kPositions.
  _itemPositions[Items.size()] = TopPoint(item->height);
  Items.emplace_back(item);
  // OnLateUpdate goes to sleep on an empty tower, so without this the first item would not be laid
  // out.
  WakeLateUpdates();
  _laidOut = false;
  IsHolding.SetValue(true);
}

Vector3 ModelCustomerStack::TopPoint(float extra) const {
  const engine::Transform* a = anchor.TryGet();
  const engine::Transform& t = a != nullptr ? *a : Tf();
  float h = extra;
  // Only landed items add height, so items in flight together aim at the same top until one of
  // them lands.
  for (const auto& item : Items) {
    if (const ModelStackable* it = item.TryGet()) h += it->height;
  }
  return t.Position() + t.Up() * h;
}

bool ModelCustomerStack::TryRemoveLast() {
  if (Items.empty()) return false;
  // An item that no longer exists still has its entry dropped, and the result is still true.
  if (ModelStackable* it = Items.back().TryGet()) it->Remove();
  Items.pop_back();
  _laidOut = false;
  IsHolding.SetValue(!Items.empty());
  return true;
}

void ModelCustomerStack::Clear() {
  for (auto& item : Items) {
    if (ModelStackable* it = item.TryGet()) it->Remove();
  }
  Items.clear();
  _laidOut = false;
  // Items in flight are not touched here; the new number makes Land return them to the pool when
  // they arrive.
  ++_visit;
  _flights = 0;
  IsHolding.SetValue(false);
}

int ModelCustomerStack::TotalTips() const {
  int tips = 0;
  for (const auto& item : Items) {
    const ModelStackable* it = item.TryGet();
    if (it == nullptr) continue;
    // Items of a kind that is not goods add nothing.
    if (const auto* goods = dynamic_cast<const GoodsDefinition*>(it->Definition.TryGet())) tips += goods->tips;
  }
  return tips;
}

namespace {
// Compares bit patterns so that a NaN equals itself; with == a NaN slot would count as moved on
// each pass and the layout would not settle.
bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool SameBits(const Vector3& a, const Vector3& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
}  // namespace

bool ModelCustomerStack::StillLaidOut(const engine::Transform& base, float deltaTime) const {
  // The step is part of the check because it scales the easing: a longer frame can still move a
  // slot whose remaining gap was rounded away at a shorter one.
  if (!_laidOut || &base != _laidOn || base.WorldVersion() != _laidPose || !SameBits(deltaTime, _laidStep) ||
      Items.size() != _laid.size())
    return false;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    const Laid& l = _laid[i];
    // The count alone would miss one item being replaced by another; the id and the alive flag
    // catch that and an item destroyed in place.
    if (Items[i].Id() != l.id) return false;
    const ModelStackable* it = Items[i].TryGet();
    if ((it != nullptr) != l.alive) return false;
    // A changed transform version means something else moved the item, so it has to be put back.
    if (it != nullptr && (!SameBits(it->height, l.height) || it->Tf().WorldVersion() != l.pose)) return false;
  }
  return true;
}

void ModelCustomerStack::Layout(float deltaTime) {
  // An empty tower leaves its record alone: the count check drops it once items come.
  if (Items.empty()) return;
  const engine::Transform* a = anchor.TryGet();
  const engine::Transform& t = a != nullptr ? *a : Tf();
  if (StillLaidOut(t, deltaTime)) return;
  const std::uint32_t pose = t.WorldVersion();
  const Vector3 base = t.Position();
  const Vector3 up = t.Up();
  const Quaternion rotation = t.Rotation();
  bool moved = false;
  float h = 0.f;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    ModelStackable* it = Items[i].TryGet();
    // A vanished item adds no height, so the items above it sink to close the gap.
    if (it == nullptr) continue;
    const Vector3 target = base + up * h;
    const float root = std::sqrt(h + it->height);
    // Higher items follow more slowly: where deltaTime * lerpForce is 0.2, an item whose top is at
    // 1 closes 0.2 of its gap and one at 4 only 0.1. The clamp stops a long frame from
    // overshooting.
    const float k = root > 0.f ? std::clamp(deltaTime * lerpForce / root, 0.f, 1.f) : 1.f;
    Vector3& slot = _itemPositions[i];
    const Vector3 was = slot;
    slot += (target - slot) * k;
    auto& tf = it->Tf();
    const std::uint32_t before = tf.WorldVersion();
    tf.SetPositionAndRotation(slot, rotation);
    // A slot still easing in, or an item put back on it, may move again next pass.
    moved = moved || !SameBits(was, slot) || tf.WorldVersion() != before;
    h += it->height;
  }
  _laidOut = !moved;
  // The record below is written only by a pass that moved nothing; until then each pass does the
  // full work.
  if (moved) return;
  _laidOn = &t;
  _laidPose = pose;
  _laidStep = deltaTime;
  _laid.resize(Items.size());
  for (std::size_t i = 0; i < Items.size(); ++i) {
    const ModelStackable* it = Items[i].TryGet();
    _laid[i] = Laid{Items[i].Id(), it != nullptr ? it->Tf().WorldVersion() : 0u, it != nullptr ? it->height : 0.f,
                    it != nullptr};
  }
}

void ModelCustomerStack::OnLateUpdate() {
  // Most towers stand empty: they leave the late pass until an item lands.
  if (Items.empty()) {
    // Land wakes the late updates again, so sleeping here loses no work.
    SleepLateUpdates();
    return;
  }
  Layout(engine::Time::DeltaTime());
}

}  // namespace Customers::Common
