/*
 * Puts the marker and the requirement labels on the canvas by projecting world points through the
 * map camera, then moves them with tween queues. The marker is placed either a frame later by a
 * coroutine or with a fly-in to the last unlocked venue; the labels are copies of a template, one
 * for each locked venue that the map lists for that venue's floor. The running queues and the
 * label copies are kept in members, so a new run clears the previous one before it starts.
 */
#include "meta/levelsmap/UiLevelsMapOperations.h"

#include <algorithm>

#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "meta/levelsmap/LevelsMapModel.h"

namespace Modules::LevelsMap::UI {
namespace {

// Takes Refs instead of raw pointers because the component or the venue may be destroyed during
// the wait; both are resolved only after it.
engine::Task<> MarkerNextFrame(engine::Ref<UiLevelsMapOperations> self, engine::Ref<LevelMapPartModel> part) {
  co_await engine::NextFrame();
  auto* ops = self.TryGet();
  auto* spot = part.TryGet();
  if (ops == nullptr || spot == nullptr) co_return;
  ops->ShowMarker();
  auto* marker = ops->_markerTransform.TryGet();
  // Without a marker point the marker is still shown, but keeps its earlier position.
  if (marker != nullptr && spot->MarkerPoint() != nullptr) marker->Owner().Tf().SetPosition(ops->GetPosition(*spot->MarkerPoint()));
}

}  // namespace

void UiLevelsMapOperations::HideMarker() {
  if (auto* m = _markerTransform.TryGet()) m->Owner().SetActive(false);
}

void UiLevelsMapOperations::ShowMarker() {
  if (auto* m = _markerTransform.TryGet()) m->Owner().SetActive(true);
}

void UiLevelsMapOperations::SetMarker(LevelMapPartModel& part) {
  engine::Spawn(MarkerNextFrame(engine::Ref<UiLevelsMapOperations>(this), engine::Ref<LevelMapPartModel>(&part)));
}

engine::Vector3 UiLevelsMapOperations::GetPosition(const engine::Component& component) const {
  const auto* camera = _camera.TryGet();
  if (camera == nullptr) return {0, 0, 0};
  return camera->WorldToScreenPoint(component.Owner().Tf().Position());
}

void UiLevelsMapOperations::SetMarkerWithAnimation() {
  // Comes before the checks, so with no unlocked venue the marker appears where it last stood.
  ShowMarker();
  auto* map = _levelsMapModel.TryGet();
  auto* part = map != nullptr ? map->LastUnlockedPart.Value() : nullptr;
  auto* marker = _markerTransform.TryGet();
  if (part == nullptr || part->MarkerPoint() == nullptr || marker == nullptr) return;
  const engine::Vector3 target = GetPosition(*part->MarkerPoint());
  // With the default offset (0, 100, 0), a target of (300, 200, 0) gives a start of (300, 300, 0).
  const engine::Vector3 start = target + _markerOffsetOnSpawn;
  // A queue still moving the marker is cleared first, or two tweens would write the same position.
  if (_markerAnimationSequence) _markerAnimationSequence->Clear();
  _markerAnimationSequence = ::Core::Tween::EZ::Spawn();
  engine::Ref<engine::RectTransform> ref(marker);
  _markerAnimationSequence->Tween(_updateMarkerDuration, [ref, start, target](const ::Core::Tween::EZData& d) {
    ref->Owner().Tf().SetPosition(glm::mix(start, target, std::clamp(d.QuadOut(), 0.f, 1.f)));
  });
}

void UiLevelsMapOperations::ShowRequiredLevels() {
  if (!_canSpawnRequiredLevelLabels) return;
  // Queues go before labels: their callbacks use a label without testing it, so they must not
  // outlive it.
  ClearSequences();
  ClearRequiredLevelDisplays();
  auto* map = _levelsMapModel.TryGet();
  auto* last = map != nullptr ? map->LastUnlockedPart.Value() : nullptr;
  auto* tmpl = _requiredLevelTemplate.TryGet();
  auto* canvas = _canvas.TryGet();
  if (last == nullptr || tmpl == nullptr || canvas == nullptr) return;
  int k = 0;
  for (auto* spot : map->GetLockedLevelsOnFloor(last->RootFloor.Value())) {
    ++k;
    auto* copy = engine::Instantiate(&tmpl->Owner(), &canvas->Owner());
    auto* display = copy->GetComponent<UiRequiredLevelDisplay>();
    if (display == nullptr) continue;
    _requiredLevelDisplays.emplace_back(display);
    display->UpdateDisplay(spot->CafeData() != nullptr ? spot->CafeData()->RequiredLevel() : 0);
    const engine::Vector3 target = spot->MarkerPoint() != nullptr ? GetPosition(*spot->MarkerPoint()) : engine::Vector3{};
    const engine::Vector3 start = target + _levelDisplayOffsetOnSpawn;
    // Set now so that the label does not stand at the template's position until the tween's first
    // step.
    copy->Tf().SetPosition(start);
    auto q = ::Core::Tween::EZ::Spawn();
    engine::Ref<engine::Object> label(copy);
    // The duration grows with k: at the default 0.2 the first three labels take 0.2, 0.4 and 0.6,
    // so they set off together and land one after another.
    q->Tween(static_cast<float>(k) * _showRequiredLevelsDelayBetween,
             [label, start, target](const ::Core::Tween::EZData& d) {
               label->Tf().SetPosition(glm::mix(start, target, std::clamp(d.QuadOut(), 0.f, 1.f)));
             });
    _sequences.push_back(std::move(q));
  }
}

void UiLevelsMapOperations::ClearSequences() {
  for (auto& q : _sequences)
    if (q) q->Clear();
  _sequences.clear();
}

// Destroys the whole label object, not just its component. Labels that are already gone resolve to
// null and are skipped.
void UiLevelsMapOperations::ClearRequiredLevelDisplays() {
  for (auto& d : _requiredLevelDisplays)
    if (auto* display = d.TryGet()) engine::Destroy(&display->Owner());
  _requiredLevelDisplays.clear();
}

}  // namespace Modules::LevelsMap::UI
