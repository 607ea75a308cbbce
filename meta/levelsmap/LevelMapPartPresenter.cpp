/*
 * Waits for a closed spot's node to progress, then makes that venue the current one and hands the
 * spot to the map. Assign subscribes; the handler, a new Assign or OnDestroy ends it through
 * Unsubscribe, which works from the remembered node and so may be called repeatedly.
 */
#include "meta/levelsmap/LevelMapPartPresenter.h"

#include "core/mvvm/Listener.h"
#include "engine/Console.h"
#include "meta/levelsmap/CollectTimes.h"
#include "meta/levelsmap/LevelsMapModel.h"

namespace Modules::LevelsMap {

void LevelMapPartPresenter::Assign(LevelMapPartModel& part) {
  Unsubscribe();
  _levelMapPart = &part;
  if (part.IsUnlocked()) return;
  if (auto* node = part.Node()) {
    _subscribed = node;
    node->OnProgress.AddListener(::Core::MVVM::MakeListener<&LevelMapPartPresenter::OnLevelMapPartNodeUpgraded>(this));
  }
}

void LevelMapPartPresenter::Unsubscribe() {
  if (auto* node = _subscribed.TryGet())
    node->OnProgress.RemoveListener(
        ::Core::MVVM::MakeListener<&LevelMapPartPresenter::OnLevelMapPartNodeUpgraded>(this));
  _subscribed = nullptr;
}

void LevelMapPartPresenter::OnDestroy() {
  Unsubscribe();
  Component::OnDestroy();
}

void LevelMapPartPresenter::OnLevelMapPartNodeUpgraded() {
  auto* part = _levelMapPart.TryGet();
  if (part == nullptr || part->CafeData() == nullptr) return;
  Unsubscribe();
  // Read before Current is overwritten, since the stamp belongs to the venue being left: buying
  // venue 1 while in venue 0 stamps "CollectTime0".
  const int previous = LevelsMapModel::CurrentIndex();
  LevelsMapModel::SetCurrentIndex(part->CafeData()->LevelIndex());
  RegisterCollectTime(previous);
  auto* map = LevelsMapModel::Container().Resolve(true);
  if (map == nullptr) {
    engine::Console::LogError("LevelMapPartPresenter: no levels map to show the new venue on");
    return;
  }
  map->Show(*part);
}

}  // namespace Modules::LevelsMap
