/*
 * Puts a label on the venues of the levels map and keeps it over its spot on screen. When the map
 * becomes visible, labels are copied from a template and each is handed its venue through
 * CurrentData; the label's presenter hears that change, asks the map for the venue's status and
 * picks the matching view. A click passes the same venue pointer on to the venue window. The
 * copies stay in one list, which the per-frame positioning walks and which is emptied when the
 * map's presenter reports its labels cleared.
 */
#include "meta/levelsmap/window/CafeLabels.h"

#include <stdexcept>

#include "core/mvvm/Listener.h"
#include "core/services/startup/ScreenFadeModel.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "meta/levelsmap/window/CafeWindow.h"

namespace Modules::LevelsMap::UI {

using ::Core::MVVM::MakeListener;

namespace {
// A venue without a prestige node counts as prestige 0, which fills no star and prints "0".
int PrestigeOf(const CafeData& cafe) {
  return cafe.PrestigeNode() != nullptr ? cafe.PrestigeNode()->Progress.Value() : 0;
}
}  // namespace

void UiCafeDataModel::OnEnable() {
  AViewModel::OnEnable();
  Clicked.AddListener(MakeListener<&UiCafeDataModel::OnClicked>(this));
}

void UiCafeDataModel::OnDisable() {
  Clicked.RemoveListener(MakeListener<&UiCafeDataModel::OnClicked>(this));
  AViewModel::OnDisable();
}

void UiCafeDataModel::OnClicked() {
  // Any fade value above 0 swallows the click; with no fade model registered the click goes
  // through.
  if (auto* fade = ::Core::Services::ScreenFadeModel::Container().Resolve(true); fade != nullptr && fade->Fade.Value() > 0.f)
    return;
  auto* window = UiCafeWindowModel::Container().Resolve(true);
  if (window == nullptr) return;
  // The venue goes in before Visible, because the window's presenter reads CurrentData while
  // handling Visible to build the income card. The other way round it would build the card for the
  // venue opened before.
  window->CurrentData.SetValue(CurrentData.Value());
  window->Visible.SetValue(true);
}

// Sets all four objects on each call, so a label that changes status leaves nothing of its former
// look switched on.
void UiCafeDataView::Views(bool locked, bool prestige, bool unlocked, bool selected) {
  if (auto* o = _lockedView.TryGet()) o->SetActive(locked);
  if (auto* o = _prestigeView.TryGet()) o->SetActive(prestige);
  if (auto* o = _unlockedView.TryGet()) o->SetActive(unlocked);
  if (auto* o = _unlockedSelectedView.TryGet()) o->SetActive(selected);
}

void UiCafeDataView::SetLockedView(int requiredLevel) {
  Views(true, false, false, false);
  if (auto* t = _requiredLevelOutput.TryGet()) t->SetText(_requiredLevelPrefix + std::to_string(requiredLevel));
}

void UiCafeDataView::SetUnlockedView(int prestigeLevel, const std::string& title) {
  Views(false, true, true, false);
  if (auto* t = _unlockedCafeTitleOutput.TryGet()) t->SetText(title);
  UpdatePrestigeView(prestigeLevel);
}

void UiCafeDataView::SetUnlockedSelectedView(int prestigeLevel) {
  Views(false, true, false, true);
  UpdatePrestigeView(prestigeLevel);
}

void UiCafeDataView::UpdatePrestigeView(int prestigeLevel) {
  // Star i is filled while i < prestigeLevel: at level 2 stars 0 and 1 are filled and the rest
  // empty. A level above the number of stars fills them all, and only the text below shows the
  // full value.
  for (std::size_t i = 0; i < _stars.size(); ++i)
    if (auto* star = _stars[i].TryGet()) star->SetSprite(static_cast<int>(i) < prestigeLevel ? _defaultStar : _emptyStar);
  if (auto* t = _prestigeLevelOutput.TryGet()) t->SetText(std::to_string(prestigeLevel));
}

void UiCafeDataPresenter::OnEnable() {
  Component::OnEnable();
  if (auto* m = _cafeDataModel.TryGet()) m->CurrentData.AddListener(MakeListener<&UiCafeDataPresenter::OnData>(this));
}

void UiCafeDataPresenter::OnDisable() {
  if (auto* m = _cafeDataModel.TryGet()) m->CurrentData.RemoveListener(MakeListener<&UiCafeDataPresenter::OnData>(this));
  Component::OnDisable();
}

void UiCafeDataPresenter::OnData(CafeData* const& data) {
  auto* view = _cafeDataView.TryGet();
  auto* map = LevelsMapModel::Container().Resolve(true);
  // CurrentData starts as null, and then, or without a view or map, the label keeps its present
  // look.
  if (data == nullptr || view == nullptr || map == nullptr) return;
  switch (map->GetCafeStatus(data)) {
    case CafeStatus::Locked: view->SetLockedView(data->RequiredLevel()); return;
    case CafeStatus::Unlocked: view->SetUnlockedView(PrestigeOf(*data), data->Name()); return;
    case CafeStatus::UnlockedAndSelected: view->SetUnlockedSelectedView(PrestigeOf(*data)); return;
  }
  throw std::out_of_range("UiCafeDataPresenter: unknown venue status");
}

void UiShowCafeData::OnCreate() {
  Component::OnCreate();
  Container().Attach(this);
  // Both subscriptions last from creation to destruction, not just while enabled. A reference that
  // is null at this point is skipped and not tried again.
  if (auto* map = _levelsMapModel.TryGet()) map->Visible.AddListener(MakeListener<&UiShowCafeData::OnVisible>(this));
  if (auto* p = _levelsMapPresenter.TryGet()) p->LabelsCleared.AddListener(MakeListener<&UiShowCafeData::Clear>(this));
}

void UiShowCafeData::OnDestroy() {
  if (auto* map = _levelsMapModel.TryGet()) map->Visible.RemoveListener(MakeListener<&UiShowCafeData::OnVisible>(this));
  if (auto* p = _levelsMapPresenter.TryGet()) p->LabelsCleared.RemoveListener(MakeListener<&UiShowCafeData::Clear>(this));
  Container().Detach(this);
  Component::OnDestroy();
}

void UiShowCafeData::OnVisible(const bool& visible) {
  auto* map = _levelsMapModel.TryGet();
  if (visible && map != nullptr && !map->AnimationState.Value()) Spawn();
}

// Appends to the label list without emptying it, so the labels of an earlier showing must have
// been cleared first.
void UiShowCafeData::Spawn() {
  auto* map = _levelsMapModel.TryGet();
  auto* tmpl = _template.TryGet();
  auto* root = _root.TryGet();
  if (map == nullptr || tmpl == nullptr || root == nullptr) return;
  for (auto* floor : map->FloorModels()) {
    // One unlocked part is enough to label the whole floor, its locked venues included; a floor
    // with none gets no labels.
    if (!floor->IsAnyPartUnlocked()) continue;
    for (auto* part : floor->PartModels()) {
      auto* copy = engine::Instantiate(&tmpl->Owner(), &root->Owner());
      // Each copy moves to the front of the children, so parts A, B, C end up in the order C, B,
      // A.
      copy->SetAsFirstSibling();
      auto* label = copy->GetComponent<UiCafeDataModel>();
      if (label == nullptr) continue;
      label->Target = part->CafeDataPoint();
      label->CurrentData.SetValue(part->CafeData());
      _uiCafeDataModels.emplace_back(label);
    }
  }
  // Places the new labels at once instead of leaving them at the template's position until the
  // next late update.
  UpdatePositions();
}

void UiShowCafeData::UpdatePositions() {
  const auto* camera = _camera.TryGet();
  if (camera == nullptr) return;
  for (auto& l : _uiCafeDataModels) {
    auto* label = l.TryGet();
    auto* target = label != nullptr ? label->Target.TryGet() : nullptr;
    if (target != nullptr) label->Owner().Tf().SetPosition(camera->WorldToScreenPoint(target->Position()));
  }
}

void UiShowCafeData::Clear() {
  // Destroys the owning object, not just the label component; a label that is already gone is
  // skipped.
  for (auto& l : _uiCafeDataModels)
    if (auto* label = l.TryGet()) engine::Destroy(&label->Owner());
  _uiCafeDataModels.clear();
}

}  // namespace Modules::LevelsMap::UI
