#pragma once
// LootEntry: an amount of one currency. Prices, rewards and grants are arrays of them.

#include "engine/Ref.h"
#include "engine/Transform.h"
#include "world/looting/LootableDefinition.h"

namespace World::Looting {

struct LootEntry {
  engine::Ref<LootableDefinition> type;
  int amount = 0;

  LootEntry() = default;
  LootEntry(engine::Ref<LootableDefinition> t, int a) : type(t), amount(a) {}

  // The reward's visual: at most 50 items of the kind fly, without haptics.
  void Animate(const engine::Transform& from, const engine::Ref<engine::Transform>& to) const;

  friend bool operator==(const LootEntry&, const LootEntry&) = default;
};

}  // namespace World::Looting
