#pragma once
// LootAccount: one stored int balance per currency kind, under the key
// id + kind guid with no separator ("__inventory_" + guid for the player's
// money, "upgrade_" + node guid + guid for an instalment zone).
//
//   GetBalance(kind)   the kind's cell. The first call for a kind makes it,
//                      loads the stored value (0 when missing) and binds it to
//                      the key, which is written at once and after every change;
//                      later calls return the same cell. A kind of none throws
//                      std::invalid_argument (a price naming one is refused
//                      before anything is paid).
//   Receive / Pay      add / subtract without any check; balances saturate at
//                      the ends of int instead of wrapping.
//   CanPay(entries)    each kind's amounts are summed and compared with its
//                      balance, so a price naming a kind twice cannot overdraw
//                      it. An empty price is payable.
//   TryPay(entries)    all or nothing: when CanPay holds, every entry is paid in
//                      array order and the result is true; else nothing changes.
//   Clear()            every balance loaded so far becomes 0 (and is stored);
//                      kinds never loaded keep their stored values.
// Not copyable: two cells bound to one key would overwrite each other. Main thread only.

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/mvvm/ObservableData.h"
#include "engine/Ref.h"
#include "world/looting/LootEntry.h"
#include "world/looting/LootableDefinition.h"

namespace World::Looting {

class LootAccount {
 public:
  explicit LootAccount(std::string accountId) : id(std::move(accountId)) {}
  LootAccount(const LootAccount&) = delete;
  LootAccount& operator=(const LootAccount&) = delete;

  const std::string id;

  Core::MVVM::ObservableData<int>& GetBalance(const LootableDefinition* definition);
  Core::MVVM::ObservableData<int>& GetBalance(const engine::Ref<LootableDefinition>& definition) {
    return GetBalance(definition.TryGet());
  }
  std::string KeyOf(const LootableDefinition& definition) const { return id + definition.guid; }

  void Receive(std::span<const LootEntry> entries);
  void Receive(const LootEntry& entry) { Receive(entry.type.TryGet(), entry.amount); }
  void Receive(const LootableDefinition* type, int amount);

  bool CanPay(std::span<const LootEntry> entries);
  bool CanPay(const LootEntry& entry) { return CanPay(entry.type.TryGet(), entry.amount); }
  bool CanPay(const LootableDefinition* type, int amount);

  bool TryPay(std::span<const LootEntry> entries);

  void Pay(const LootEntry& entry) { Pay(entry.type.TryGet(), entry.amount); }
  void Pay(const LootableDefinition* type, int amount);

  void Clear();

  // The kinds loaded so far, in the order they were first asked for.
  std::vector<const LootableDefinition*> CachedKinds() const;

 private:
  struct Cell {
    const LootableDefinition* kind;
    std::unique_ptr<Core::MVVM::ObservableData<int>> balance;
  };
  std::vector<Cell> Cache;  // a handful of kinds: a linear search beats hashing
};

}  // namespace World::Looting
