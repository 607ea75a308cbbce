/*
 * Connects model events to the map's drag, to the HUD button's click and to the visibility of that
 * button's object. Listeners are added in one lifecycle callback and removed in its counterpart,
 * with the base call first on the way up and last on the way down. Opening the map ends in the map
 * model's Show, which is reached only after the checks in the click handler.
 */
#include "meta/levelsmap/screen/MapControls.h"

#include "core/mvvm/Listener.h"
#include "core/services/startup/ScreenFadeModel.h"
#include "engine/Object.h"

namespace Modules::LevelsMap::UI {

using ::Core::MVVM::MakeListener;

void BlockCameraScrolling::OnCreate() {
  Component::OnCreate();
  if (auto* map = _levelsMapModel.TryGet())
    map->AnimationState.AddListener(MakeListener<&BlockCameraScrolling::OnAnimationState>(this));
  if (auto* window = _cafeWindowModel.TryGet())
    window->Visible.AddListener(MakeListener<&BlockCameraScrolling::OnWindowVisible>(this));
}

void BlockCameraScrolling::OnDestroy() {
  if (auto* map = _levelsMapModel.TryGet())
    map->AnimationState.RemoveListener(MakeListener<&BlockCameraScrolling::OnAnimationState>(this));
  if (auto* window = _cafeWindowModel.TryGet())
    window->Visible.RemoveListener(MakeListener<&BlockCameraScrolling::OnWindowVisible>(this));
  Component::OnDestroy();
}

// Uses this component as the token, so the end of a reveal leaves the block of an open window in
// place.
void BlockCameraScrolling::OnAnimationState(const bool& on) {
  auto* map = _levelsMapModel.TryGet();
  auto* drag = map != nullptr ? map->CameraScrolling() : nullptr;
  if (drag == nullptr) return;
  if (on)
    drag->AddBlock(this);
  else
    drag->RemoveBlock(this);
}

void BlockCameraScrolling::OnWindowVisible(const bool& on) {
  auto* map = _levelsMapModel.TryGet();
  auto* drag = map != nullptr ? map->CameraScrolling() : nullptr;
  // The window pointer serves only as an identity here; the same address must be passed to add and
  // to remove the block.
  const void* token = _cafeWindowModel.TryGet();
  if (drag == nullptr || token == nullptr) return;
  if (on)
    drag->AddBlock(token);
  else
    drag->RemoveBlock(token);
}

void UiLevelsMapButtonModel::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
}

// Clicks are heard only while enabled, whereas the registration in the container lasts from
// creation to destruction.
void UiLevelsMapButtonModel::OnEnable() {
  AViewModel::OnEnable();
  Clicked.AddListener(MakeListener<&UiLevelsMapButtonModel::OnClicked>(this));
}

void UiLevelsMapButtonModel::OnDisable() {
  Clicked.RemoveListener(MakeListener<&UiLevelsMapButtonModel::OnClicked>(this));
  AViewModel::OnDisable();
}

void UiLevelsMapButtonModel::OnDestroy() {
  Container().Detach(this);
  AViewModel::OnDestroy();
}

void UiLevelsMapButtonModel::OnClicked() {
  // Any value above zero counts: at a Fade of 0.1 the click is already dropped, so the map cannot
  // open halfway through a screen change.
  if (auto* fade = ::Core::Services::ScreenFadeModel::Container().Resolve(true); fade != nullptr && fade->Fade.Value() > 0.f)
    return;
  // A missing provider or zone counts as no offer, and the click goes through.
  if (auto* provider = TriggerPurchaseNewLevelProvider::Container().Resolve(true))
    if (auto* zone = provider->Trigger(); zone != nullptr && zone->UpgradeVisible.Value()) return;
  if (auto* map = LevelsMapModel::Container().Resolve(true)) map->Show();
}

void CanvasLevelsMapButton::OnStart() {
  AViewModel::OnStart();
  if (auto* node = _node.TryGet()) {
    // Stays false when there was no node at start, and OnDestroy then removes nothing.
    _subscribed = true;
    node->Progress.AddListener(MakeListener<&CanvasLevelsMapButton::OnLevel>(this));
  }
}

void CanvasLevelsMapButton::OnDestroy() {
  if (auto* node = _node.TryGet(); node != nullptr && _subscribed)
    node->Progress.RemoveListener(MakeListener<&CanvasLevelsMapButton::OnLevel>(this));
  AViewModel::OnDestroy();
}

void CanvasLevelsMapButton::OnLevel(const int& level) {
  const auto* node = _node.TryGet();
  // With the default requirement of 1, level 0 hides the object and level 1 shows it if the node
  // is unlocked. The listener is dropped on destruction, not on disabling, so a hidden button can
  // be shown again.
  Owner().SetActive(level >= _requiredLevel && node != nullptr && node->IsUnlocked.Value());
}

}  // namespace Modules::LevelsMap::UI
