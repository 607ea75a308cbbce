#pragma once
// The prestige window: whenever a venue's prestige node rises it opens on the
// current venue with its new prestige level and the growth of its passive
// income's capacity, counted up from +0%. The percent is computed in single
// precision and rounded half to even; a previous capacity of 0 shows +0%.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/BrioLocator.h"
#include "core/tween/EZQueue.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/UI.h"
#include "meta/levelsmap/CafeData.h"

namespace Modules::Prestige {

struct PrestigeWindowData {
  int PreviousPrestigeLevel = 0;
  int CurrentPrestigeLevel = 0;
  PassiveIncome::Core::PassiveIncomeData PreviousIncomeData;
  PassiveIncome::Core::PassiveIncomeData CurrentIncomeData;
  friend bool operator==(const PrestigeWindowData&, const PrestigeWindowData&) = default;
};

// round(current / previous × 100 − 100) in float, ties to even; 0 without a previous capacity.
int CapacityGrowthPercent(int previousCapacity, int currentCapacity);

class UiPrestigeWindowModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiPrestigeWindowModel, ::Core::MVVM::AViewModel)

 public:
  ::Core::MVVM::ObservableData<bool> Visible{false};
  ::Core::MVVM::ObservableData<std::optional<PrestigeWindowData>> Data;
  ::Core::MVVM::ObservableCommand<> Close;

  UiPrestigeWindowModel() { BRIO_EXPOSE(Visible, Close); }

  static ::Core::DependencyManagement::SingleContainer<UiPrestigeWindowModel>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<UiPrestigeWindowModel>();
  }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnClose() { Visible.SetValue(false); }
};

class UiPrestigeWindowView : public engine::Component {
  BRIO_COMPONENT(UiPrestigeWindowView, engine::Component)

 public:
  float _animationDelay = 0.5f;
  float _showPassiveIncomeDuration = 0.4f;
  float _lerpPercentDelay = 0.2f;
  float _lerpPercentDuration = 0.75f;
  float _showButtonDelay = 0.2f;
  float _showButtonDuration = 0.5f;
  engine::Ref<engine::CanvasGroup> _passiveIncomeGroup;
  engine::Ref<engine::CanvasGroup> _buttonGroup;
  engine::Ref<engine::TextLabel> _prestigeLevelOutput;
  engine::Ref<engine::TextLabel> _passiveIncomePercent;
  engine::Ref<engine::Image> _button;
  BRIO_FIELDS(_animationDelay, _showPassiveIncomeDuration, _lerpPercentDelay, _lerpPercentDuration, _showButtonDelay,
              _showButtonDuration, _passiveIncomeGroup, _buttonGroup, _prestigeLevelOutput, _passiveIncomePercent,
              _button)

  static std::string GetPassiveIncomeText(int percent) {
    std::string text = "+";  // appended, not concatenated: an optimised build warns of overlap otherwise
    text += std::to_string(percent);
    text += '%';
    return text;
  }
  void UpdateView(int prestigeLevel, int percent);

 protected:
  void OnDestroy() override;

 private:
  std::shared_ptr<::Core::Tween::EZQueue> _sequence;
};

class UiPrestigeWindowPresenter : public engine::Component {
  BRIO_COMPONENT(UiPrestigeWindowPresenter, engine::Component)

 public:
  engine::Ref<UiPrestigeWindowModel> _model;
  engine::Ref<UiPrestigeWindowView> _view;
  BRIO_FIELDS(_model, _view)

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  void OnData(const std::optional<PrestigeWindowData>& data);
  bool _subscribed = false;
};

// Opens the window on the current venue whenever any venue's prestige node rises.
class ShowPrestigeWindowOnNodeUpgraded : public engine::Component {
  BRIO_COMPONENT(ShowPrestigeWindowOnNodeUpgraded, engine::Component)

 public:
  void OnNodeUpgraded();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<engine::Ref<::Core::Progression::ProgressionNode>> _nodes;
};

}  // namespace Modules::Prestige
