#pragma once
// NodeLevelInfo: the price of one level of a progression node, in currencies.
// Sellers keep one per level; entry n prices the step from level n to n + 1.
//   price           the lines, in display order; none (missing) differs from
//                   empty: a missing price labels as "", an empty one as "FREE".
//   cost            the older form, converted by Validate (an authoring step).
//   allowRewarded   authored; nothing reads it.
//
//   ComposePrice()            one LootEntry per line, in order, amount 0 kept. A
//                             negative amount (a remote value) is charged as 0,
//                             with a warning naming its key: it would credit money.
//   BuildUpgradeLabel()       "<amount><sprite name=label>" per line with an
//                             amount above 0, one per line (SiNumber: 1500 is
//                             "1500", 10000 "10k"); "FREE" when none is.
//   BuildEstimateLabel(acc)   the same with what is still due after the
//                             account's balances; "FREE" when nothing is.
//   CalculateProgress(acc)    the sum of the account's balances in the lines'
//                             currencies over the sum of the amounts (negative
//                             ones as 0); not capped, so a surplus in one
//                             currency counts for the others. 1 when the amounts
//                             add up to 0: nothing is due.
// A line without a currency is refused with std::invalid_argument.

#include <optional>
#include <string>
#include <vector>

#include "core/progression/prices/PriceEntry.h"
#include "world/looting/LootAccount.h"
#include "world/looting/LootEntry.h"

namespace Core::Progression::Prices {

struct NodeLevelInfo {
  std::vector<World::Looting::LootEntry> cost;
  std::optional<std::vector<PriceEntry>> price;
  bool allowRewarded = false;

  std::vector<World::Looting::LootEntry> ComposePrice() const;
  std::string BuildUpgradeLabel() const;
  std::string BuildEstimateLabel(World::Looting::LootAccount& account) const;
  float CalculateProgress(World::Looting::LootAccount& account) const;
  void Validate();
};

}  // namespace Core::Progression::Prices
