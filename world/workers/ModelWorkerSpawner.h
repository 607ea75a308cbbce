#pragma once
// ModelWorkerSpawner: a building that hires as many workers as its level says,
// at scene start and whenever AmountUpgradedFeedback is emitted (by the
// upgrade feedback after an upgrade), and ticks them every frame in hiring
// order. Workers are never dismissed: a lower level keeps them.

#include <vector>

#include "core/mvvm/ObservableCommand.h"
#include "core/progression/ProgressionBuilding.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "world/workers/ModelStackWorker.h"

namespace World::Workers {

class ModelWorkerSpawner : public Core::Progression::ProgressionBuilding {
  BRIO_COMPONENT(ModelWorkerSpawner, Core::Progression::ProgressionBuilding)

 public:
  engine::Ref<ModelStackWorker> template_;
  engine::Ref<engine::Transform> chillPoint;
  engine::Ref<engine::Transform> recyclePoint;
  BRIO_FIELDS(template_, chillPoint, recyclePoint)

  Core::MVVM::ObservableCommand<> AmountUpgradedFeedback;

  ModelWorkerSpawner();

  // The hired workers, in hiring order.
  const std::vector<engine::Ref<ModelStackWorker>>& Current() const { return _current; }
  // The building node's upgrade command; none without a node.
  Core::MVVM::ObservableCommand<>* AmountUpgraded() { return NodeUpgraded(); }

  // Hires until the count reaches the building level.
  void Hire();
  // Every worker's step, in hiring order.
  void Tick();

 protected:
  void OnCreate() override;
  void OnStart() override { Hire(); }
  void OnUpdate() override { Tick(); }
  void OnDestroy() override;

 private:
  std::vector<engine::Ref<ModelStackWorker>> _current;
};

}  // namespace World::Workers
