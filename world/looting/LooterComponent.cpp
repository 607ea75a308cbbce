#include "world/looting/LooterComponent.h"

#include "core/utils/Helper.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ModelLootableBatch.h"

namespace World::Looting {

Core::DependencyManagement::EntitySet<ModelLootable>& LooterComponent::Lootables() { return ModelLootable::Set(); }

Core::DependencyManagement::EntitySet<ModelLootableBatch>& LooterComponent::Batches() {
  return ModelLootableBatch::Set();
}

void LooterComponent::Loot(const engine::Ref<LootableDefinition>& definition, int amount) {
  if (auto* command = Command()) command->Emit(SignalLoot(definition, amount));
}

void LooterComponent::Tick() {
  auto& tf = Tf();
  const engine::Ref<engine::Transform> self(&tf);
  // The set's own cursor survives the removal of the item being visited.
  for (ModelLootable* item : Lootables()) {
    if (!item->Tick(tf, lootDistance)) continue;
    Loot(item->Definition, 1);
    item->Remove(self, vibrateOnLoot);
  }
  // A collection runs the loot's listeners, which may move the looter.
  engine::Vector3 at = tf.Position();
  for (ModelLootableBatch* pile : Batches())
    if (pile->TickAt(*this, at)) at = tf.Position();
}

}  // namespace World::Looting
