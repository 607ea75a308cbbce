/*
 * Carries a prestige rise from the progression node to an animated window.
 * ShowPrestigeWindowOnNodeUpgraded listens to the nodes and writes the levels and incomes into the
 * window model's Data, then sets Visible. The presenter, subscribed to Data, turns the two
 * capacities into a percent and hands it to the view, which restarts its tween sequence. Closing
 * only clears Visible and leaves Data as it was.
 */
#include "meta/prestige/Prestige.h"

#include <algorithm>
#include <cmath>

#include "core/mvvm/Listener.h"
#include "engine/Console.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "world/player/ServiceJoystick.h"

namespace Modules::Prestige {

using ::Core::MVVM::MakeListener;

// 800 to 900 gives a ratio of 1.125 and a growth of 12.5, which rounds to 12; 800 to 1100 gives
// 37.5, which rounds to 38. A shrinking capacity gives a negative percent.
int CapacityGrowthPercent(int previousCapacity, int currentCapacity) {
  if (previousCapacity == 0) return 0;
  const float ratio = static_cast<float>(currentCapacity) / static_cast<float>(previousCapacity);
  const float scaled = ratio * 100.f;
  const float growth = scaled - 100.f;
  // nearbyint rounds half to even in the default rounding mode.
  const float rounded = std::nearbyint(growth);
  // Keeps the cast within int's range: growth from 1 to 2,000,000,000 would be about 2e11 percent
  // and is returned as 2000000000.
  if (!(std::fabs(rounded) < 2.0e9f)) return rounded > 0 ? 2000000000 : -2000000000;
  return static_cast<int>(rounded);
}

void UiPrestigeWindowModel::OnCreate() {
  AViewModel::OnCreate();
  // From here until the Detach in OnDestroy, OnNodeUpgraded can resolve this window through the
  // container.
  Container().Attach(this);
  Close.AddListener(MakeListener<&UiPrestigeWindowModel::OnClose>(this));
}

void UiPrestigeWindowModel::OnDestroy() {
  Close.RemoveListener(MakeListener<&UiPrestigeWindowModel::OnClose>(this));
  Container().Detach(this);
  AViewModel::OnDestroy();
}

void UiPrestigeWindowView::UpdateView(int prestigeLevel, int percent) {
  if (auto* t = _prestigeLevelOutput.TryGet()) t->SetText(std::to_string(prestigeLevel));
  if (auto* t = _passiveIncomePercent.TryGet()) t->SetText(GetPassiveIncomeText(0));
  // An earlier run is cleared before the alphas are reset, or its remaining steps would go on
  // writing to the same groups.
  if (_sequence) _sequence->Clear();
  if (auto* g = _passiveIncomeGroup.TryGet()) g->SetAlpha(0.f);
  if (auto* g = _buttonGroup.TryGet()) g->SetAlpha(0.f);
  // The button takes no clicks while it is still invisible or fading; the last step of the
  // sequence turns them on again.
  if (auto* b = _button.TryGet()) b->SetRaycastTarget(false);
  engine::Ref<UiPrestigeWindowView> self(this);
  using ::Core::Tween::EZData;
  _sequence = ::Core::Tween::EZ::Spawn();
  _sequence->Delay(_animationDelay)
      .Tween(_showPassiveIncomeDuration,
             [self](const EZData& d) {
               if (auto* g = self->_passiveIncomeGroup.TryGet()) g->SetAlpha(d.Linear);
             })
      .Delay(_lerpPercentDelay)
      .Tween(_lerpPercentDuration,
             [self, percent](const EZData& d) {
               // Truncation holds back the final number until the tween reaches its end: for 33
               // percent, the halfway point shows 16. The clamp stops the count from passing the
               // target.
               const float shown = std::clamp(d.Linear, 0.f, 1.f) * static_cast<float>(percent);
               if (auto* t = self->_passiveIncomePercent.TryGet())
                 t->SetText(GetPassiveIncomeText(static_cast<int>(std::trunc(shown))));
             })
      .Delay(_showButtonDelay)
      .Tween(_showButtonDuration,
             [self](const EZData& d) {
               if (auto* g = self->_buttonGroup.TryGet()) g->SetAlpha(d.Linear);
             })
      .Call([self] {
        if (auto* b = self->_button.TryGet()) b->SetRaycastTarget(true);
      });
}

void UiPrestigeWindowView::OnDestroy() {
  // The queued steps use the view through self without a null check, so they must be dropped
  // before it goes.
  if (_sequence) _sequence->Clear();
  Component::OnDestroy();
}

void UiPrestigeWindowPresenter::OnStart() {
  Component::OnStart();
  if (auto* m = _model.TryGet()) {
    // Remembered so that OnDestroy removes the listener only if OnStart added it.
    _subscribed = true;
    m->Data.AddListener(MakeListener<&UiPrestigeWindowPresenter::OnData>(this));
  }
}

void UiPrestigeWindowPresenter::OnDestroy() {
  if (auto* m = _model.TryGet(); m != nullptr && _subscribed)
    m->Data.RemoveListener(MakeListener<&UiPrestigeWindowPresenter::OnData>(this));
  Component::OnDestroy();
}

void UiPrestigeWindowPresenter::OnData(const std::optional<PrestigeWindowData>& data) {
  // Data starts empty, and an empty value has nothing to show.
  if (!data) return;
  const int percent = CapacityGrowthPercent(data->PreviousIncomeData.capacity, data->CurrentIncomeData.capacity);
  if (auto* v = _view.TryGet()) v->UpdateView(data->CurrentPrestigeLevel, percent);
  if (auto* joystick = World::Player::ServiceJoystick::Container().Resolve(true)) joystick->ForcePointerUp();
}

void ShowPrestigeWindowOnNodeUpgraded::OnEnable() {
  Component::OnEnable();
  auto* map = LevelsMap::LevelsMapModel::Container().Resolve(true);
  if (map == nullptr) {
    engine::Console::LogError("ShowPrestigeWindowOnNodeUpgraded: no levels map; no prestige node is watched");
    return;
  }
  // The nodes are gathered once per enabling. Venues without cafe data or a prestige node are
  // passed over, and the kept Refs let OnDisable unsubscribe from those nodes that still exist.
  for (auto* part : map->LevelModels()) {
    auto* cafe = part->CafeData();
    auto* node = cafe != nullptr ? cafe->PrestigeNode() : nullptr;
    if (node == nullptr) continue;
    node->OnProgress.AddListener(MakeListener<&ShowPrestigeWindowOnNodeUpgraded::OnNodeUpgraded>(this));
    _nodes.emplace_back(node);
  }
}

void ShowPrestigeWindowOnNodeUpgraded::OnDisable() {
  for (auto& n : _nodes)
    if (auto* node = n.TryGet())
      node->OnProgress.RemoveListener(MakeListener<&ShowPrestigeWindowOnNodeUpgraded::OnNodeUpgraded>(this));
  // Emptied so that enabling again starts a fresh list without duplicates.
  _nodes.clear();
  Component::OnDisable();
}

void ShowPrestigeWindowOnNodeUpgraded::OnNodeUpgraded() {
  auto* cafe = LevelsMap::LevelsMapModel::CurrentCafe();
  auto* window = UiPrestigeWindowModel::Container().Resolve(true);
  if (cafe == nullptr || window == nullptr) return;
  // Read after the rise, so a progress of 4 is reported as a step from 3 to 4.
  const int p = cafe->PrestigeNode() != nullptr ? cafe->PrestigeNode()->Progress.Value() : 0;
  // Data goes first, so the presenter can fill the view before the window becomes visible.
  window->Data.SetValue(PrestigeWindowData{p - 1, p, cafe->GetPreviousPassiveIncomeData(), cafe->GetPassiveIncomeData()});
  window->Visible.SetValue(true);
}

}  // namespace Modules::Prestige
