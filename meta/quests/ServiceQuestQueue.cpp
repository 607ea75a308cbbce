/*
 * Runs the quests one after another, using the step node's level as the index into a list built at
 * creation. A delayed start calls InitQuest, which enters a quest; the per-frame Tick then polls
 * it and CompleteQuest raises the level and moves on. Between quests current_ is empty, which
 * turns Tick and CompleteQuest into no-ops. Conditional objects follow the same level through the
 * queue's container and remove themselves when it is high enough.
 */
#include "meta/quests/ServiceQuestQueue.h"

#include <algorithm>
#include <limits>

#include "core/analytics/EventQuestCompleted.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/mvvm/Listener.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "meta/quests/QuestArrows.h"

namespace Modules::Quests {

using ::Core::DependencyManagement::BrioLocator;

::Core::DependencyManagement::SingleContainer<ServiceQuestQueue>& ServiceQuestQueue::Container() {
  return BrioLocator::Single<ServiceQuestQueue>();
}

::Core::MVVM::ObservableData<int>* ServiceQuestQueue::QuestProgress() const {
  auto* node = step.TryGet();
  return node != nullptr ? &node->Progress : nullptr;
}

// The stored level is an index into this order, so reordering, adding or removing quest objects
// changes which quest a saved position means.
void ServiceQuestQueue::CollectQuests() {
  quests_.clear();
  std::vector<AQuest*> found = Owner().GetComponentsInChildren<AQuest>(false);
  std::stable_sort(found.begin(), found.end(),
                   [](const AQuest* a, const AQuest* b) { return a->Owner().SiblingIndex() < b->Owner().SiblingIndex(); });
  for (AQuest* q : found) quests_.emplace_back(q);
}

void ServiceQuestQueue::OnCreate() {
  BrioBehaviour::OnCreate();
  Container().Attach(this);
  CollectQuests();
}

void ServiceQuestQueue::OnStart() {
  BrioBehaviour::OnStart();
  // Unscaled time lets the tutorial begin even when game time is stopped.
  engine::Spawn(StartAfter(engine::Ref<ServiceQuestQueue>(this), kStartDelay, engine::TimeKind::Unscaled,
                           engine::World::Get().OwnerToken(this)));
}

void ServiceQuestQueue::OnDestroy() {
  Container().Detach(this);
  BrioBehaviour::OnDestroy();
}

engine::Task<> ServiceQuestQueue::StartAfter(engine::Ref<ServiceQuestQueue> self, double seconds,
                                             engine::TimeKind clock, engine::CancelToken token) {
  co_await engine::Delay(seconds, clock, token);
  if (auto* q = self.TryGet()) q->InitQuest();
}

void ServiceQuestQueue::InitQuest() {
  auto* node = step.TryGet();
  if (node == nullptr) {
    engine::Console::LogError("ServiceQuestQueue has no step node: no quest starts", this);
    return;
  }
  const int index = node->Progress.Value();
  if (index < 0) {
    // A locked node would index before the first quest.
    engine::Console::LogError("ServiceQuestQueue step node " + node->guid + " is locked: no quest starts", this);
    return;
  }
  // The negative case must have returned before this cast, or -1 would become a huge index and
  // pass for a finished tutorial. With three quests, level 2 enters the last one and level 3
  // destroys the object.
  if (static_cast<std::size_t>(index) >= quests_.size()) {
    engine::Destroy(&Owner());
    return;
  }
  AQuest* quest = quests_[static_cast<std::size_t>(index)].TryGet();
  if (quest == nullptr) {
    engine::Console::LogError("ServiceQuestQueue quest " + std::to_string(index) + " is gone: no quest starts", this);
    return;
  }
  // Set before the camera signal and Enter, so code they call already finds this quest through
  // Current().
  current_ = engine::Ref<AQuest>(quest);
  if (quest->focusCameraAtStart) quest->FocusCamera.Emit();
  quest->Enter();
}

void ServiceQuestQueue::Tick() {
  AQuest* quest = Current();
  if (quest == nullptr) return;
  // The precondition steers only the hint and the arrows. Done is asked regardless, so a quest can
  // complete while its precondition fails.
  const bool ready = quest->IsPreConditionSatisfied();
  ArrowVisible.SetValue(ready);
  quest->PreConditionHintVisible.SetValue(!ready);
  if (quest->Done()) {
    // The arrows go first because CompleteQuest replaces the current quest, and later frames would
    // handle only the new quest's targets.
    BrioLocator::Resolve<IQuestArrowSystem>()->Remove(quest->arrowTargets);
    CompleteQuest(true);
    return;
  }
  auto* arrows = BrioLocator::Resolve<IQuestArrowSystem>();
  if (ArrowVisible.Value())
    arrows->Add(quest->arrowTargets);
  else
    arrows->Remove(quest->arrowTargets);
}

void ServiceQuestQueue::CompleteQuest(bool autoNext) {
  AQuest* quest = Current();
  if (quest == nullptr) return;
  // Resolved first: a missing service fails the completion before the quest
  // has exited, so the next check tries again instead of exiting it twice.
  auto* analytics =
      quest->analyticsStep >= 0 ? ::Core::Analytics::ServiceBrioAnalytics::Container().Resolve() : nullptr;
  quest->PreConditionHintVisible.SetValue(false);
  quest->Exit();
  if (analytics != nullptr)
    analytics->Send(::Core::Analytics::EventQuestCompleted(sceneNumber, quest->analyticsStep, quest->Owner().Name()));
  // The level must be raised before InitQuest reads it: finishing quest 1 writes 2, and 2 is then
  // entered. At the largest int it stays put, as adding one would overflow.
  if (auto* node = step.TryGet()) {
    const int level = node->Progress.Value();
    if (level < std::numeric_limits<int>::max()) node->Progress.SetValue(level + 1);
  }
  // Cleared before the next start, so during the delay, or if InitQuest finds nothing to enter,
  // the finished quest is not checked or exited again.
  current_ = {};
  if (autoNext)
    InitQuest();
  else
    engine::Spawn(StartAfter(engine::Ref<ServiceQuestQueue>(this), kNextDelay, engine::TimeKind::Scaled,
                             engine::World::Get().OwnerToken(this)));
}

void QuestConditionalObject::OnCreate() {
  BrioBehaviour::OnCreate();
  // Watching the container instead of resolving the queue once also catches a queue that registers
  // after this object.
  ServiceQuestQueue::Container().Observable.AddListener(
      ::Core::MVVM::MakeListener<&QuestConditionalObject::OnQueue>(this));
}

void QuestConditionalObject::OnDestroy() {
  ServiceQuestQueue::Container().Observable.RemoveListener(
      ::Core::MVVM::MakeListener<&QuestConditionalObject::OnQueue>(this));
  Unlisten();
  BrioBehaviour::OnDestroy();
}

void QuestConditionalObject::Unlisten() {
  if (auto* node = listened_.TryGet())
    node->Progress.RemoveListener(::Core::MVVM::MakeListener<&QuestConditionalObject::OnStep>(this));
  listened_ = {};
}

void QuestConditionalObject::OnQueue(ServiceQuestQueue* const& queue) {
  // The queue unregisters when the tutorial ends; its node still counts.
  if (queue == nullptr) return;
  auto* node = queue->step.TryGet();
  // A queue with the node already watched changes nothing, which prevents a second subscription.
  if (node == nullptr || listened_.TryGet() == node) return;
  Unlisten();
  // Stored before subscribing, so Unlisten can find the node even if OnStep runs during the call.
  listened_ = engine::Ref<::Core::Progression::ProgressionNode>(node);
  node->Progress.AddListener(::Core::MVVM::MakeListener<&QuestConditionalObject::OnStep>(this));
}

void QuestConditionalObject::OnStep(const int& level) {
  // Several level changes can arrive before the destruction takes effect; the pending check keeps
  // it to one request. With destroyStep 3, level 2 keeps the object and 3 or 5 removes it.
  if (level >= destroyStep && !Owner().IsPendingDestroy()) engine::Destroy(&Owner());
}

}  // namespace Modules::Quests
