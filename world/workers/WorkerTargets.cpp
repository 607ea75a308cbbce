#include "world/workers/WorkerTargets.h"

#include "engine/Object.h"

namespace World::Workers {

using World::Stacking::ModelStackableBatch;

ModelStackableBatch* BatchWorkerTarget::FindBatch() const {
  batch_ = Owner().GetComponent<ModelStackableBatch>();
  return batch_.TryGet();
}

engine::Vector3 BatchWorkerTarget::UnstackPoint() const {
  ModelStackableBatch* pile = Batch();
  const engine::Transform* push = pile != nullptr ? pile->pushPoint.TryGet() : nullptr;
  return push != nullptr ? push->Position() : GetTransform().Position();
}

World::Stacking::StackableDefinition* BatchWorkerTarget::RequiredStackable() const {
  ModelStackableBatch* pile = Batch();
  return pile != nullptr ? pile->definition.TryGet() : nullptr;
}

// Without a pile there is no room.
int BatchWorkerTarget::FreeSlots() const {
  ModelStackableBatch* pile = Batch();
  return pile != nullptr ? pile->FreeSlots() : 0;
}

engine::Vector3 RecyclerWorkerTarget::UnstackPoint() const {
  const auto* bin = Owner().GetComponent<World::Stacking::ModelStackableRecycler>();
  const engine::Transform* point = bin != nullptr ? bin->unstackPoint.TryGet() : nullptr;
  return point != nullptr ? point->Position() : GetTransform().Position();
}

}  // namespace World::Workers
