/*
 * Moves money in and out through one account and tells progress counters and analytics about it.
 * Receive credits the account, advances a counter and then reports, while TryPay debits and then
 * reports each entry. Both change the balance before Report runs, so a record carries the balance
 * after the move.
 */
#include "world/looting/ServiceInventory.h"

#include "core/services/locator/BrioLocator.h"
#include "engine/Console.h"

namespace World::Looting {

Core::DependencyManagement::SingleContainer<ServiceInventory>& ServiceInventory::Container() {
  return Core::DependencyManagement::BrioLocator::Single<ServiceInventory>();
}

Core::Analytics::ServiceBrioAnalytics* ServiceInventory::Analytics() {
  return Core::Analytics::ServiceBrioAnalytics::Container().Resolve(true);
}

LootAccount& ServiceInventory::Account() {
  if (!_account) _account = std::make_unique<LootAccount>(Key);
  return *_account;
}

void ServiceInventory::Receive(const LootableDefinition* definition, int amount, LootTransactionReason reasonType,
                               std::optional<std::string> reasonReference) {
  auto& balance = Account().GetBalance(definition);  // throws for a kind of none, before anything changes
  // The balance reference is taken before this call and read after it, so the report shows the new
  // total: with 20 held and 5 received it carries 25.
  Account().Receive(definition, amount);
  for (const LootCounter& c : counters) {
    if (c.definition.TryGet() != definition) continue;
    if (auto* node = c.counter.TryGet()) node->AddProgress(amount, false);
    // Stops at the first entry of the kind even when its counter reference is empty, so a later
    // duplicate gets no progress.
    break;
  }
  Report(EventLootTransaction(LootTransactionType::Get, engine::Ref<LootableDefinition>(const_cast<LootableDefinition*>(definition)),
                              amount, balance.Value(), reasonType, std::move(reasonReference),
                              EventLootTransaction::kSourceType, EventLootTransaction::kSourceId));
}

void ServiceInventory::Receive(const engine::Ref<LootableDefinition>& definition, int amount,
                               LootTransactionReason reasonType, std::optional<std::string> reasonReference) {
  // An empty reference becomes null here and throws in the other overload before any money moves.
  Receive(definition.TryGet(), amount, reasonType, std::move(reasonReference));
}

bool ServiceInventory::TryPay(std::span<const LootEntry> cost) {
  if (!Account().TryPay(cost)) return false;
  // The whole cost is already gone here. With 20 held and two entries of one kind, 10 and 5, both
  // records carry a balance of 5.
  for (const LootEntry& e : cost)
    Report(EventLootTransaction(LootTransactionType::Spend, e.type, e.amount, Account().GetBalance(e.type).Value(),
                                LootTransactionReason::Other, std::nullopt, EventLootTransaction::kSourceType,
                                EventLootTransaction::kSourceId));
  return true;
}

void ServiceInventory::Report(const EventLootTransaction& record) {
  auto* analytics = Analytics();
  if (analytics == nullptr) {
    // The money has moved already; losing the record must not undo or fail it.
    engine::Console::LogWarning("No analytics service: the loot transaction of " + std::to_string(record.Amount) +
                                    " was not reported",
                                this);
    return;
  }
  analytics->Send(record);
}

void ServiceInventory::OnCreate() { Container().Attach(this); }

void ServiceInventory::OnDestroy() { Container().Detach(this); }

}  // namespace World::Looting
