#include "customers/foodconveyor/ModelFoodConveyor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/services/locator/BrioLocator.h"
#include "core/utils/Helper.h"
#include "customers/foodconveyor/ModelCustomerFoodConveyor.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace Customers::FoodConveyor {

using engine::Vector3;
using World::Stacking::ModelStackable;

namespace {

// A root transform of the identity pose: composing a child's pose with it
// changes nothing, bit for bit (but the sign of a zero).
bool AtOrigin(const engine::Transform& t) {
  return t.Parent() == nullptr && t.LocalPosition() == Vector3(0, 0, 0) &&
         t.LocalRotation() == engine::Quaternion(1, 0, 0, 0) && t.LocalScale() == Vector3(1, 1, 1);
}

bool SameBits(const engine::Quaternion& a, const engine::Quaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// std::fmod(x, length) bit for bit, for a length above 0: below one length
// it is x, below two x - length (exact there), without the library call.
inline float WrapPlace(float x, float length) {
  if (x >= 0.f && x < length) return x;
  if (x >= length && x - length < length) return x - length;
  return std::fmod(x, length);
}

// at + (to - at) * share, bit for bit, for a share in [0, 1]. A coordinate
// easing onto 0 (the belt's height, say) ends on a subnormal that it never
// leaves, the step rounding to nothing, and arithmetic on subnormals is many
// times slower: there the same sum is worked out on the integers (subnormals
// are whole multiples of 2^-149, and the product below is exact in double).
inline float EaseCoordinate(float at, float to, float share) {
  const auto bits = std::bit_cast<std::uint32_t>(at);
  const bool subnormal = (bits & 0x7f800000u) == 0 && (bits & 0x7fffffu) != 0;
  if (!subnormal || to != 0.f || !(share >= 0.f && share <= 1.f)) return at + (to - at) * share;
  const std::int64_t magnitude = bits & 0x7fffffu;
  const std::int64_t k = (bits >> 31) != 0 ? -magnitude : magnitude;
  // The step (0 - at) * share rounds to the nearest multiple, ties to even.
  const std::int64_t left = k - static_cast<std::int64_t>(std::nearbyint(static_cast<double>(k) * static_cast<double>(share)));
  if (left == 0) return 0.f;  // x + -x is +0
  const std::uint32_t sign = left < 0 ? 0x80000000u : 0u;
  return std::bit_cast<float>(sign | static_cast<std::uint32_t>(left < 0 ? -left : left));
}

engine::Vector3 Ease(const engine::Vector3& at, const engine::Vector3& to, float share) {
  return {EaseCoordinate(at.x, to.x, share), EaseCoordinate(at.y, to.y, share), EaseCoordinate(at.z, to.z, share)};
}

}  // namespace

// --- belt -------------------------------------------------------------------

engine::Spline* ModelFoodConveyor::ConveyorSpline() {
  if (!_looked) {
    _looked = true;
    _spline = Owner().GetComponentInChildren<engine::Spline>(true);
  }
  return _spline.TryGet();
}

void ModelFoodConveyor::OnCreate() {
  for (auto& pile : batches)
    if (auto* p = pile.TryGet()) p->Capacity.SetValue(batchCapacity);
  const engine::Spline* spline = ConveyorSpline();
  _totalLength = spline != nullptr ? spline->Length() : 0.f;
  const int slots = std::max(1, slotsAmount);
  _step = _totalLength / static_cast<float>(slots);
  _content.assign(static_cast<std::size_t>(slots), {});
  _settled.assign(static_cast<std::size_t>(slots), {});
  _transforms.assign(static_cast<std::size_t>(slots), nullptr);
  _moving.reserve(static_cast<std::size_t>(slots));
  _places.reserve(static_cast<std::size_t>(slots));
  _holders.reserve(static_cast<std::size_t>(slots));
  _at.reserve(static_cast<std::size_t>(slots));
  _samples.resize(static_cast<std::size_t>(slots));
}

int ModelFoodConveyor::AppendSlot() const {
  if (!(_step > 0.f)) return 0;
  return std::clamp(static_cast<int>(std::floor(Offset / _step)), 0, static_cast<int>(_content.size()) - 1);
}

int ModelFoodConveyor::Occupied() const {
  int n = 0;
  for (const auto& slot : _content)
    if (slot.Alive()) ++n;
  return n;
}

void ModelFoodConveyor::Tick() {
  const engine::Spline* spline = ConveyorSpline();
  if (!(_totalLength > 0.f) || spline == nullptr || _content.empty()) {
    Offset = 0.f;
    return;
  }
  const float dt = engine::Time::DeltaTime();
  Offset = std::fmod(Offset + dt * conveyorSpeed, _totalLength);
  if (Offset < 0.f) Offset += _totalLength;

  const auto& chosen = Core::Utils::Helper::GetRandomItem(batches);
  const auto append = static_cast<std::size_t>(AppendSlot());
  auto& slot = _content[append];
  if (!slot.Alive()) {
    if (auto* pile = chosen.TryGet(); pile != nullptr && pile->Amount.Value() >= 1) {
      slot = pile->Pop();
      // An object keeps its transform for life: good while the slot holds it.
      if (ModelStackable* item = slot.TryGet()) _transforms[append] = &item->Tf();
    }
  }

  const float share = std::min(1.f, 10.f * dt);
  _moving.clear();
  _places.clear();
  _holders.clear();
  _at.clear();
  for (std::size_t i = 0; i < _content.size(); ++i) {
    if (!_content[i].Alive()) continue;
    // Items lie about the heap: their poses and holders are looked up here,
    // where neighbours' misses overlap, long before the moves below need them.
    const engine::Transform* tf = _transforms[i];
    _holders.push_back(tf->Parent());
    // Only the item's own move below writes its local pose.
    _at.push_back(tf->LocalPosition());
    float d = WrapPlace(appendPointOffset + _totalLength + Offset - _step * static_cast<float>(i), _totalLength);
    if (d < 0.f) d += _totalLength;
    _moving.push_back(i);
    _places.push_back(d / _totalLength);
  }
  if (_samples.size() < _places.size()) _samples.resize(_places.size());
  spline->EvaluateMoving(_places, _samples);
  // Items share a holder: whether it sits at the origin is asked again only
  // for another holder or after a write to it.
  const engine::Transform* checkedHolder = nullptr;
  std::uint32_t checkedVersion = 0;
  bool holderAtOrigin = false;
  for (std::size_t k = 0; k < _moving.size(); ++k) {
    const std::size_t i = _moving[k];
    const engine::SplineSample& s = _samples[k];
    engine::Transform& tf = *_transforms[i];
    // The length above 0, without the root.
    const bool turns = glm::dot(s.tangent, s.tangent) > 0.f;
    const engine::Quaternion turn = turns ? TurnAlong(s.tangent) : engine::Quaternion{1, 0, 0, 0};
    const engine::Transform* holder = _holders[k];
    if (holder != nullptr && (holder != checkedHolder || holder->Version() != checkedVersion)) {
      checkedHolder = holder;
      checkedVersion = holder->Version();
      holderAtOrigin = AtOrigin(*holder);
    }
    if (holder == nullptr || holderAtOrigin) {
      // Goods items live under their pool's holder at the origin: the local
      // pose is the world pose, with the same rounding as composing it.
      tf.SetLocalPosition(Ease(_at[k], s.position, share));
      if (!turns) continue;
      // The step is a pure function of these: when it last left the rotation
      // unchanged, it would again, bit for bit.
      const bool normalises = holder != nullptr;
      const engine::Quaternion stored = tf.LocalRotation();
      SettledTurn& settled = _settled[i];
      if (settled.settled && settled.normalises == normalises && std::memcmp(&settled.share, &share, sizeof share) == 0 &&
          SameBits(settled.stored, stored) && SameBits(settled.turn, turn))
        continue;
      const engine::Quaternion now = normalises ? glm::normalize(stored) : stored;
      tf.SetLocalRotation(engine::Rotations::Slerp(now, turn, share));
      settled = {SameBits(tf.LocalRotation(), stored), normalises, share, stored, turn};
      continue;
    }
    const engine::Vector3 at = tf.Position();
    tf.SetPosition(at + (s.position - at) * share);
    if (turns) tf.SetRotation(engine::Rotations::Slerp(tf.Rotation(), turn, share));
  }
}

const engine::Quaternion& ModelFoodConveyor::TurnAlong(const engine::Vector3& tangent) {
  for (std::size_t k = 0; k < _turnsKept; ++k)
    if (std::memcmp(&_turns[k].tangent, &tangent, sizeof tangent) == 0) return _turns[k].rotation;
  std::size_t k = _turnsKept;
  if (k < kTurns) {
    ++_turnsKept;
  } else {
    k = _nextTurn;
    _nextTurn = (_nextTurn + 1) % kTurns;
  }
  _turns[k] = {tangent, engine::Rotations::LookRotation(tangent, engine::Vectors::Up)};
  return _turns[k].rotation;
}

bool ModelFoodConveyor::TickSeat(const engine::Bounds& box, ModelStackable*& dish) {
  for (auto& slot : _content) {
    ModelStackable* item = slot.TryGet();
    if (item == nullptr || !box.Contains(item->Tf().Position())) continue;
    slot = {};
    dish = item;
    return true;
  }
  dish = nullptr;
  return false;
}

// --- seat -------------------------------------------------------------------

Core::DependencyManagement::EntitySet<ModelFoodConveyorSeat>& ModelFoodConveyorSeat::Set() {
  return Core::DependencyManagement::BrioLocator::Set<ModelFoodConveyorSeat>();
}

void ModelFoodConveyorSeat::Lock(ModelCustomerFoodConveyor& customer) {
  _customer = engine::Ref<ModelCustomerFoodConveyor>(&customer);
  OrderReadyTime = engine::Time::GameTime() + orderDelay;
}

void ModelFoodConveyorSeat::Fly() {
  ModelStackable* dish = Dish.TryGet();
  if (!_flying || dish == nullptr) {
    _flying = false;
    return;
  }
  const engine::Transform& anchor = foodAnchor ? *foodAnchor : Tf();
  _flight += engine::Time::UnscaledDeltaTime();
  const float t = std::min(1.f, _flight / kFlightSeconds);
  engine::Transform& tf = dish->Tf();
  if (t >= 1.f) {
    tf.SetPositionAndRotation(anchor.Position(), anchor.Rotation());
    _flying = false;
    return;
  }
  tf.SetPosition(Core::Utils::Helper::LerpParabolic(tf.Position(), anchor.Position(), t, 1.f));
  tf.SetRotation(engine::Rotations::NlerpUnclamped(tf.Rotation(), anchor.Rotation(), t));
}

void ModelFoodConveyorSeat::TickSeat() {
  if (!IsBusy.Value()) return;
  if (ModelStackable* dish = Dish.TryGet()) {
    Fly();
    const float add = eatSeconds > 0.f ? engine::Time::DeltaTime() / eatSeconds : 1.f;
    EatProgress.SetValue(std::min(1.f, EatProgress.Value() + add));
    if (EatProgress.Value() < 1.f) return;
    ModelCustomerFoodConveyor* customer = Customer();
    if (const auto* goods = dynamic_cast<const World::Stacking::ModelStackableUpgradeable*>(dish))
      if (customer != nullptr) customer->AddDuty(goods->Cost());
    // The flight ends with the dish: a copy spawned later is never pulled here.
    _flying = false;
    Dish = {};
    dish->Remove();
    EatProgress.SetValue(0.f);
    ++_eaten;
    if (customer != nullptr) customer->OnEat();
    OrderReadyTime = engine::Time::GameTime() + orderDelay;
    return;
  }
  if (engine::Time::GameTime() < OrderReadyTime) return;
  ModelFoodConveyor* belt = conveyor.TryGet();
  const engine::Collider* box = hitbox.TryGet();
  if (belt == nullptr || box == nullptr) return;
  ModelStackable* picked = nullptr;
  if (!belt->TickSeat(box->Bounds(), picked)) return;
  Dish = picked;
  _flight = 0.f;
  _flying = true;
}

}  // namespace Customers::FoodConveyor
