#pragma once
// The places hired workers unload at:
//  - BatchWorkerTarget: a pile, through its take area. It counts as full once
//    it has no free slot (FreeSlots <= 0): converters and the conveyor push
//    piles past their capacity, and the pile's own exact IsFull would then
//    keep a worker waiting at a pile that refuses it, for ever. The pile's
//    IsFull keeps its exact rule for views.
//  - RecyclerWorkerTarget: a bin (the recycler on the same object); never
//    full, 200 free slots, so its kind always counts as wanted.

#include "core/mvvm/BrioBehaviour.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "world/stacking/ModelShowcase.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/workers/IWorkerTarget.h"
#include "world/workers/WorkerVersions.h"

namespace World::Workers {

// The enabled worker targets, both kinds.
inline Core::DependencyManagement::EntitySet<IWorkerTarget>& WorkerTargets() {
  return Core::DependencyManagement::BrioLocator::Set<IWorkerTarget>();
}

namespace detail {
inline void JoinTargets(IWorkerTarget* target) {
  ++g_targetsVersion;
  WorkerTargets().Add(target);
}
inline void LeaveTargets(IWorkerTarget* target) {
  ++g_targetsVersion;
  WorkerTargets().Remove(target);
}
}  // namespace detail

class BatchWorkerTarget : public Core::MVVM::BrioBehaviour, public IWorkerTarget {
  BRIO_COMPONENT(BatchWorkerTarget, Core::MVVM::BrioBehaviour)

 public:
  static Core::DependencyManagement::EntitySet<IWorkerTarget>& Set() { return WorkerTargets(); }

  // The pile on the same object (cached); none without one.
  // Inline: every choice asks the targets.
  World::Stacking::ModelStackableBatch* Batch() const {
    if (auto* pile = batch_.TryGet()) return pile;
    return FindBatch();
  }

  engine::Vector3 UnstackPoint() const override;
  World::Stacking::StackableDefinition* RequiredStackable() const override;
  bool IsFull() const override { return FreeSlots() <= 0; }
  bool IsEnabled() const override { return IsActiveAndEnabled(); }
  int FreeSlots() const override;

 protected:
  void OnEnable() override { detail::JoinTargets(this); }
  void OnDisable() override { detail::LeaveTargets(this); }
  void OnDestroy() override;

 private:
  World::Stacking::ModelStackableBatch* FindBatch() const;
  // The pile's amount or capacity changed: room gained or lost turns whether its kind is wanted.
  void OnCount(const int&);

  mutable engine::Ref<World::Stacking::ModelStackableBatch> batch_;
  mutable engine::Ref<World::Stacking::ModelStackableBatch> watched_;  // the pile OnCount listens to
  bool hadRoom_ = false;
};

class RecyclerWorkerTarget : public Core::MVVM::BrioBehaviour, public IWorkerTarget {
  BRIO_COMPONENT(RecyclerWorkerTarget, Core::MVVM::BrioBehaviour)

 public:
  static constexpr int kFreeSlots = 200;

  engine::Ref<World::Stacking::StackableDefinition> requiredStackable;
  BRIO_FIELDS(requiredStackable)

  static Core::DependencyManagement::EntitySet<IWorkerTarget>& Set() { return WorkerTargets(); }

  // The recycler's unstack point; the bin's own position without one.
  engine::Vector3 UnstackPoint() const override;
  World::Stacking::StackableDefinition* RequiredStackable() const override { return requiredStackable.TryGet(); }
  bool IsFull() const override { return false; }
  bool IsEnabled() const override { return IsActiveAndEnabled(); }
  int FreeSlots() const override { return kFreeSlots; }

 protected:
  void OnEnable() override { detail::JoinTargets(this); }
  void OnDisable() override { detail::LeaveTargets(this); }
};

}  // namespace World::Workers
