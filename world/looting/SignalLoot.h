#pragma once
// SignalLoot: what a looter collected (a kind and an amount).

#include "engine/Ref.h"
#include "world/looting/LootableDefinition.h"

namespace World::Looting {

struct SignalLoot {
  engine::Ref<LootableDefinition> Definition;
  int Amount = 0;

  SignalLoot(engine::Ref<LootableDefinition> definition, int amount) : Definition(definition), Amount(amount) {}
};

}  // namespace World::Looting
