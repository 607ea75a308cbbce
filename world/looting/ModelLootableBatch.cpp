/*
 * Grows and empties a money pile. Append turns an amount into boosted units and passes them one by
 * one to AppendItem, which raises Amount and, below the cap, spawns a coin and pushes it on
 * _stack. Tick and TickAt test the looter's position against the collider and hand over to
 * Collect, which pays out Amount and drains _stack. Amount is the money and _stack just its
 * picture, so the two may differ in size.
 */
#include "world/looting/ModelLootableBatch.h"

#include <algorithm>
#include <limits>

#include "core/mvvm/Listener.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Random.h"
#include "world/looting/LooterComponent.h"

namespace World::Looting {

using Core::MVVM::MakeListener;
using engine::Vector3;

ModelLootableBatch::ModelLootableBatch() { BRIO_EXPOSE(Amount, Boosted, Bounce, OnLoot, Label); }

Core::DependencyManagement::EntitySet<ModelLootableBatch>& ModelLootableBatch::Set() {
  return Core::DependencyManagement::BrioLocator::Set<ModelLootableBatch>();
}

// The factor is spent in Append, which turns it into extra units, so Collect pays Amount without
// applying it again.
float ModelLootableBatch::BoosterFactor() {
  const auto* booster = incomeBooster.TryGet();
  if (booster == nullptr) {
    if (!warnedBooster_) engine::Console::LogWarning("A money pile has no income booster", this);
    warnedBooster_ = true;
    return 1.f;
  }
  return booster->Active() ? boosterMultiplier : 1.f;
}

engine::Collider* ModelLootableBatch::Hitbox() {
  // A hit is final: once found is set the search does not run again, even if the kept reference
  // yields null.
  if (hitbox_.found) return hitbox_.ref.TryGet();
  // Components are only ever added at the end of the list, so a miss holds
  // for as long as the last component is the same one.
  const auto& components = Owner().Components();
  const engine::InstanceId last = components.empty() ? engine::InstanceId{} : components.back()->Id();
  if (hitboxMissed_ && last == hitboxMissAt_) return nullptr;
  engine::Collider* box = KeepComponent(hitbox_);
  hitboxMissed_ = box == nullptr && !hitbox_.found;
  hitboxMissAt_ = last;
  return box;
}

// Each layer is centred on the pile's origin. With table (2, 4) and the default size, coin 5 has i
// 1, j 2 and layer 0, giving (0.3, 0, 0.6), and coin 8 starts layer 1 at (-0.9, 0.15, -0.6).
Vector3 ModelLootableBatch::GridPos(int a, int dimB, int dimC) const {
  // A side of 0 would divide by zero: count it as one slot wide.
  dimB = std::max(dimB, 1);
  dimC = std::max(dimC, 1);
  a = std::max(a, 0);
  const int i = a % dimB;
  const int j = (a / dimB) % dimC;
  const int layer = a / (dimB * dimC);
  return {size.x * (static_cast<float>(j) - static_cast<float>(dimC - 1) / 2.f), size.y * static_cast<float>(layer),
          size.z * (static_cast<float>(i) - static_cast<float>(dimB - 1) / 2.f)};
}

void ModelLootableBatch::Append(const engine::Transform& srcPos, int amount) {
  // The factor is asked for again on every pass. With an active booster of 1.5 and an amount of 3
  // the bound is 4.5, so k runs from 0 to 4 and five units are added.
  for (int k = 0; BoosterFactor() * static_cast<float>(amount) > static_cast<float>(k); ++k) {
    AppendItem(srcPos);
    // Leaves before ++k would overflow a signed int.
    if (k == std::numeric_limits<int>::max()) break;
  }
}

void ModelLootableBatch::AppendItem(const engine::Transform& srcPos) {
  const int amount = Amount.Value();
  // Amount sticks at the int maximum rather than wrapping. The unit is counted before the early
  // returns below, so a capped pile or one without a definition still gains money.
  Amount.SetValue(amount == std::numeric_limits<int>::max() ? amount : amount + 1);
  if (Amount.Value() >= maxAmount) return;
  LootableDefinition* kind = definition.TryGet();
  if (kind == nullptr) {
    engine::Console::LogWarning("A money pile has no currency to show", this);
    return;
  }
  ModelLootable* coin = kind->SpawnInactive();
  const auto& pile = Tf();
  const Vector3 start = srcPos.Position() + Vector3(0.f, 1.f, 0.f);
  // Count() is read before the coin joins _stack, so it is this coin's slot index: 0 for the
  // first.
  const Vector3 end = pile.Position() + pile.Rotation() * GridPos(Count(), table.x, table.y);
  const Vector3 startAngles = engine::Vectors::Normalize(engine::Random::InsideUnitSphere());
  const Vector3 endAngles =
      pile.EulerAngles() + Vector3(0.f, static_cast<float>(engine::Random::Range(-5, 5)), 0.f);
  auto& tf = coin->Tf();
  tf.SetLocalPosition(start);
  tf.SetLocalScale(Vector3(0.f));
  _stack.emplace_back(coin);
  coin->FlyOnto(start, end, startAngles, endAngles, appendDuration);
}

void ModelLootableBatch::Tick(LooterComponent& looter) {
  if (Amount.Value() <= 0) return;
  TickAt(looter, looter.Tf().Position());
}

bool ModelLootableBatch::TickAt(LooterComponent& looter, const engine::Vector3& looterPosition) {
  if (Amount.Value() <= 0) return false;
  engine::Collider* box = Hitbox();
  if (box == nullptr || !box->Bounds().Contains(looterPosition)) return false;
  Collect(looter);
  return true;
}

void ModelLootableBatch::Collect(LooterComponent& looter) {
  // Loot must get Amount before it is zeroed. If it throws, the pile keeps its money and its
  // coins.
  looter.Loot(definition, Amount.Value());
  Amount.SetValue(0);
  OnLoot.Emit();
  const engine::Ref<engine::Transform> target(&looter.Tf());
  while (!_stack.empty()) {
    engine::Ref<ModelLootable> ref = _stack.back();
    _stack.pop_back();
    if (ModelLootable* coin = ref.TryGet()) coin->Remove(target, looter.vibrateOnLoot);
  }
}

void ModelLootableBatch::OnAmount(const int& amount) {
  Label.SetValue(std::to_string(amount));
  Bounce.Emit();
}

void ModelLootableBatch::OnCreate() {
  AViewModel::OnCreate();
  Amount.AddListener(MakeListener<&ModelLootableBatch::OnAmount>(this));
  if (!incomeBooster) BoosterFactor();  // the content error is told once, at once
}

void ModelLootableBatch::OnEnable() {
  AViewModel::OnEnable();
  Set().Add(this);
}

void ModelLootableBatch::OnDisable() {
  Set().Remove(this);
  AViewModel::OnDisable();
}

void ModelLootableBatch::OnUpdate() {
  const auto* booster = incomeBooster.TryGet();
  Boosted.SetValue(booster != nullptr && booster->Active());
}

void ModelLootableBatch::OnDestroy() {
  // Detached first, so the final Amount of 0 below does not reach OnAmount.
  Amount.RemoveListener(MakeListener<&ModelLootableBatch::OnAmount>(this));
  // Coins outlive the pile: each goes back to its pool at once, rather than
  // flying towards a transform that is going away with the pile.
  auto coins = std::move(_stack);
  _stack.clear();
  for (auto it = coins.rbegin(); it != coins.rend(); ++it) {
    ModelLootable* coin = it->TryGet();
    if (coin == nullptr || coin->IsPendingDestroy() || coin->Owner().IsPendingDestroy()) continue;
    LootableDefinition* kind = coin->Definition.TryGet();
    if (kind == nullptr) continue;
    // Caught per coin, so one failed return does not keep the rest out of their pools.
    try {
      kind->ReturnToPool(coin);
    } catch (const std::exception& e) {
      engine::Console::LogException(e, this);
    }
  }
  Amount.SetValue(0);
  AViewModel::OnDestroy();
}

}  // namespace World::Looting
