#pragma once
// ModelStackWorker: a hired worker that carries goods on its own. It only
// chooses where to walk (its states, WorkerStates.h); every item moves through
// the interactor areas its stack passes. Its spawner calls Init once and
// TickUpdate every frame.
//
// Decided behaviour:
//  - An agent speed of 0 gives Speed 0 (no 0/0).
//  - A worker without a stack or a speed node is a content error, logged once
//    on creation; without a stack it stands still, without a node it keeps
//    its agent's speed.
//  - A worker disabled while it holds a claim releases it.

#include <utility>
#include <vector>

#include "core/fsm/FSM.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionTable.h"
#include "engine/Fields.h"
#include "engine/Navigation.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/StackableDefinition.h"
#include "world/workers/WorkerStates.h"

namespace World::Workers {

class ModelStackWorker : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelStackWorker, Core::MVVM::AViewModel)

 public:
  static constexpr float kTurnVelocity = 0.5f;
  static constexpr float kTurnShare = 0.1f;

  std::vector<engine::Ref<World::Stacking::StackableDefinition>> loadVariants;
  float patienceSeconds = 5.f;
  Core::Progression::ProgressionTable<float> channelSpeed;
  BRIO_FIELDS(loadVariants, patienceSeconds, channelSpeed)

  // Current speed relative to the agent's top speed, for the walk animation.
  Core::MVVM::ObservableData<float> Speed{0.f};

  ModelStackWorker();

  Core::Fsm::FSM<ModelStackWorker, SWorkerAbstract>& Fsm() { return _fsm; }
  engine::Transform* ChillPoint() const { return chillPoint_.TryGet(); }
  engine::Transform* RecyclePoint() const { return recyclePoint_.TryGet(); }

  // The first stack on the worker or below it (cached); none without one.
  // Inline: every step asks.
  World::Stacking::ModelStack* Stack() {
    if (auto* stack = stack_.TryGet()) return stack;
    return FindStack();
  }
  // The agent on the worker, added when missing.
  engine::NavAgent& Agent() {
    if (auto* agent = agent_.TryGet()) return *agent;
    return FindAgent();
  }
  bool IsHolding();
  // The level of channelSpeed's node; none without a node.
  Core::MVVM::ObservableData<int>* SpeedLevel() const;
  bool LoadsKind(const World::Stacking::StackableDefinition* kind) const;

  // Warps to the spawn point, takes its rotation, keeps both points and starts
  // the machine in a new SWorkerStep.
  void Init(const engine::Transform& spawnPoint, engine::Transform* chillPoint, engine::Transform* recyclePoint);
  // The per-frame step, called by the spawner.
  void TickUpdate();

  // Scratch of the states' choices, kept so that choosing allocates nothing.
  struct Scratch {
    std::vector<BatchWorkerSource*> sources;
    detail::WantedKinds fresh;  // the choice's own answers outside a pass
    std::vector<IWorkerTarget*> targets;
  };
  Scratch& Choices() { return scratch_; }

 protected:
  void OnCreate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnSpeedLevel(const int& level);
  World::Stacking::ModelStack* FindStack();
  engine::NavAgent& FindAgent();

  Core::Fsm::FSM<ModelStackWorker, SWorkerAbstract> _fsm;
  engine::Ref<engine::Transform> chillPoint_;
  engine::Ref<engine::Transform> recyclePoint_;
  engine::Ref<World::Stacking::ModelStack> stack_;
  engine::Ref<engine::NavAgent> agent_;
  engine::Ref<Core::Progression::ProgressionNode> speedNode_;
  Scratch scratch_;
};

}  // namespace World::Workers
