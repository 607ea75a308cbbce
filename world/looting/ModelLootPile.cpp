/*
 * Grants a bonus once: creation fills the batch unless the node already has progress, and updates
 * then poll the batch until it is empty and upgrade the node.
 */
#include "world/looting/ModelLootPile.h"

#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace World::Looting {

void ModelLootPile::OnCreate() {
  ProgressionBuilding::OnCreate();
  auto* n = node.TryGet();
  if (n == nullptr || !batch) {
    engine::Console::LogWarning("A bonus pile needs a node and a money pile", this);
    broken_ = true;
    return;
  }
  if (n->Progress.Value() > 0) {
    engine::Destroy(&Owner());
    return;
  }
  batch->Append(Tf(), count);
}

void ModelLootPile::OnUpdate() {
  if (broken_ || done_) return;
  ModelLootableBatch* pile = batch.TryGet();
  // A batch that no longer exists counts as emptied, so the node is still upgraded.
  if (pile != nullptr && pile->Count() > 0) return;
  // Done first: an upgrade whose listeners throw must not grant the bonus twice.
  done_ = true;
  if (auto* n = node.TryGet()) n->Upgrade(false);
  engine::DestroyAfter(&Owner(), kDestroyDelay);
}

}  // namespace World::Looting
