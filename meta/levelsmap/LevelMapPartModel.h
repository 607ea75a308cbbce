#pragma once
// LevelMapPartModel: one venue's spot on the levels map: the node bought to
// open the venue, its CafeData, the car parked there, the points the marker
// and the venue label stand over, and where the map camera goes to show it.

#include <optional>
#include <string>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Fields.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "meta/levelsmap/CafeData.h"
#include "meta/levelsmap/PlayerCarModel.h"

namespace Modules::LevelsMap {

class LevelsMapFloorModel;

class LevelMapPartModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(LevelMapPartModel, ::Core::MVVM::AViewModel)

 public:
  std::string _animationTriggerKey;
  bool _enableImmediateOnUnlock = false;
  engine::Vector3 _cameraLocalPosition{0, 0, 0};
  engine::Ref<::Core::Progression::ProgressionNode> _progressionNode;
  engine::Ref<Modules::LevelsMap::CafeData> _cafeData;
  engine::Ref<Modules::LevelsMap::PlayerCarModel> _playerCarModel;
  engine::Ref<engine::Transform> _markerPoint;
  engine::Ref<engine::Transform> _cafeDataPoint;
  BRIO_FIELDS(_animationTriggerKey, _enableImmediateOnUnlock, _cameraLocalPosition, _progressionNode, _cafeData,
              _playerCarModel, _markerPoint, _cafeDataPoint)

  ::Core::MVVM::ObservableData<LevelsMapFloorModel*> RootFloor{nullptr};
  ::Core::MVVM::ObservableCommand<> AppearingStarted;
  ::Core::MVVM::ObservableCommand<> AppearingFinished;
  // The animator hash of _animationTriggerKey, from Initialize on.
  std::optional<int> AnimationTriggerKey;

  LevelMapPartModel() { BRIO_EXPOSE(RootFloor, AppearingStarted, AppearingFinished); }

  ::Core::Progression::ProgressionNode* Node() const { return _progressionNode.TryGet(); }
  // None when the spot has no venue data.
  Modules::LevelsMap::CafeData* CafeData() const { return _cafeData.TryGet(); }
  Modules::LevelsMap::PlayerCarModel* PlayerCarModel() const { return _playerCarModel.TryGet(); }
  engine::Transform* MarkerPoint() const { return _markerPoint.TryGet(); }
  engine::Transform* CafeDataPoint() const { return _cafeDataPoint.TryGet(); }
  engine::Vector3 CameraLocalPosition() const { return _cameraLocalPosition; }
  bool EnableImmediateOnUnlock() const { return _enableImmediateOnUnlock; }
  // The node's level (-1 without a node).
  int NodeLevel() const {
    const auto* n = Node();
    return n != nullptr ? n->Progress.Value() : -1;
  }
  // The venue is open once its node has been bought at least once.
  bool IsUnlocked() const {
    const auto* n = Node();
    return n != nullptr && n->IsUnlocked.Value() && n->Progress.Value() > 0;
  }

  void Initialize(LevelsMapFloorModel* floor);
};

}  // namespace Modules::LevelsMap
