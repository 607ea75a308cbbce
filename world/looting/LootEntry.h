#pragma once
// LootEntry: an amount of one currency. Prices, rewards and grants are arrays of them.

#include "engine/Ref.h"
#include "world/looting/LootableDefinition.h"

namespace World::Looting {

struct LootEntry {
  engine::Ref<LootableDefinition> type;
  int amount = 0;

  LootEntry() = default;
  LootEntry(engine::Ref<LootableDefinition> t, int a) : type(t), amount(a) {}

  friend bool operator==(const LootEntry&, const LootEntry&) = default;
};

}  // namespace World::Looting
