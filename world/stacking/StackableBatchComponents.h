#pragma once
// The small pile components:
//  - ComponentStackableSpawner: follows its table's node level; the pile's
//    Capacity is the level's value and the pile is topped up to that many
//    items ever spawned (a level-up adds only the difference, whatever was
//    taken meanwhile).
//  - ComponentStackableBatchPrewarm: on the scene manager's Prewarm, fills the
//    pile above it to a random count from floor(percent x Capacity) up to
//    Capacity - 1; it listens while enabled.
//  - ComponentStackableBatchAppendOnKey: a debug key that adds one item each
//    time it is released.

#include "core/mvvm/ComponentBehaviour.h"
#include "core/progression/ProgressionTable.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Ref.h"
#include "world/stacking/ModelStackableBatch.h"

namespace World::Stacking {

class ComponentStackableSpawner : public engine::Component {
  BRIO_COMPONENT(ComponentStackableSpawner, engine::Component)

 public:
  Core::Progression::ProgressionTable<int> channelInitialAmount;
  engine::Ref<ModelStackableBatch> batch;
  BRIO_FIELDS(channelInitialAmount, batch)

  int Spawned() const { return spawned_; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnLevel(const int& level);
  int spawned_ = 0;
};

class ComponentStackableBatchPrewarm : public Core::MVVM::ComponentBehaviour<ModelStackableBatch> {
  BRIO_COMPONENT(ComponentStackableBatchPrewarm, Core::MVVM::ComponentBehaviour<ModelStackableBatch>)

 public:
  float percent = 0.5f;
  BRIO_FIELDS(percent)

  void OnPrewarm();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<Core::Services::ServiceSceneManager> manager_;
};

class ComponentStackableBatchAppendOnKey : public Core::MVVM::ComponentBehaviour<ModelStackableBatch> {
  BRIO_COMPONENT(ComponentStackableBatchAppendOnKey, Core::MVVM::ComponentBehaviour<ModelStackableBatch>)

 public:
  engine::Key key{};
  BRIO_FIELDS(key)

 protected:
  void OnUpdate() override;
};

}  // namespace World::Stacking
