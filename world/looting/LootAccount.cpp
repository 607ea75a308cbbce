/*
 * Holds the balances as observable cells made on first use, with GetBalance as the one way in.
 * Receive and Pay read a cell, do the sum in 64 bits and write back a saturated int, which
 * notifies the cell's listeners. TryPay leans on CanPay to reject a short balance or a missing
 * kind before the first Pay changes anything.
 */
#include "world/looting/LootAccount.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "core/mvvm/ObservableUtils.h"

namespace World::Looting {
namespace {

// Clamps to the int range: 2147483647 plus 5 stays 2147483647.
int Saturate(std::int64_t v) {
  return static_cast<int>(
      std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

Core::MVVM::ObservableData<int>& LootAccount::GetBalance(const LootableDefinition* definition) {
  if (definition == nullptr) throw std::invalid_argument("Value cannot be null. (Parameter 'definition')");
  // Kinds are matched by address, not by guid.
  for (Cell& c : Cache)
    if (c.kind == definition) return *c.balance;
  // Held by pointer, so references handed out earlier stay valid when Cache grows and moves its
  // elements.
  auto cell = std::make_unique<Core::MVVM::ObservableData<int>>(0);
  // Connected before it is cached, so a lookup cannot find a cell that has not loaded its stored
  // value.
  Core::MVVM::ObservableUtils::ConnectPref(*cell, KeyOf(*definition), 0);
  Cache.push_back({definition, std::move(cell)});
  return *Cache.back().balance;
}

void LootAccount::Receive(std::span<const LootEntry> entries) {
  for (const LootEntry& e : entries) Receive(e);
}

void LootAccount::Receive(const LootableDefinition* type, int amount) {
  auto& balance = GetBalance(type);
  // Widened before adding, since a signed int overflow would be undefined.
  balance.SetValue(Saturate(static_cast<std::int64_t>(balance.Value()) + amount));
}

bool LootAccount::CanPay(const LootableDefinition* type, int amount) { return GetBalance(type).Value() >= amount; }

bool LootAccount::CanPay(std::span<const LootEntry> entries) {
  // Summed per kind: checked entry by entry, two entries of one kind could each
  // pass against the whole balance and together overdraw it.
  std::vector<std::pair<const LootableDefinition*, std::int64_t>> due;
  // With a balance of 100, two entries of 60 for one kind sum to 120 and are refused.
  for (const LootEntry& e : entries) {
    const LootableDefinition* kind = e.type.TryGet();
    if (kind == nullptr) throw std::invalid_argument("Value cannot be null. (Parameter 'type')");
    auto it = std::find_if(due.begin(), due.end(), [kind](const auto& d) { return d.first == kind; });
    if (it == due.end()) due.emplace_back(kind, e.amount);
    else it->second += e.amount;
  }
  for (const auto& [kind, amount] : due)
    if (GetBalance(kind).Value() < amount) return false;
  return true;
}

bool LootAccount::TryPay(std::span<const LootEntry> entries) {
  if (!CanPay(entries)) return false;
  for (const LootEntry& e : entries) Pay(e);
  return true;
}

void LootAccount::Pay(const LootableDefinition* type, int amount) {
  auto& balance = GetBalance(type);
  balance.SetValue(Saturate(static_cast<std::int64_t>(balance.Value()) - amount));
}

void LootAccount::Clear() {
  // A balance listener may load another kind and grow the cache meanwhile.
  const std::size_t loaded = Cache.size();
  // Indexed because growth during SetValue would invalidate iterators; cells added meanwhile lie
  // past the saved size and are left alone.
  for (std::size_t i = 0; i < loaded; ++i) Cache[i].balance->SetValue(0);
}

std::vector<const LootableDefinition*> LootAccount::CachedKinds() const {
  std::vector<const LootableDefinition*> kinds;
  kinds.reserve(Cache.size());
  for (const Cell& c : Cache) kinds.push_back(c.kind);
  return kinds;
}

}  // namespace World::Looting
