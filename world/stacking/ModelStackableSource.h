#pragma once
// ModelStackableSource: a machine that makes one item after another into its
// pile on a cooldown of game time, up to its level's maxAmount (which is also
// the pile's capacity). A delivery truck mutes it while it is away; a muted or
// unbought source neither counts nor refreshes IsWork, and a full pile keeps
// Timer where it stood, so production resumes from there once an item is taken.
// The first time it is seen bought it tops its pile up to initialCount at once
// (piles are not saved, so that happens on every load of a level).

#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionBuilding.h"
#include "core/progression/ProgressionTable.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "world/stacking/ModelStackableBatch.h"

namespace World::Stacking {

struct StackableSourceLevel {
  int maxAmount = 0;
  float cooldown = 0.f;
  friend bool operator==(const StackableSourceLevel&, const StackableSourceLevel&) = default;
};

class ModelStackableSource : public Core::Progression::ProgressionBuilding {
  BRIO_COMPONENT(ModelStackableSource, Core::Progression::ProgressionBuilding)

 public:
  Core::Progression::ProgressionTable<StackableSourceLevel> channel;
  engine::Ref<engine::Transform> spawnPoint;
  engine::Ref<ModelStackableBatch> batch;
  int initialCount = 0;
  BRIO_FIELDS(channel, spawnPoint, batch, initialCount)

  Core::MVVM::ObservableData<bool> IsWork{false};
  // Emitted by the building's upgrade feedback, for its views.
  Core::MVVM::ObservableCommand<> SourceUpgradeFeedback;

  ModelStackableSource();

  bool Muted() const { return muted_; }
  void SetMuted(bool muted) { muted_ = muted; }
  float Timer() const { return timer_; }
  void SetTimer(float seconds) { timer_ = seconds; }
  // The channel node's upgrade command; none while the channel has no node.
  Core::MVVM::ObservableCommand<>* SourceUpgraded();

  // The per-frame step.
  void Tick(float deltaTime);

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void OnUpdate() override;

 private:
  void OnBuildingLevel(const int& level);
  void OnChannelLevel(const int& level);
  bool Bought() const;

  bool muted_ = false;
  float timer_ = 0.f;
  bool broken_ = false;  // content error logged on creation: the source stays idle
  engine::Ref<Core::Progression::ProgressionNode> buildingNode_;
  engine::Ref<Core::Progression::ProgressionNode> channelNode_;
};

}  // namespace World::Stacking
