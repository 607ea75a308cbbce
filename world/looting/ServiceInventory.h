#pragma once
// ServiceInventory: the player's money. It owns the account "__inventory_"
// (made on first use), advances a counter node per kind by every amount
// received, and reports every change as an EventLootTransaction.
//
//   Receive(kind, amount, reason, reference)   adds the amount as passed (callers
//        apply multipliers and rounding), advances the first counter of the kind
//        (a locked node ignores it), then reports {Get, ..., balance after}.
//        An amount of 0 still advances the counter by 0 and is reported.
//   CanPay / TryPay(cost)   the account's rules (each kind's amounts summed);
//        a successful payment reports one Spend per entry, in order, each with
//        the kind's balance after the whole payment. An empty price is payable
//        and reports nothing.
//
// Without an analytics service the money still moves and the result stands:
// the record is dropped with a warning. Attaches to Container() on creation and
// detaches when destroyed; a newer instance stays registered when an older one
// goes. Main thread only.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/SingleContainer.h"
#include "world/looting/EventLootTransaction.h"
#include "world/looting/LootAccount.h"
#include "world/looting/LootCounter.h"
#include "world/looting/LootEntry.h"

namespace World::Looting {

class ServiceInventory : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ServiceInventory, Core::MVVM::BrioBehaviour)

 public:
  static constexpr const char* Key = "__inventory_";

  std::vector<LootCounter> counters;
  BRIO_FIELDS(counters)

  static Core::DependencyManagement::SingleContainer<ServiceInventory>& Container();
  // None while no analytics service is registered.
  static Core::Analytics::ServiceBrioAnalytics* Analytics();

  LootAccount& Account();

  void Receive(const LootableDefinition* definition, int amount, LootTransactionReason reasonType,
               std::optional<std::string> reasonReference = std::nullopt);
  void Receive(const engine::Ref<LootableDefinition>& definition, int amount, LootTransactionReason reasonType,
               std::optional<std::string> reasonReference = std::nullopt);
  bool CanPay(std::span<const LootEntry> cost) { return Account().CanPay(cost); }
  bool TryPay(std::span<const LootEntry> cost);
  int GetAmount(const LootableDefinition* type) { return Account().GetBalance(type).Value(); }
  Core::MVVM::ObservableData<int>& GetBalance(const LootableDefinition* definition) {
    return Account().GetBalance(definition);
  }
  Core::MVVM::ObservableData<int>& GetBalance(const engine::Ref<LootableDefinition>& definition) {
    return Account().GetBalance(definition);
  }
  // Debug: every balance loaded so far becomes 0.
  void Clear() { Account().Clear(); }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void Report(const EventLootTransaction& record);

  std::unique_ptr<LootAccount> _account;
};

}  // namespace World::Looting
