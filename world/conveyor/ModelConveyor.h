#pragma once
// The bake conveyor: every spawnCooldown game seconds it turns one raw item of
// `src` into a fresh product at the start of a branch's path (branches taken in
// turn, the stepper advancing before use, so the first candidate is branch 1),
// carries the products along their paths past the branch's bake stations and
// pushes each, every bought station's stage complete, into the branch's result
// pile. It runs only while its building is bought.
//
//  - A branch that is locked, whose result pile has no free slot, or whose raw
//    pile is empty costs no cooldown: the next frame tries the next branch. The
//    free-slot test counts only the pile, not the belt, so a pile may end up
//    past its capacity.
//  - Content errors are logged once and never consume goods: a branch without
//    a path or a result pile of a kind is never a candidate, and one whose
//    product template is not bakeable is refused before a raw item is popped.
//    Without branches nothing happens.
//  - The price label of a branch is refreshed at each of its spawns: the
//    product's price shares of the bought stations, a blank and the venue's
//    money icon (read from the levels map when the scene starts; the error of
//    a missing map is logged and labels go without the icon).
//  - ConveyorSpeed is path fraction per second: the speed level over the
//    path's length, 0 for a path of length 0.
// Nothing of the belt is saved; a destroyed conveyor returns the items on it to
// their pool. `branches` is authored: entries point into it, so it must not
// change once the conveyor is created.

#include <cstdint>
#include <string>
#include <vector>

#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionBuilding.h"
#include "core/progression/ProgressionNode.h"
#include "core/progression/ProgressionTable.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Spline.h"
#include "engine/UI.h"
#include "world/conveyor/StackableUpgrader.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace Modules::LevelsMap {
class LevelsMapModel;
}

namespace World::Conveyor {

struct ConveyorBranch {
  engine::Ref<Core::Progression::ProgressionNode> unlockNode;
  int unlockLevel = 1;
  engine::Ref<engine::Spline> path;
  std::vector<engine::Ref<StackableUpgrader>> upgraders;
  engine::Ref<World::Stacking::ModelStackableBatch> resultBatch;
  engine::Ref<engine::TextLabel> costLabel;
  engine::Ref<Core::Progression::ProgressionNode> bakeCounter;

  // Path fraction per second, set on speed levels.
  float ConveyorSpeed = 0.f;

  bool IsUnlocked() const;
  // 1 + the stations' boosts.
  float BoostSpeed() const;

  void CloneRefs(const engine::CloneMap& map);
  friend bool operator==(const ConveyorBranch&, const ConveyorBranch&) = default;
};

// One product on the belt. Progress runs from 0 at the path's start past 1 at
// its end; `use` is the item's pool use when it was put on, so an item taken
// away and reused elsewhere is never moved by the belt.
struct ConveyorEntry {
  float Progress = 0.f;
  engine::Ref<World::Stacking::ModelStackableUpgradeable> Stackable;
  ConveyorBranch* Branch = nullptr;  // one of its conveyor's branches
  std::uint32_t use = 0;

  ConveyorEntry(World::Stacking::ModelStackableUpgradeable* item, ConveyorBranch* branch);
};

class ModelConveyor : public Core::Progression::ProgressionBuilding {
  BRIO_COMPONENT(ModelConveyor, Core::Progression::ProgressionBuilding)

 public:
  float spawnCooldown = 2.f;
  std::vector<ConveyorBranch> branches;
  engine::Ref<World::Stacking::ModelStackableBatch> src;
  Core::Progression::ProgressionTable<float> speed;
  Core::Progression::ProgressionTable<int> capacity;
  BRIO_FIELDS(spawnCooldown, branches, src, speed, capacity)

  // Products on the belt, in the order they were put on.
  std::vector<ConveyorEntry> Entries;
  // Index of the branch used last.
  int branchStepper = 0;
  std::string moneyIconName;
  // Game time from which the next product may be put on.
  float SpawnReadyTime = 0.f;

  Core::MVVM::ObservableData<bool> IsWorking{false};
  // Once per product that lands in a result pile.
  Core::MVVM::ObservableCommand<> EntryFinished;
  // Emitted by the building's upgrade feedback, for its views.
  Core::MVVM::ObservableCommand<> ConveyorUpgradeFeedback;

  ModelConveyor();

  // The capacity node's upgrade command; none while capacity has no node.
  Core::MVVM::ObservableCommand<>* ConveyorUpgraded();
  // Resolved on each use: throws NotRegisteredError while none is registered.
  static Modules::LevelsMap::LevelsMapModel* LevelsMapModel();

  // The per-frame step, deltaTime being the frame's (scaled) time.
  void Tick(float deltaTime);

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void OnCapacityLevel(const int& level);
  void OnSpeedLevel(const int& level);
  bool Bought() const;
  // Advances entry i; false when it left the belt (and Entries).
  bool Advance(std::size_t i, float deltaTime);
  void Finish(std::size_t i);
  void SpawnStep();
  bool Usable(std::size_t branch) const;
  void RefreshCostLabel(ConveyorBranch& branch, const World::Stacking::ModelStackableUpgradeable& product);

  // One station of a branch as this step sees it.
  struct StepStation {
    StackableUpgrader* station;
    engine::Bounds box;
  };
  // A branch's stations in stepStations_, and its boost, for this step.
  struct StepBranch {
    std::size_t first;
    std::size_t count;
    float boost;
  };
  void BeginStep();

  bool broken_ = false;  // content error logged on creation: the conveyor stays idle
  std::vector<bool> unusable_;        // per branch: logged on creation, never a candidate
  std::vector<bool> wrongTemplate_;   // per branch: refused product template, logged once
  std::vector<World::Stacking::StackableUpgradeType> stages_;  // scratch of one label
  std::string label_;                                          // scratch of one label
  std::vector<StepStation> stepStations_;                      // scratch of one step
  std::vector<StepBranch> stepBranches_;                       // scratch of one step, per branch
  engine::Ref<Core::Progression::ProgressionNode> speedNode_;
  engine::Ref<Core::Progression::ProgressionNode> capacityNode_;
};

}  // namespace World::Conveyor
