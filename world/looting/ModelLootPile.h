#pragma once
// ModelLootPile: a one-time bonus pile tied to its node. When created, a node
// above level 0 means the bonus was taken before: the pile's object is
// destroyed at once and never ticks. Otherwise `count` is put on `batch`.
// Once the batch shows no coin (a looter emptied it, or there was none to
// show), the node is upgraded once, Done is set and the object goes 1 s of
// game time later. A missing node or batch is logged and the pile does nothing.

#include "core/progression/ProgressionBuilding.h"
#include "engine/Ref.h"
#include "world/looting/ModelLootableBatch.h"

namespace World::Looting {

class ModelLootPile : public Core::Progression::ProgressionBuilding {
  BRIO_COMPONENT(ModelLootPile, Core::Progression::ProgressionBuilding)

 public:
  static constexpr double kDestroyDelay = 1.0;

  int count = 0;
  engine::Ref<ModelLootableBatch> batch;
  BRIO_FIELDS(count, batch)

  bool Done() const { return done_; }

 protected:
  void OnCreate() override;
  void OnUpdate() override;

 private:
  bool done_ = false;
  bool broken_ = false;
};

}  // namespace World::Looting
