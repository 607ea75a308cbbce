#include "world/workers/BatchWorkerSource.h"

#include "engine/Object.h"
#include "world/workers/ModelStackWorker.h"

namespace World::Workers {

World::Stacking::ModelStackableBatch* BatchWorkerSource::FindBatch() {
  batch_ = Owner().GetComponent<World::Stacking::ModelStackableBatch>();
  return batch_.TryGet();
}

engine::Vector3 BatchWorkerSource::CollectPoint() {
  World::Stacking::ModelStackableBatch* pile = Batch();
  const engine::Transform* pop = pile != nullptr ? pile->popPoint.TryGet() : nullptr;
  return pop != nullptr ? pop->Position() : Tf().Position();
}

void BatchWorkerSource::Lock(ModelStackWorker* worker) {
  currentWorker_ = worker != nullptr ? engine::Ref<ModelStackWorker>(worker) : engine::Ref<ModelStackWorker>();
}

}  // namespace World::Workers
