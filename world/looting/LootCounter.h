#pragma once
// LootCounter: the node whose level grows by every amount of one kind received
// through ServiceInventory::Receive.

#include "core/progression/ProgressionNode.h"
#include "engine/Ref.h"
#include "world/looting/LootableDefinition.h"

namespace World::Looting {

struct LootCounter {
  engine::Ref<LootableDefinition> definition;
  engine::Ref<Core::Progression::ProgressionNode> counter;

  friend bool operator==(const LootCounter&, const LootCounter&) = default;
};

}  // namespace World::Looting
