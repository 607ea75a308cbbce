/*
 * Moves currency from the inventory into the zone's own account in growing instalments, and buys
 * the level once that account covers the price. OnSignal opens and closes the offer, Stay filters
 * out frames that must not pay, and Tick makes one transfer and then tests for the purchase.
 * Refresh republishes the label and progress from the account after a transfer, a purchase or a
 * level change. The account outlasts the visit; only the step size starts afresh on entry.
 */
#include "meta/upgrades/ModelUpgradeTriggerPartial.h"

#include <algorithm>
#include <cmath>

#include "core/mvvm/Listener.h"
#include "meta/upgrades/ModelUpgradeTrigger.h"
#include "world/looting/ServiceInventory.h"
#include "world/triggers/TriggerInvoker.h"

namespace Modules::Progression::UpgradeTrigger {

using ::Core::Progression::Prices::NodeLevelInfo;
using ::World::Looting::LootAccount;
using ::World::Looting::LootEntry;
using ::World::Looting::ServiceInventory;
using ::World::Triggers::SignalTrigger;
using ::World::Triggers::TriggerState;

ModelUpgradeTriggerPartial::ModelUpgradeTriggerPartial() {
  BRIO_EXPOSE(UpgradeVisible, CanUpgrade, UpgradeLabel, UpgradeProgress, ChannelTrigger);
  ExposeGetter<::Core::MVVM::ObservableData<int>>("NodeLevel", NodeLevelGetter(node));
}

const NodeLevelInfo* ModelUpgradeTriggerPartial::NextUpgrade() const { return NextLevelInfo(node.TryGet(), upgrades); }

// The account's key includes the node's guid, and it is built once and kept, so node has to be set
// before the first call; a later change of node would not move the zone to another account.
LootAccount& ModelUpgradeTriggerPartial::Account() {
  if (!account_) account_ = std::make_unique<LootAccount>(kAccountPrefix + (node ? node->guid : std::string()));
  return *account_;
}

void ModelUpgradeTriggerPartial::Refresh(const NodeLevelInfo& next) {
  UpgradeLabel.SetValue(next.BuildEstimateLabel(Account()));
  UpgradeProgress.SetValue(next.CalculateProgress(Account()));
}

void ModelUpgradeTriggerPartial::OnLevel(const int& level) {
  CanUpgrade.SetValue(level >= 0 && level < static_cast<int>(upgrades.size()));
  // At the last level there is no price to measure the account against, so only CanUpgrade
  // changes.
  if (const NodeLevelInfo* next = NextUpgrade()) Refresh(*next);
}

void ModelUpgradeTriggerPartial::OnStart() {
  AViewModel::OnStart();
  listened_ = node;
  if (auto* n = listened_.TryGet())
    n->Progress.AddListener(::Core::MVVM::MakeListener<&ModelUpgradeTriggerPartial::OnLevel>(this));
  ChannelTrigger.AddListener(::Core::MVVM::MakeListener<&ModelUpgradeTriggerPartial::OnSignal>(this));
}

void ModelUpgradeTriggerPartial::OnDestroy() {
  if (auto* n = listened_.TryGet())
    n->Progress.RemoveListener(::Core::MVVM::MakeListener<&ModelUpgradeTriggerPartial::OnLevel>(this));
  ChannelTrigger.RemoveListener(::Core::MVVM::MakeListener<&ModelUpgradeTriggerPartial::OnSignal>(this));
  AViewModel::OnDestroy();
}

void ModelUpgradeTriggerPartial::OnSignal(const SignalTrigger& signal) {
  switch (signal.State) {
    case TriggerState::Enter:
      if (CanUpgrade.Value() && NextUpgrade() != nullptr) {
        UpgradeVisible.SetValue(true);
        // Every accepted entry starts slowly again, whatever speed the last visit reached.
        payStep_ = 1.f;
      }
      break;
    case TriggerState::Stay: Stay(signal); break;
    case TriggerState::Exit: UpgradeVisible.SetValue(false); break;
  }
}

void ModelUpgradeTriggerPartial::Stay(const SignalTrigger& signal) {
  auto* invoker = signal.Invoker.TryGet();
  if (invoker == nullptr) return;
  // StayedStill stands first so that the stored position is updated even on frames when the offer
  // is closed.
  if (!StayedStill(*invoker, activatorPos_) || !CanUpgrade.Value() || !UpgradeVisible.Value()) return;
  const NodeLevelInfo* next = NextUpgrade();
  if (next == nullptr) return;
  // Growth is per still frame, not per second: at 0.02 a frame, it takes about 50 still frames for
  // the step to rise from 1 to 2.
  payStep_ += payAcceleration;
  Tick(*invoker, *next);
}

void ModelUpgradeTriggerPartial::Tick(::World::Triggers::TriggerInvoker& invoker, const NodeLevelInfo& next) {
  price_ = next.ComposePrice();
  LootAccount& zone = Account();
  LootAccount& inventory = ServiceInventory::Container().Resolve()->Account();
  for (const LootEntry& entry : price_) {
    const float paid = static_cast<float>(zone.GetBalance(entry.type).Value());
    const float owned = static_cast<float>(inventory.GetBalance(entry.type).Value());
    // The smallest of speed, remaining debt and holdings wins. With a step of 3.4, 10 left to pay
    // and 50 owned, 3 units move; with 2 left, 2 move. A currency already paid in full gives zero
    // or less and is passed over below.
    const float step = std::min({payStep_, static_cast<float>(entry.amount) - paid, owned});
    if (!(step >= 1.f)) continue;
    const LootEntry move(entry.type, static_cast<int>(std::floor(step)));
    // The inventory pays before the zone receives, so a refusal creates no currency, and the loop
    // tries the next entry.
    if (!inventory.TryPay(std::span<const LootEntry>(&move, 1))) continue;
    zone.Receive(move);
    move.Animate(invoker.GetTransform(), engine::Ref<engine::Transform>(&Tf()));
    Refresh(next);
    // One successful transfer ends the loop, so a later currency gets its turn only when the
    // earlier ones are covered or run out.
    break;
  }
  // Tested even when nothing moved, because a surplus from the previous level may already cover
  // this price.
  if (!zone.CanPay(price_)) return;
  // Paying empties only the price out of the account, and it has to precede the raise, since
  // OnLevel measures the next level against what is left.
  zone.TryPay(price_);
  Refresh(next);
  payStep_ = 1.f;
  // Raising re-enters OnLevel, which refreshes against the next level.
  if (auto* n = node.TryGet()) n->Upgrade(false);
}

}  // namespace Modules::Progression::UpgradeTrigger
