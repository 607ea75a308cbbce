#pragma once
// The levels map's controls: the camera-drag block while the map reveals a
// venue or the venue window is open, the HUD map button (its model and its
// visibility), and the provider of the zone that sells the next venue.

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/BrioLocator.h"
#include "core/services/startup/ModelWindow.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "meta/upgrades/ModelUpgradeTrigger.h"

namespace Modules::LevelsMap::UI {

// Each of its two reasons holds its own block on the map's drag (the window
// model is the token of the second).
class BlockCameraScrolling : public engine::Component {
  BRIO_COMPONENT(BlockCameraScrolling, engine::Component)

 public:
  engine::Ref<LevelsMapModel> _levelsMapModel;
  engine::Ref<::Core::Services::ModelWindow> _cafeWindowModel;
  BRIO_FIELDS(_levelsMapModel, _cafeWindowModel)

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnAnimationState(const bool& on);
  void OnWindowVisible(const bool& on);
};

class TriggerPurchaseNewLevelProvider : public engine::Component {
  BRIO_COMPONENT(TriggerPurchaseNewLevelProvider, engine::Component)

 public:
  engine::Ref<Modules::Progression::UpgradeTrigger::ModelUpgradeTrigger> _trigger;
  BRIO_FIELDS(_trigger)

  Modules::Progression::UpgradeTrigger::ModelUpgradeTrigger* Trigger() const { return _trigger.TryGet(); }

  static ::Core::DependencyManagement::SingleContainer<TriggerPurchaseNewLevelProvider>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<TriggerPurchaseNewLevelProvider>();
  }

 protected:
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override { Container().Detach(this); }
};

// A click opens the map for browsing, except during a fade or while the next
// venue's zone shows its offer.
class UiLevelsMapButtonModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiLevelsMapButtonModel, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<::Core::Progression::ProgressionNode> _node;
  BRIO_FIELDS(_node)

  ::Core::MVVM::ObservableCommand<> Clicked;

  UiLevelsMapButtonModel() { BRIO_EXPOSE(Clicked); }

  int NodeLevel() const { return _node ? _node->Progress.Value() : -1; }

  static ::Core::DependencyManagement::SingleContainer<UiLevelsMapButtonModel>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<UiLevelsMapButtonModel>();
  }

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnClicked();
};

// The HUD button's object shows while its node is unlocked and at least at _requiredLevel.
class CanvasLevelsMapButton : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(CanvasLevelsMapButton, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<::Core::Progression::ProgressionNode> _node;
  int _requiredLevel = 1;
  BRIO_FIELDS(_node, _requiredLevel)

  int NodeLevel() const { return _node ? _node->Progress.Value() : -1; }

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  void OnLevel(const int& level);
  bool _subscribed = false;
};

}  // namespace Modules::LevelsMap::UI
