/*
 * Serves one vehicle at a time: Enqueue fills the slot, CanSell adds each served frame to
 * serviceTime until the cooldown is covered, and Dequeue empties the slot and zeroes the progress.
 * Payment does not depend on that slot, so ItemPrice, Pay and DropPoint still work for a vehicle
 * that has already left it. The courier variant registers in its own container and prices items
 * from its table.
 */
#include "customers/drive/ModelCashboxDrive.h"

#include "core/services/locator/BrioLocator.h"
#include "customers/drive/ModelCustomerDrive.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "world/stacking/ModelStackableUpgradeable.h"
#include "world/triggers/TriggerInvoker.h"

namespace Modules::Customers::Drive {

using Core::DependencyManagement::BrioLocator;
using World::Triggers::SignalTrigger;
using World::Triggers::TriggerState;

Core::DependencyManagement::SingleContainer<ModelCashboxDrive>& ModelCashboxDrive::Container() {
  return BrioLocator::Single<ModelCashboxDrive>();
}

// Virtual, so OnCreate and OnDestroy reach the courier's version, which replaces this one: a
// courier window is not attached to this container.
void ModelCashboxDrive::Register(bool on) {
  if (on) {
    Container().Attach(this);
  } else {
    Container().Detach(this);
  }
}

void ModelCashboxDrive::OnCreate() {
  ProgressionBuilding::OnCreate();
  if (auto* pile = batch.TryGet()) pile->Capacity.SetValue(capacity);
  Register(true);
  ChannelTrigger.AddListener(Core::MVVM::MakeListener<&ModelCashboxDrive::OnTrigger>(this));
}

void ModelCashboxDrive::OnDestroy() {
  Register(false);
  ChannelTrigger.RemoveListener(Core::MVVM::MakeListener<&ModelCashboxDrive::OnTrigger>(this));
  ProgressionBuilding::OnDestroy();
}

int ModelCashboxDrive::CashierLevel() const {
  const auto* n = nodeCashier.TryGet();
  return n != nullptr ? n->Progress.Value() : -1;
}

float ModelCashboxDrive::Cooldown() const {
  return nodeCashierUpgrade.node ? nodeCashierUpgrade.Level().cooldown : ::Customers::Common::CashboxLevel{}.cooldown;
}

void ModelCashboxDrive::Enqueue(ModelCustomerDrive& vehicle) {
  PendingCustomer = &vehicle;
  TriggerActive.SetValue(true);
}

// A vehicle that is not the pending one gets false and changes nothing, so its call cannot wipe
// the progress of the one being served.
bool ModelCashboxDrive::Dequeue(ModelCustomerDrive& vehicle) {
  if (PendingCustomer.TryGet() != &vehicle) return false;
  PendingCustomer = nullptr;
  serviceTime = 0.f;
  TriggerActive.SetValue(false);
  IsWorking.SetValue(false);
  SellCooldown.SetValue(0.f);
  return true;
}

// Time counts only in frames with a cashier and enough goods; otherwise serviceTime stands still
// and later resumes from there. With a cooldown of 2 and 0.5 s served the ratio is 0.25. The last
// step may pass 1, as the ratio is not clamped.
bool ModelCashboxDrive::CanSell(int orderAmount) {
  const auto* pile = batch.TryGet();
  if (!HasCashier() || pile == nullptr || pile->Amount.Value() < orderAmount) return false;
  IsWorking.SetValue(true);
  serviceTime += engine::Time::DeltaTime();
  const float cooldown = Cooldown();
  const float ratio = cooldown > 0.f ? serviceTime / cooldown : 1.f;
  SellCooldown.SetValue(ratio);
  return ratio >= 1.f;
}

void ModelCashboxDrive::Pay(const engine::Transform& source, int amount) {
  if (auto* pile = batchLootable.TryGet()) pile->Append(source, amount);
}

int ModelCashboxDrive::ItemPrice(const World::Stacking::ModelStackable& item) const {
  const auto* baked = dynamic_cast<const World::Stacking::ModelStackableUpgradeable*>(&item);
  return baked != nullptr ? baked->Cost() : 0;
}

// One child object is made on first use and moved on later calls, so the returned transform keeps
// its place only until the next call.
engine::Transform& ModelCashboxDrive::DropPoint(const engine::Vector3& at) {
  if (!_dropPoint) _dropPoint = engine::World::Get().CreateObject(Owner().Name() + " drop point", &Owner());
  engine::Transform& t = _dropPoint->Tf();
  t.SetPosition(at);
  return t;
}

void ModelCashboxDrive::OnTrigger(const SignalTrigger& signal) {
  if (signal.State == TriggerState::Stay) return;
  const bool on = signal.State == TriggerState::Enter;
  // Set before the animation name is checked, so a visit counts as a cashier even when no
  // animation flag is named.
  _isVisit = on;
  if (activatorAnimation.empty()) return;
  if (auto* invoker = signal.Invoker.TryGet())
    if (auto* vm = invoker->VM().TryGet())
      if (auto* flag = vm->GetData<bool>(activatorAnimation)) flag->SetValue(on);
}

}  // namespace Modules::Customers::Drive

namespace Runtime::Modules::Customers::Courier {

// For levels 2, 0 and -1 with minLevel 1 and additions 5, 3 and 4 the sum is 5. The separate test
// against 0 keeps a locked node out even if minLevel is negative.
int MultiNodeTable::Value() const {
  int sum = 0;
  for (const MultiNodeTableEntry& e : entries) {
    const auto* n = e.node.TryGet();
    if (n == nullptr) continue;
    const int level = n->Progress.Value();
    if (level >= 0 && level >= e.minLevel) sum += e.addition;
  }
  return sum;
}

Core::DependencyManagement::SingleContainer<ModelCashboxCourier>& ModelCashboxCourier::Container() {
  return Core::DependencyManagement::BrioLocator::Single<ModelCashboxCourier>();
}

void ModelCashboxCourier::Register(bool on) {
  if (on) {
    Container().Attach(this);
  } else {
    Container().Detach(this);
  }
}

int ModelCashboxCourier::ItemPrice(const World::Stacking::ModelStackable& /*item*/) const { return itemCost.Value(); }

}  // namespace Runtime::Modules::Customers::Courier
