#pragma once
// ServiceQuestQueue: a scene's linear tutorial. Its quests are the AQuest
// components on its object and active descendants, ordered by the sibling
// index of each quest's own object (stable over discovery order). The position
// is the `step` node's level, so it is stored like every node.
//
//   start     1 s of unscaled time after OnStart, InitQuest.
//   InitQuest the quest at the stored position; a position at or past the end
//             destroys the queue's object (the tutorial is over); a locked
//             node (level below 0) is logged and starts nothing.
//   frame     ArrowVisible = the precondition; done quests take their arrows
//             away and complete (the next starts in the same frame); others
//             show or hide their arrows through the registered IQuestArrowSystem.
//   CompleteQuest  exits the quest, reports EventQuestCompleted for an
//             analyticsStep of 0 or more, writes level + 1 straight into the
//             node's level observable (stored; no upgrade record), then
//             InitQuest at once (auto) or after 1 s of game time.
//
// QuestConditionalObject: destroys its own object once the registered queue's
// step is at or above destroyStep (also when a queue registers later).

#include <string>
#include <vector>

#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/SingleContainer.h"
#include "engine/Ref.h"
#include "engine/Task.h"
#include "meta/quests/AQuest.h"

namespace Modules::Quests {

class ServiceQuestQueue : public ::Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ServiceQuestQueue, ::Core::MVVM::BrioBehaviour)

 public:
  static constexpr double kStartDelay = 1.0;
  static constexpr double kNextDelay = 1.0;

  engine::Ref<::Core::Progression::ProgressionNode> step;
  int sceneNumber = 0;
  BRIO_FIELDS(step, sceneNumber)

  ::Core::MVVM::ObservableData<bool> ArrowVisible{false};

  static ::Core::DependencyManagement::SingleContainer<ServiceQuestQueue>& Container();

  const std::vector<engine::Ref<AQuest>>& Quests() const { return quests_; }
  AQuest* Current() const { return current_.TryGet(); }
  // The step node's level observable; none without a node.
  ::Core::MVVM::ObservableData<int>* QuestProgress() const;

  void InitQuest();
  void CompleteQuest(bool autoNext);

  template <class T>
  void PushEvent(const T& payload) {
    if (auto* handler = dynamic_cast<IQuestEventHandler<T>*>(Current())) handler->PushEvent(payload);
  }

  // The frame's work.
  void Tick();

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override { Tick(); }
  void OnDestroy() override;

 private:
  void CollectQuests();
  static engine::Task<> StartAfter(engine::Ref<ServiceQuestQueue> self, double seconds, engine::TimeKind clock,
                                   engine::CancelToken token);

  std::vector<engine::Ref<AQuest>> quests_;
  engine::Ref<AQuest> current_;
};

class QuestConditionalObject : public ::Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(QuestConditionalObject, ::Core::MVVM::BrioBehaviour)

 public:
  int destroyStep = 0;
  BRIO_FIELDS(destroyStep)

  void OnQueue(ServiceQuestQueue* const& queue);
  void OnStep(const int& level);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void Unlisten();
  engine::Ref<::Core::Progression::ProgressionNode> listened_;
};

}  // namespace Modules::Quests
