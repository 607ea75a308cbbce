/*
 * Keeps a last-in, first-out list of goods and flies each pushed item to its grid slot. Push books
 * the item into content_ and Amount at once, while a pooled PushFlight record carries the movement
 * and reports back to isPushing_ when it lands. Pop, Clear and destruction can therefore meet
 * items still in the air, which the use check in Move allows for. Stacks trade with the pile
 * through the two channels, and changes of Amount or Capacity refresh the derived flags and the
 * label.
 */
#include "world/stacking/ModelStackableBatch.h"

#include <algorithm>
#include <memory>

#include "core/mvvm/Listener.h"
#include "core/tween/EZQueue.h"
#include "core/utils/Helper.h"
#include "engine/Console.h"
#include "engine/Errors.h"
#include "engine/Random.h"
#include "engine/WorldLocal.h"
#include "world/stacking/FlightPool.h"
#include "world/stacking/ModelStack.h"

namespace World::Stacking {

using Core::MVVM::MakeListener;
using Core::Tween::EZ;
using Core::Tween::EZData;
using engine::Vector3;

ModelStackableBatch::ModelStackableBatch() {
  BRIO_EXPOSE(Capacity, Amount, IsFull, IsEmpty, Label, Bounce, ChannelStackPop, ChannelStackPush);
}

Core::Haptic::ServiceBrioHaptic* ModelStackableBatch::BrioHaptic() {
  return Core::Haptic::ServiceBrioHaptic::Container().Resolve(true);
}

// Items still flying in are weighed too, since Amount counts them from the moment of the push.
float ModelStackableBatch::TotalWeight() const {
  const StackableDefinition* d = definition.TryGet();
  return (d != nullptr ? d->weight : 0.f) * static_cast<float>(Amount.Value());
}

// Splits the index into slot, row and layer, then centres slots and rows on the anchor. With a 2
// by 2 table and unit size, index 5 gives i = 1, b = 2, j = 0 and layer 1, so the offset is (-0.5,
// 1, 0.5). Negative indexes count as 0.
Vector3 ModelStackableBatch::GridPos(int index) const {
  // A table with an empty side would divide by zero: treat it as one slot wide.
  const int tx = std::max(table.x, 1);
  const int ty = std::max(table.y, 1);
  const int a = std::max(index, 0);
  const int i = a % tx;
  const int b = a / tx;
  const int j = b % ty;
  const int layer = b / ty;
  return {size.x * (static_cast<float>(j) - static_cast<float>(ty - 1) / 2.f), size.y * static_cast<float>(layer),
          size.z * (static_cast<float>(i) - static_cast<float>(tx - 1) / 2.f)};
}

namespace {

// Finished push flights, with their queues, kept for the next push of the
// world: a landing pile or a busy conveyor pushes every frame.
using PushFlights = FlightPool<PushFlight>;

}  // namespace

void PushFlight::Move(const EZData& d) const {
  ModelStackable* it = item.TryGet();
  if (it == nullptr || !it->SameUse(use)) return;
  const float eased = d.QuadIn();
  auto& t = it->Tf();
  t.SetPosition(Core::Utils::Helper::LerpParabolic(fromPosition, slot, eased, ModelStackableBatch::kPushArcHeight));
  // Position and turn share one eased value, so the item reaches its slot and its final angles
  // together.
  t.SetEulerAngles(fromEuler + (toEuler - fromEuler) * std::clamp(eased, 0.f, 1.f));
}

void PushFlight::Land() {
  // The count belongs to the pile, whatever became of the item.
  if (ModelStackableBatch* p = pile.TryGet()) --p->isPushing_;
  // Copied before Release, because a released record may be handed to another push and
  // overwritten.
  const bool buzz = vibrate;
  // Cleared so that an idle record in the pool refers to neither pile nor item.
  pile = nullptr;
  item = nullptr;
  engine::WorldLocal<PushFlights>::Get().Release(*this);
  if (buzz)
    if (auto* haptic = ModelStackableBatch::BrioHaptic()) haptic->Light();
}

PushFlight& ModelStackableBatch::AcquireFlight() {
  return engine::WorldLocal<PushFlights>::Get().Acquire();
}

void ModelStackableBatch::Push(ModelStackable* item, bool vibrate) {
  if (item == nullptr) return;
  // The second test also refuses an item without a kind on a pile without one, where the two null
  // pointers would compare equal. Nothing has been changed yet when this throws.
  if (item->Definition.TryGet() != definition.TryGet() || !definition)
    throw engine::InvalidOperationError(kWrongType);
  // Raised before SetAmount, so a listener of Amount that calls Pop on a denyConcurrentUse pile is
  // already refused.
  ++isPushing_;
  auto& tf = item->Tf();
  const Vector3 fromPosition = tf.Position();
  const Vector3 fromEuler = tf.EulerAngles();
  const engine::Transform& a = *anchor;
  // Amount is still the old count here, which is the index of the new item: with 3 items held, it
  // gets slot 3. The slot is a fixed world position, so moving the anchor during the flight does
  // not redirect it.
  const Vector3 slot = a.Position() + a.Rotation() * GridPos(Amount.Value());
  const Vector3 toEuler = a.EulerAngles() + Vector3(0.f, static_cast<float>(engine::Random::Range(-5, 5)), 0.f);

  content_.emplace_back(item);
  SetAmount();

  PushFlight& f = AcquireFlight();
  // Records are reused, so everything except the queue must be written on each push, or values of
  // an earlier flight would carry over.
  f.pile = this;
  f.item = item;
  f.use = item->PoolUse();
  f.fromPosition = fromPosition;
  f.fromEuler = fromEuler;
  f.slot = slot;
  f.toEuler = toEuler;
  f.vibrate = vibrate;
  // One pointer each: both closures fit std::function's own storage.
  PushFlight* flight = &f;
  f.queue->Tween([flight](const EZData& d) { flight->Move(d); }).Call([flight](const EZData&) { flight->Land(); });
}

// Hands the top item to the caller, who must then place it or return it to its pool. References to
// destroyed items are dropped on the way: with three entries and a dead top one, Amount goes from
// 3 to 1. A refusal because of running flights leaves the content as it was.
ModelStackable* ModelStackableBatch::Pop() {
  if (denyConcurrentUse && isPushing_ > 0) return nullptr;
  while (!content_.empty()) {
    ModelStackable* item = content_.back().TryGet();
    content_.pop_back();
    if (item != nullptr) {
      SetAmount();
      return item;
    }
  }
  SetAmount();
  return nullptr;
}

void ModelStackableBatch::Spawn(const engine::Transform& spawnPoint) {
  ModelStackable* item = definition->Spawn();
  item->Init(spawnPoint);
  Push(item, false);
}

void ModelStackableBatch::Clear() {
  // The list is emptied before any item goes back, so code called during a removal cannot pop an
  // item that is being returned. Flights of these items keep running without moving them and still
  // lower isPushing_ when they land.
  auto items = std::move(content_);
  content_.clear();
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (ModelStackable* item = it->TryGet()) item->Remove();
  // The buffer goes back for the next pushes (a pile emptied and refilled all
  // the time, as the seats' garbage, would otherwise allocate on every refill),
  // unless a removal's callback has pushed meanwhile.
  if (content_.empty()) {
    // Clearing keeps the vector's capacity, and the swap gives that storage back to content_.
    items.clear();
    content_.swap(items);
  }
  Amount.SetValue(0);
}

void ModelStackableBatch::OnStackPop(ModelStack* const& stack) {
  // The stack is asked before Pop, since a popped item the stack refused would belong to no list.
  if (stack == nullptr || Amount.Value() <= 0 || !stack->CanAccept(definition.TryGet())) return;
  if (ModelStackable* item = Pop()) stack->Append(item);
}

void ModelStackableBatch::OnStackPush(ModelStack* const& stack) {
  // Capacity is enforced here for goods coming from stacks, before the stack gives anything up.
  if (stack == nullptr || Amount.Value() >= Capacity.Value()) return;
  ModelStackable* item = nullptr;
  if (stack->TryExtract(definition.TryGet(), item)) Push(item, vibrateOnPush && stack->vibrate);
}

void ModelStackableBatch::RefreshLabel() {
  IsEmpty.SetValue(Amount.Value() <= 0);
  // A pile with Amount 0 and Capacity 0 is reported as both empty and full.
  IsFull.SetValue(Amount.Value() == Capacity.Value());
  Label.SetValue(std::to_string(Amount.Value()) + "/" + std::to_string(Capacity.Value()));
  Bounce.Emit();
}

void ModelStackableBatch::OnCreate() {
  AViewModel::OnCreate();
  ChannelStackPop.AddListener(MakeListener<&ModelStackableBatch::OnStackPop>(this));
  ChannelStackPush.AddListener(MakeListener<&ModelStackableBatch::OnStackPush>(this));
  Amount.AddListener(MakeListener<&ModelStackableBatch::OnCounter>(this));
  Capacity.AddListener(MakeListener<&ModelStackableBatch::OnCounter>(this));
}

void ModelStackableBatch::OnDestroy() {
  ChannelStackPop.RemoveListener(MakeListener<&ModelStackableBatch::OnStackPop>(this));
  ChannelStackPush.RemoveListener(MakeListener<&ModelStackableBatch::OnStackPush>(this));
  Amount.RemoveListener(MakeListener<&ModelStackableBatch::OnCounter>(this));
  Capacity.RemoveListener(MakeListener<&ModelStackableBatch::OnCounter>(this));
  // Pooled items outlive the pile; whatever it still holds goes back.
  auto items = std::move(content_);
  content_.clear();
  for (const auto& ref : items) {
    ModelStackable* item = ref.TryGet();
    // Items that are being destroyed themselves, as when a whole scene goes down, must not be put
    // back into a pool.
    if (item == nullptr || item->IsPendingDestroy() || item->Owner().IsPendingDestroy()) continue;
    // Caught per item, so one failing return does not keep the others from their pools.
    try {
      item->Remove();
    } catch (const std::exception& e) {
      engine::Console::LogException(e, this);
    }
  }
  AViewModel::OnDestroy();
}

}  // namespace World::Stacking
