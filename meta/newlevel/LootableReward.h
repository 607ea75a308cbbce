#pragma once
// LootableReward: the currency granted for one player level, an authored
// record. `_entries` is the authored list; Entries() reads it in order.

#include <span>
#include <vector>

#include "world/looting/LootEntry.h"

namespace Modules::NewLevelUI {

struct LootableReward {
  std::vector<World::Looting::LootEntry> _entries;

  std::span<const World::Looting::LootEntry> Entries() const { return _entries; }
  bool Empty() const { return _entries.empty(); }

  friend bool operator==(const LootableReward&, const LootableReward&) = default;
};

}  // namespace Modules::NewLevelUI
