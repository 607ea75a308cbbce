/*
 * Takes goods onto a carried tower, hands them out and places them every frame. Append books an
 * item's weight and starts a pooled flight; StackFlight::Move steers it, and StackFlight::Land
 * frees the record before ModelStack::Land unbooks the weight and adds the item. Every extraction
 * ends in AfterExtract, which keeps stack_ and transforms_ aligned. Tick publishes the state and
 * offers the stack to interactors, and Layout then eases each item towards its height.
 */
#include "world/stacking/ModelStack.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/tween/EZQueue.h"
#include "core/utils/Helper.h"
#include "engine/EngineMath.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/WorldLocal.h"
#include "world/stacking/FlightPool.h"
#include "world/stacking/StackInteractor.h"

namespace World::Stacking {

using Core::Tween::EZ;
using Core::Tween::EZData;
using engine::Quaternion;
using engine::Vector3;

ModelStack::ModelStack() { BRIO_EXPOSE(IsHolding, IsFull, BoosterActive, OnAppend, OnExtract); }

Core::Haptic::ServiceBrioHaptic* ModelStack::BrioHaptic() {
  return Core::Haptic::ServiceBrioHaptic::Container().Resolve(true);
}

float ModelStack::Boosted() const {
  const auto* b = booster.TryGet();
  return b != nullptr && b->Active() ? boosterMultiplier : 1.f;
}

int ModelStack::Capacity() const {
  if (!channelCapacity.node) return 0;
  // Rounded up: level 5 with a multiplier of 1.5 gives 7.5, so 8.
  const float capacity = std::ceil(Boosted() * static_cast<float>(channelCapacity.Level()));
  // Negated so that NaN lands here too and gives 0. Converting a float outside int's range is
  // undefined, hence both limits; INT_MAX as a float rounds up to 2^31, so the next test needs >=.
  if (!(capacity > static_cast<float>(INT_MIN))) return capacity != capacity ? 0 : INT_MIN;
  if (capacity >= static_cast<float>(INT_MAX)) return INT_MAX;
  return static_cast<int>(capacity);
}

float ModelStack::TotalWeight() const {
  float sum = 0.f;
  for (const auto& ref : stack_)
    if (const ModelStackable* item = ref.TryGet()) sum += item->Weight();
  return sum + pendingWeight_;
}

bool ModelStack::CanAccept(const StackableDefinition* definition) const {
  if (definition == nullptr) return false;
  if (Allowed && Allowed.TryGet() != definition) return false;
  if (Count() + flights_ >= kSlots) return false;
  const float total = TotalWeight();
  // Below one unit the item's own weight is not looked at, so an empty stack takes an item heavier
  // than its whole capacity, even a capacity of 0. Otherwise, with capacity 5 and total 4, weight
  // 1 fits and weight 2 is refused.
  if (total < 1.f) return true;
  return total + definition->weight <= static_cast<float>(Capacity());
}

namespace {

// Finished stack flights, with their queues, kept for the next append of the world.
using StackFlights = FlightPool<StackFlight>;

}  // namespace

void ModelStack::Append(ModelStackable* stackable) {
  if (stackable == nullptr) return;
  auto& tf = stackable->Tf();
  const Vector3 fromPosition = tf.Position();
  const Quaternion fromRotation = tf.Rotation();
  const float weight = stackable->Weight();
  // Booked at launch, so CanAccept sees it at once: with capacity 3, three appends of weight 1 in
  // one frame make a fourth item fail, since 3 + 1 > 3.
  pendingWeight_ += weight;
  ++flights_;

  StackFlight* f = &engine::WorldLocal<StackFlights>::Get().Acquire();
  f->stack = this;
  f->item = stackable;
  // Marks this use of the pooled item; Move and Land compare it, so a flight does not grab an item
  // that was recycled meanwhile.
  f->use = stackable->PoolUse();
  f->fromPosition = fromPosition;
  f->fromRotation = fromRotation;
  f->weight = weight;
  // One pointer each: both closures fit std::function's own storage.
  f->queue->Tween([f](const EZData& d) { f->Move(d); }).Call([f](const EZData&) { f->Land(); });
}

void StackFlight::Move(const EZData& d) const {
  ModelStack* s = stack.TryGet();
  ModelStackable* it = item.TryGet();
  if (s == nullptr || it == nullptr || !it->SameUse(use)) return;
  auto& t = it->Tf();
  // The target is read anew at each step, so the item follows a walking carrier and a tower that
  // changes height during the flight.
  t.SetPositionAndRotation(
      Core::Utils::Helper::LerpParabolic(fromPosition, s->TopPoint(it->height), d.QuadOutIn(), ModelStack::kFlightArcHeight),
      engine::Rotations::Nlerp(fromRotation, s->AnchorRotation(), d.Linear));
  t.SetLocalScale(Vector3(1.f) * d.BackOut());
}

void StackFlight::Land() {
  ModelStack* s = stack.TryGet();
  ModelStackable* it = item.TryGet();
  // Copied out because a released record can be handed out again and overwritten. With its refs
  // cleared, a free record's Move returns at once.
  const std::uint32_t u = use;
  const float w = weight;
  stack = nullptr;
  item = nullptr;
  // Free before the landing's listeners run: they may append again.
  engine::WorldLocal<StackFlights>::Get().Release(*this);
  if (s != nullptr) s->Land(it, u, w);
}

void ModelStack::Land(ModelStackable* item, std::uint32_t use, float weight) {
  // The weight added at launch, so a kind edited meanwhile cannot unbalance it.
  pendingWeight_ -= weight;
  // Done before the item is checked, so a flight whose item was lost gives its room back too.
  if (--flights_ <= 0) {
    flights_ = 0;
    pendingWeight_ = 0.f;
  }
  if (item == nullptr || !item->SameUse(use)) return;
  const std::size_t slot = stack_.size();
  // Must come before the push, or TopPoint would count the new item's height twice. Above two
  // items of height 1, a third starts 3 above the anchor, and Layout eases it down to its target
  // of 2.
  if (slot < items_.size()) items_[slot] = TopPoint(item->height);
  // Both arrays grow before any listener runs, so a listener that extracts at once finds them
  // aligned.
  stack_.emplace_back(item);
  transforms_.push_back(&item->GetTransform());
  if (hidden_) item->Visible.SetValue(false);
  OnStackUpdate.Emit(ItemsView(stack_));
  OnAppend.Emit();
  // Full() counts goods still in flight: with capacity 3 and three items of weight 1 on their way,
  // IsFull turns true at the first landing.
  IsFull.SetValue(Full());
  if (vibrate)
    if (auto* haptic = BrioHaptic()) haptic->Light();
}

bool ModelStack::Matches(const ModelStackable* item, std::span<StackableDefinition* const> variants) const {
  if (item == nullptr) return false;
  const StackableDefinition* kind = item->Definition.TryGet();
  // Kinds are compared by address, and a null entry in `variants` matches nothing.
  return kind != nullptr && std::find(variants.begin(), variants.end(), kind) != variants.end();
}

void ModelStack::AfterExtract(std::size_t index) {
  // items_ is not shifted: each item above `index` takes over the smoothed position of the slot
  // below it and eases on from there.
  stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(index));
  transforms_.erase(transforms_.begin() + static_cast<std::ptrdiff_t>(index));
  OnStackUpdate.Emit(ItemsView(stack_));
  IsFull.SetValue(false);
  OnExtract.Emit();
}

