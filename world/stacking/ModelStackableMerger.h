#pragma once
// The merger: a building with a few cells of one item each. A carried stack in
// its interactor area (bound to ChannelStack) merges an item it carries with an
// equal one lying in a cell, else drops a mergeable item into a free cell, else
// picks up an item lying in a cell near it; a drop or a pick starts a cooldown
// of `timeout` real-time seconds during which the merger ignores every stack.
// Two items of a formula's source kind make one of its result kind, spawned at
// mergePoint 0.3 s of game time later (MergeFx with it); a result equal to an
// item in a cell merges again at once, so equal results chain.
//
// Decided behaviour:
//  - A result that finds every cell occupied stays at mergePoint, held by the
//    merger (Held()), and goes into the first cell that frees or merges with
//    a matching one; nothing is lost or left loose. A destroyed merger returns
//    what it holds, as a destroyed cell returns its item.
//  - A result whose merger was destroyed during its delay does nothing.

#include <memory>
#include <vector>

#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/progression/ProgressionBuilding.h"
#include "core/tween/EZQueue.h"
#include "engine/Asset.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Task.h"
#include "engine/Transform.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/StackableDefinition.h"

namespace World::Stacking {

class ModelStackableMerger;

struct MergeFormula {
  engine::Ref<StackableDefinition> source;
  engine::Ref<StackableDefinition> result;
};

class MergerConfiguration : public engine::Asset {
  BRIO_ASSET(MergerConfiguration)

 public:
  std::vector<MergeFormula> formulas;

  // The first formula with that source; none when no formula has it.
  const MergeFormula* Find(const StackableDefinition* source) const;
};

class MergerCell : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(MergerCell, Core::MVVM::BrioBehaviour)

 public:
  static constexpr float kFlightArcHeight = 1.f;

  // The item in the cell (occupied from the push, before its flight ends).
  ModelStackable* Content() const { return content_.TryGet(); }
  bool IsFree() const { return Content() == nullptr; }
  // The flight into the cell, while it runs; none before the first push.
  const std::shared_ptr<Core::Tween::EZQueue>& Ez() const { return ez_; }
  // The nearest merger on the cell's object or above it (cached).
  engine::Ref<ModelStackableMerger> Merger();

  // Takes the item at once; it flies 0.3 s from where it is towards the cell's
  // current position.
  void Push(ModelStackable* item);
  // Stops a running flight and empties the cell.
  ModelStackable* Pop();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::Ref<ModelStackable> content_;
  std::shared_ptr<Core::Tween::EZQueue> ez_;
};

class ModelStackableMerger : public Core::Progression::ProgressionBuilding {
  BRIO_COMPONENT(ModelStackableMerger, Core::Progression::ProgressionBuilding)

 public:
  static constexpr double kResultDelay = 0.3;

  engine::Ref<MergerConfiguration> configuration;
  float pickDistance = 1.f;
  float timeout = 2.f;
  engine::Ref<engine::Transform> mergePoint;
  BRIO_FIELDS(configuration, pickDistance, timeout, mergePoint)

  Core::MVVM::ObservableCommand<ModelStack*> ChannelStack;
  Core::MVVM::ObservableCommand<> MergeFx;

  ModelStackableMerger();

  // Real time until which stacks are ignored.
  double CooldownTime() const { return cooldownTime_; }
  // In the order the cells were enabled.
  const std::vector<MergerCell*>& Cells() const { return cells_; }
  // Results waiting for a cell, oldest first.
  std::vector<ModelStackable*> Held() const;
  // Results spawned later (their delay runs).
  int PendingResults() const { return pending_; }

  void OnStack(ModelStack* const& stack);

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void OnUpdate() override;

 private:
  friend class MergerCell;
  struct HeldItem {
    engine::Ref<ModelStackable> item;
    std::uint32_t use = 0;
    bool vibrate = false;
  };

  bool Merge(ModelStack& stack);
  bool Drop(ModelStack& stack);
  bool Pick(ModelStack& stack);
  void StartResult(const MergeFormula& formula, bool vibrate);
  static engine::Task<> RunResult(engine::Ref<ModelStackableMerger> self, engine::Ref<StackableDefinition> kind,
                                  bool vibrate);
  void Finish(StackableDefinition* kind, bool vibrate);
  // Merges the item with an equal one in a cell, or puts it into a free cell;
  // false when it can do neither.
  bool Place(ModelStackable* item, bool vibrate);
  void Settle();
  MergerCell* FirstOccupiedBy(const StackableDefinition* kind) const;
  MergerCell* FirstFree() const;
  engine::Vector3 MergePosition() const;

  double cooldownTime_ = 0.0;
  std::vector<MergerCell*> cells_;
  std::vector<HeldItem> held_;
  std::vector<StackableDefinition*> kinds_;  // scratch of one call
  int pending_ = 0;
  bool broken_ = false;
  bool settling_ = false;
};

}  // namespace World::Stacking
