/*
 * Two progress reports follow one pattern: bind a stored value, compare it with the current
 * progress, resolve the analytics service, store the new value and only then send. LevelTracker
 * does this once, at start. GameEndTracker does it from a listener on a progression node, attached
 * at creation and detached at destruction.
 */
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/mvvm/ObservableUtils.h"
#include "engine/Console.h"
#include "monetisation/analytics/GameEndTracker.h"
#include "monetisation/analytics/LevelTracker.h"
#include "monetisation/analytics/TrackerRecords.h"

namespace Monetisation::Analytics {

namespace {
using Core::Analytics::ServiceBrioAnalytics;
using Core::MVVM::ObservableUtils;
}  // namespace

void LevelTracker::OnStart() {
  ObservableUtils::ConnectPref(Level, kMaxLevelKey, 0);
  // With 3 stored, a curLevel of 5 is stored and sent, while 3 or 2 ends here.
  if (!(Level.Value() < curLevel)) return;
  auto* analytics = ServiceBrioAnalytics::Container().Resolve();
  Level.SetValue(curLevel);
  analytics->Send(EventLevelTracker(curLevel));
}

const Core::MVVM::ObservableData<int>* GameEndTracker::QuestQueueStep() const {
  const auto* node = nodeQuestQueue.TryGet();
  return node != nullptr ? &node->Progress : nullptr;
}

void GameEndTracker::OnCreate() {
  // Done must be bound before the listener is added, because OnStep may run at once and reads it.
  ObservableUtils::ConnectPref(Done, kDoneKey, false);
  auto* node = nodeQuestQueue.TryGet();
  if (node == nullptr) {
    engine::Console::LogError("GameEndTracker has no quest queue node: the game's end is never reported", this);
    return;
  }
  _listened = nodeQuestQueue;
  node->Progress.AddListener(Core::MVVM::MakeListener<&GameEndTracker::OnStep>(this));
}

void GameEndTracker::OnDestroy() {
  // _listened is the node subscribed to in OnCreate, so the listener comes off that node even if
  // nodeQuestQueue has since been set to another.
  if (auto* node = _listened.TryGet()) node->Progress.RemoveListener(Core::MVVM::MakeListener<&GameEndTracker::OnStep>(this));
  _listened = {};
}

void GameEndTracker::OnStep(const int& step) {
  if (step < gameEndStep || Done.Value()) return;
  auto* analytics = ServiceBrioAnalytics::Container().Resolve();
  Done.SetValue(true);
  analytics->Send(EventGameEnd());
}

}  // namespace Monetisation::Analytics