ModelStackable* ModelStack::ExtractAny(std::span<StackableDefinition* const> variants) {
  for (std::size_t i = 0; i < stack_.size(); ++i) {
    ModelStackable* item = stack_[i].TryGet();
    if (!Matches(item, variants)) continue;
    // The search must end here: the indexes have moved and listeners may have changed the stack
    // further.
    AfterExtract(i);
    return item;
  }
  return nullptr;
}

bool ModelStack::TryExtractAny(std::span<StackableDefinition* const> variants, ModelStackable*& result) {
  result = ExtractAny(variants);
  return result != nullptr;
}

bool ModelStack::TryExtract(StackableDefinition* definition, ModelStackable*& result) {
  StackableDefinition* one[] = {definition};
  return TryExtractAny(one, result);
}

bool ModelStack::TryExtractQuery(const Query& query, ModelStackable*& result) {
  result = nullptr;
  // Calling an empty std::function would throw.
  if (!query) return false;
  for (std::size_t i = 0; i < stack_.size(); ++i) {
    ModelStackable* item = stack_[i].TryGet();
    // The query must leave the stack unchanged, as `i` is used again right after it.
    if (item == nullptr || !query(item)) continue;
    AfterExtract(i);
    result = item;
    return true;
  }
  return false;
}

int ModelStack::CountAny(std::span<StackableDefinition* const> variants) const {
  int n = 0;
  for (const auto& ref : stack_)
    if (Matches(ref.TryGet(), variants)) ++n;
  return n;
}

