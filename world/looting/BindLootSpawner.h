#pragma once
// BindLootSpawner: on each emission of its command, drops `amount` loose items
// of `loot` from its own position, each one unit away in a random horizontal
// direction (none when the random point is straight up or down); they become
// lootable as they land.

#include "core/mvvm/ABindingCommand.h"
#include "engine/Ref.h"
#include "world/looting/LootableDefinition.h"

namespace World::Looting {

class BindLootSpawner : public Core::MVVM::ABindingCommand<> {
  BRIO_COMPONENT(BindLootSpawner, Core::MVVM::ABindingCommand<>)

 public:
  int amount = 0;
  engine::Ref<LootableDefinition> loot;
  BRIO_FIELDS(amount, loot)

  void OnCommand() override;
};

}  // namespace World::Looting
