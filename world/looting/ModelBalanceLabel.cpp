/*
 * Shows a balance as a number that runs towards its real value. OnStart subscribes to the
 * inventory's cell, OnBalance records the target, and each Tick moves VisualAmount closer and
 * rewrites the label when the rounded figure changes. The cell belongs to the inventory, so a Ref
 * to the inventory is kept beside the raw pointer.
 */
#include "world/looting/ModelBalanceLabel.h"

#include <bit>
#include <cstdint>

#include "core/mvvm/Listener.h"
#include "core/services/locator/BrioLocator.h"
#include "core/utils/SiNumber.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Time.h"
#include "world/looting/ServiceInventory.h"

namespace World::Looting {

Core::DependencyManagement::EntitySet<ModelBalanceLabel>& ModelBalanceLabel::BalanceLabels() {
  return Core::DependencyManagement::BrioLocator::Set<ModelBalanceLabel>();
}

void ModelBalanceLabel::OnBalance(const int& value) {
  Visible.SetValue(value > 0);
  Amount = value;
}

void ModelBalanceLabel::Tick(float deltaTime) {
  const float target = static_cast<float>(Amount);
  // From 0 towards 100 with a frame of 0.02 s, the Lerp gives 2 and MoveTowards adds 1, making 3.
  // The fixed step lets the value arrive, which the shrinking Lerp alone would hardly do, and
  // MoveTowards stops at the target without overshooting.
  VisualAmount = engine::Scalars::MoveTowards(
      engine::Scalars::Lerp(VisualAmount, target, engine::Scalars::Clamp01(deltaTime)), target, 1.f);
  const float rounded = engine::Scalars::RoundHalfToEven(VisualAmount);
  // shown_ starts empty, so the first tick always writes the label. After that, equal bits skip
  // the string building.
  if (shown_ && std::bit_cast<std::uint32_t>(*shown_) == std::bit_cast<std::uint32_t>(rounded)) return;
  shown_ = rounded;
  Label.SetValue(Core::Utils::SiNumber::ToSiNumber(rounded));
}

void ModelBalanceLabel::OnCreate() {
  AViewModel::OnCreate();
  BalanceLabels().Add(this);
}

void ModelBalanceLabel::OnStart() {
  AViewModel::OnStart();
  if (!definition) {
    engine::Console::LogWarning("A balance label has no currency", this);
    return;
  }
  ServiceInventory* inventory = ServiceInventory::Container().Resolve();  // a required service
  inventory_ = engine::Ref<ServiceInventory>(inventory);
  // GetBalance returns a reference into the account, and its address stays good while the
  // inventory lives.
  balance_ = &inventory->GetBalance(definition);
  balance_->AddListener(Core::MVVM::MakeListener<&ModelBalanceLabel::OnBalance>(this));
}

void ModelBalanceLabel::OnUpdate() { Tick(engine::Time::DeltaTime()); }

void ModelBalanceLabel::OnDestroy() {
  BalanceLabels().Remove(this);
  // The cell lives in the inventory's account: only touch it while that lives.
  if (balance_ != nullptr && inventory_) balance_->RemoveListener(Core::MVVM::MakeListener<&ModelBalanceLabel::OnBalance>(this));
  balance_ = nullptr;
  AViewModel::OnDestroy();
}

}  // namespace World::Looting