bool ModelStack::ContainsAny(std::span<StackableDefinition* const> variants) const {
  return std::any_of(stack_.begin(), stack_.end(), [&](const auto& ref) { return Matches(ref.TryGet(), variants); });
}

// Also null when the top item was destroyed but its ref is still in the stack.
ModelStackable* ModelStack::Peek() const { return stack_.empty() ? nullptr : stack_.back().TryGet(); }

Vector3 ModelStack::TopPoint(float resHeight) const {
  float heights = 0.f;
  for (const auto& ref : stack_)
    if (const ModelStackable* item = ref.TryGet()) heights += item->height;
  const engine::Transform* at = anchor.TryGet();
  const engine::Transform& a = at != nullptr ? *at : Tf();
  return a.Position() + a.Up() * (resHeight + heights);
}

engine::Quaternion ModelStack::AnchorRotation() const {
  const engine::Transform* at = anchor.TryGet();
  return at != nullptr ? at->Rotation() : Tf().Rotation();
}

void ModelStack::SetHidden(bool state) {
  hidden_ = state;
  // Set to false when showing as well; Tick, which skips hidden stacks, restores the real value on
  // the next frame.
  IsHolding.SetValue(false);
  for (const auto& ref : stack_)
    if (ModelStackable* item = ref.TryGet()) item->Visible.SetValue(!state);
}

void ModelStack::OnCreate() {
  AViewModel::OnCreate();
  if (!booster) engine::Console::LogError("ModelStack requires its booster", this);
  if (!anchor) engine::Console::LogError("ModelStack requires its anchor", this);
  if (!channelCapacity.node) engine::Console::LogError("ModelStack requires its capacity node", this);
}

void ModelStack::OnEnable() { Set().Add(this); }

void ModelStack::OnDisable() { Set().Remove(this); }

void ModelStack::Tick() {
  if (hidden_) return;
  const auto* b = booster.TryGet();
  BoosterActive.SetValue(b != nullptr && b->Active());
  IsHolding.SetValue(Count() > 0);
  const double now = engine::Time::RealtimeSinceStartupAsDouble();
  // Without an anchor the observables above still update, but no exchange pass starts.
  if (now + kDueSlack < readyTime_ || !anchor) return;
  // Counted from now and not from the missed due time, so a long frame is followed by one pass,
  // not by a burst to catch up.
  readyTime_ = now + static_cast<double>(cooldown);
  const Vector3 position = Tf().Position();
  StackInteractor::Offer(this, position);
}

void ModelStack::Layout() {
  // Slots keep their old world positions while hidden, so a stack that walked on eases over from
  // there once shown.
  if (hidden_ || stack_.empty()) return;
  const engine::Transform* at = anchor.TryGet();
  if (at == nullptr) return;
  const engine::Transform& a = *at;
  const Vector3 base = a.Position();
  const Vector3 up = a.Up();
  const Quaternion rotation = a.Rotation();
  // What a transform keeps of `rotation`: items already turned so are not written again.
  const Quaternion kept = glm::normalize(rotation);
  const float step = engine::Time::DeltaTime() * lerpForce;
  float h = 0.f;
  const std::size_t n = stack_.size();
  for (std::size_t i = 0; i < n; ++i) {
    ModelStackable* item = stack_[i].TryGet();
    // Checked before transforms_[i] is used, since that pointer is dead once the item is. A lost
    // item adds no height, so those above close the gap.
    if (item == nullptr) continue;
    const float height = item->height;
    const Vector3 target = base + up * h;
    // The root makes higher items lag more. At 60 frames a second and a lerpForce of 30, step is
    // 0.5: with heights of 1 the bottom item covers 0.5 of its way each frame, the fourth 0.5 / 2
    // = 0.25. The clamp keeps a long frame from overshooting.
    const float root = std::sqrt(h + height);
    // A weightless bottom of zero height would divide by zero: it follows at once.
    const float t = root > 0.f ? std::clamp(step / root, 0.f, 1.f) : (step > 0.f ? 1.f : 0.f);
    Vector3 placed = target;
    if (i < items_.size()) {
      Vector3& slot = items_[i];
      slot += (target - slot) * t;
      placed = slot;
    }
    // Items live under their pool's holder at the origin, unturned and
    // unscaled: the local pose is the world pose, without a matrix inverse.
    engine::Transform& tf = *transforms_[i];
    // Equal poses are not written, so a settled tower costs only the comparisons.
    if (tf.LocalPosition() != placed) tf.SetLocalPosition(placed);
    if (tf.LocalRotation() != kept) tf.SetLocalRotation(rotation);
    h += height;
  }
}

}  // namespace World::Stacking
