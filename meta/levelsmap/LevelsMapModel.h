#pragma once
// LevelsMapModel: the one levels-map view model, registered in Container() from
// its creation to its destruction (a newer one stays registered when an older
// one goes). It gathers the floors' spots in order (a spot's position is its
// venue's level index), knows the current and the last opened venue, and opens
// the map for browsing or for a venue just bought.
//
// CurrentLevelPart is set on start from the scene manager's Current (the
// preference "Current" without one), so scenes that read it must start after
// the map. A Current beyond the last spot is logged and the first venue used;
// a map without spots leaves CurrentLevelPart as it was given.

#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/BrioLocator.h"
#include "core/services/locator/SingleContainer.h"
#include "core/utils/CameraDrag.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Ref.h"
#include "meta/levelsmap/CafeStatus.h"
#include "meta/levelsmap/LevelMapPartModel.h"
#include "meta/levelsmap/LevelsMapFloorModel.h"
#include "meta/levelsmap/PlayerCarModel.h"
#include "meta/levelsmap/UiLevelsMapOperations.h"

namespace Modules::LevelsMap {

class LevelsMapModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(LevelsMapModel, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<UI::UiLevelsMapOperations> _uiLevelsMapOperations;
  engine::Ref<Modules::LevelsMap::PlayerCarModel> _playerCarModel;
  engine::Ref<engine::Animator> _animator;
  std::vector<engine::Ref<LevelsMapFloorModel>> _floors;
  engine::Ref<::Core::Utils::CameraDrag> _cameraScrolling;
  engine::Ref<engine::Camera> _camera;
  BRIO_FIELDS(_uiLevelsMapOperations, _playerCarModel, _animator, _floors, _cameraScrolling, _camera)

  ::Core::MVVM::ObservableData<bool> Visible{false};
  ::Core::MVVM::ObservableData<bool> AnimationState{false};
  ::Core::MVVM::ObservableData<bool> CloseButtonActive{false};
  ::Core::MVVM::ObservableData<LevelMapPartModel*> CurrentLevelPart{nullptr};
  ::Core::MVVM::ObservableData<LevelsMapFloorModel*> LastUnlockedFloor{nullptr};
  ::Core::MVVM::ObservableData<LevelMapPartModel*> LastUnlockedPart{nullptr};
  ::Core::MVVM::ObservableCommand<> LevelPartUnlocked;
  ::Core::MVVM::ObservableCommand<> Close;

  LevelsMapModel() {
    BRIO_EXPOSE(Visible, AnimationState, CloseButtonActive, CurrentLevelPart, LastUnlockedFloor, LastUnlockedPart,
                LevelPartUnlocked, Close);
  }

  static ::Core::DependencyManagement::SingleContainer<LevelsMapModel>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<LevelsMapModel>();
  }

  // The level index the player is in: the scene manager's Current.
  static int CurrentIndex();
  static void SetCurrentIndex(int index);

  ::Core::Utils::CameraDrag* CameraScrolling() const { return _cameraScrolling.TryGet(); }
  engine::Camera* Camera() const { return _camera.TryGet(); }
  std::vector<LevelsMapFloorModel*> FloorModels() const;
  const std::vector<LevelMapPartModel*>& LevelModels() const { return _levelParts; }
  UI::UiLevelsMapOperations* UiOperations() const { return _uiLevelsMapOperations.TryGet(); }
  Modules::LevelsMap::PlayerCarModel* PlayerCarModel() const { return _playerCarModel.TryGet(); }
  engine::Animator* Animator() const { return _animator.TryGet(); }

  // Throws std::out_of_range outside the list.
  LevelMapPartModel& GetLevel(int index) const;
  // Throws std::invalid_argument for a spot not on this map.
  int GetLevelIndex(const LevelMapPartModel& part) const;
  CafeStatus GetCafeStatus(const CafeData* cafe) const;
  std::vector<LevelMapPartModel*> GetLockedLevelsOnFloor(const LevelsMapFloorModel* floor) const;
  bool TryGetCurrentLootableDefinition(World::Looting::LootableDefinition*& out) const;
  // The current venue of the registered map; none without a map or a venue.
  static CafeData* CurrentCafe();

  void Show();
  void Show(LevelMapPartModel& part);
  void Hide();

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void HideLevelCars();
  void OnClose() { Hide(); }
  std::vector<LevelMapPartModel*> _levelParts;
};

}  // namespace Modules::LevelsMap
