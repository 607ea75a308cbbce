#pragma once
// ModelLockedTrigger: a zone tied to a progression node. A TriggerArea below
// it, bound to "ChannelTrigger", feeds it: Enter shows the bubble, Exit hides
// it, Stay changes nothing. `Unlocked` is emitted whenever the node's level
// becomes its initialStep, and once at creation when it already stands there
// (so a level that loads with an unlocked zone announces it again). Both
// listeners are removed when it is destroyed.

#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionBuilding.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Ref.h"
#include "world/triggers/SignalTrigger.h"

namespace World::Triggers {

class ModelLockedTrigger : public Core::Progression::ProgressionBuilding {
  BRIO_COMPONENT(ModelLockedTrigger, Core::Progression::ProgressionBuilding)

 public:
  Core::MVVM::ObservableData<bool> BubbleVisible{false};
  Core::MVVM::ObservableCommand<> Unlocked;
  Core::MVVM::ObservableCommand<SignalTrigger> ChannelTrigger;

  ModelLockedTrigger() { BRIO_EXPOSE(BubbleVisible, Unlocked, ChannelTrigger); }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnLevel(const int& level);
  void OnSignal(const SignalTrigger& signal);

  engine::Ref<Core::Progression::ProgressionNode> listenedNode_;
};

}  // namespace World::Triggers
