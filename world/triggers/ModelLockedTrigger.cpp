/*
 * Feeds a view model from two sources: trigger signals drive BubbleVisible and the node's level
 * drives Unlocked. OnCreate runs the base class first and OnDestroy runs it last, so the listeners
 * live inside the base's lifetime. Without a node, only the signal half works.
 */
#include "world/triggers/ModelLockedTrigger.h"

#include "core/mvvm/Listener.h"
#include "engine/Console.h"
#include "engine/Object.h"

namespace World::Triggers {

void ModelLockedTrigger::OnCreate() {
  ProgressionBuilding::OnCreate();
  ChannelTrigger.AddListener(Core::MVVM::MakeListener<&ModelLockedTrigger::OnSignal>(this));
  Core::Progression::ProgressionNode* n = node.TryGet();
  if (n == nullptr) {
    engine::Console::LogWarning("ModelLockedTrigger " + Owner().Path() + " has no node.", this);
    return;
  }
  // Must be set before AddListener: the immediate call enters OnLevel, which reads listenedNode_
  // and emits nothing while it is null.
  listenedNode_ = n;
  // Called at once with the current level.
  n->Progress.AddListener(Core::MVVM::MakeListener<&ModelLockedTrigger::OnLevel>(this));
}

void ModelLockedTrigger::OnDestroy() {
  ChannelTrigger.RemoveListener(Core::MVVM::MakeListener<&ModelLockedTrigger::OnSignal>(this));
  if (auto* n = listenedNode_.TryGet())
    n->Progress.RemoveListener(Core::MVVM::MakeListener<&ModelLockedTrigger::OnLevel>(this));
  listenedNode_.Reset();
  ProgressionBuilding::OnDestroy();
}

void ModelLockedTrigger::OnLevel(const int& level) {
  const auto* n = listenedNode_.TryGet();
  if (n != nullptr && level == n->initialStep) Unlocked.Emit();
}

void ModelLockedTrigger::OnSignal(const SignalTrigger& signal) {
  switch (signal.State) {
    case TriggerState::Enter: BubbleVisible.SetValue(true); break;
    case TriggerState::Exit: BubbleVisible.SetValue(false); break;
    case TriggerState::Stay: break;
  }
}

}  // namespace World::Triggers
