#pragma once
// The venue labels of the levels map: while the map is open for browsing,
// every venue of each floor with an open venue carries a label that follows
// its spot on screen after every frame, showing it locked (with its required
// level), open (title and prestige stars) or current. A touch opens the venue
// window, except during a screen fade.

#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "meta/levelsmap/CafeData.h"
#include "meta/levelsmap/screen/LevelsMapPresenter.h"

namespace Modules::LevelsMap::UI {

class UiCafeWindowModel;

class UiCafeDataModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiCafeDataModel, ::Core::MVVM::AViewModel)

 public:
  ::Core::MVVM::ObservableData<CafeData*> CurrentData{nullptr};
  ::Core::MVVM::ObservableCommand<> Clicked;
  engine::Ref<engine::Transform> Target;

  UiCafeDataModel() { BRIO_EXPOSE(CurrentData, Clicked); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnClicked();
};

class UiCafeDataView : public engine::Component {
  BRIO_COMPONENT(UiCafeDataView, engine::Component)

 public:
  engine::Ref<engine::Object> _prestigeView;
  std::string _requiredLevelPrefix = "Level ";
  engine::Ref<engine::Object> _lockedView;
  engine::Ref<engine::TextLabel> _requiredLevelOutput;
  engine::Ref<engine::Object> _unlockedView;
  engine::Ref<engine::TextLabel> _unlockedCafeTitleOutput;
  engine::Ref<engine::Object> _unlockedSelectedView;
  engine::Ref<engine::TextLabel> _prestigeLevelOutput;
  engine::Ref<engine::Sprite> _defaultStar;
  engine::Ref<engine::Sprite> _emptyStar;
  std::vector<engine::Ref<engine::Image>> _stars;
  BRIO_FIELDS(_prestigeView, _requiredLevelPrefix, _lockedView, _requiredLevelOutput, _unlockedView,
              _unlockedCafeTitleOutput, _unlockedSelectedView, _prestigeLevelOutput, _defaultStar, _emptyStar, _stars)

  void SetLockedView(int requiredLevel);
  void SetUnlockedView(int prestigeLevel, const std::string& title);
  void SetUnlockedSelectedView(int prestigeLevel);
  void UpdatePrestigeView(int prestigeLevel);

 private:
  void Views(bool locked, bool prestige, bool unlocked, bool selected);
};

class UiCafeDataPresenter : public engine::Component {
  BRIO_COMPONENT(UiCafeDataPresenter, engine::Component)

 public:
  engine::Ref<UiCafeDataModel> _cafeDataModel;
  engine::Ref<UiCafeDataView> _cafeDataView;
  BRIO_FIELDS(_cafeDataModel, _cafeDataView)

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnData(CafeData* const& data);
};

class UiShowCafeData : public engine::Component {
  BRIO_COMPONENT(UiShowCafeData, engine::Component)

 public:
  engine::Ref<UiCafeDataModel> _template;
  engine::Ref<engine::RectTransform> _root;
  engine::Ref<engine::Camera> _camera;
  engine::Ref<LevelsMapModel> _levelsMapModel;
  // Its hide sequence clears the labels.
  engine::Ref<LevelsMapPresenter> _levelsMapPresenter;
  BRIO_FIELDS(_template, _root, _camera, _levelsMapModel, _levelsMapPresenter)

  static ::Core::DependencyManagement::SingleContainer<UiShowCafeData>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<UiShowCafeData>();
  }

  void Clear();
  const std::vector<engine::Ref<UiCafeDataModel>>& Labels() const { return _uiCafeDataModels; }
  // Every label to the current screen point of its target.
  void UpdatePositions();

 protected:
  void OnCreate() override;
  void OnLateUpdate() override { UpdatePositions(); }
  void OnDestroy() override;

 private:
  void OnVisible(const bool& visible);
  void Spawn();
  std::vector<engine::Ref<UiCafeDataModel>> _uiCafeDataModels;
};

}  // namespace Modules::LevelsMap::UI
