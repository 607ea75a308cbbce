#pragma once
// UiLevelsMapOperations: the levels map's screen-space pieces: the marker over
// the last opened venue and the requirement labels over a floor's locked
// venues. Positions are world points projected through the map camera and used
// as canvas positions. Labels and marker fly in on real-time tween queues.

#include <memory>
#include <vector>

#include "core/tween/EZQueue.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/UI.h"
#include "meta/levelsmap/UiRequiredLevelDisplay.h"

namespace Modules::LevelsMap {
class LevelsMapModel;
class LevelMapPartModel;
}  // namespace Modules::LevelsMap

namespace Modules::LevelsMap::UI {

class UiLevelsMapOperations : public engine::Component {
  BRIO_COMPONENT(UiLevelsMapOperations, engine::Component)

 public:
  float _updateMarkerDuration = 0.75f;
  float _showRequiredLevelsDelayBetween = 0.2f;
  engine::Vector3 _markerOffsetOnSpawn{0, 100, 0};
  engine::Vector3 _levelDisplayOffsetOnSpawn{0, 100, 0};
  bool _canSpawnRequiredLevelLabels = true;
  engine::Ref<engine::Camera> _camera;
  engine::Ref<LevelsMapModel> _levelsMapModel;
  engine::Ref<engine::RectTransform> _markerTransform;
  engine::Ref<engine::Canvas> _canvas;
  engine::Ref<UiRequiredLevelDisplay> _requiredLevelTemplate;
  BRIO_FIELDS(_updateMarkerDuration, _showRequiredLevelsDelayBetween, _markerOffsetOnSpawn, _levelDisplayOffsetOnSpawn,
              _canSpawnRequiredLevelLabels, _camera, _levelsMapModel, _markerTransform, _canvas,
              _requiredLevelTemplate)

  void HideMarker();
  void ShowMarker();
  // On the next frame: shows the marker over the spot's marker point.
  void SetMarker(LevelMapPartModel& part);
  void SetMarkerWithAnimation();
  void ShowRequiredLevels();
  void ClearSequences();
  void ClearRequiredLevelDisplays();
  // The screen point of the component's world position (the origin without a camera).
  engine::Vector3 GetPosition(const engine::Component& component) const;

  const std::vector<engine::Ref<UiRequiredLevelDisplay>>& RequiredLevelDisplays() const {
    return _requiredLevelDisplays;
  }

 private:
  std::vector<engine::Ref<UiRequiredLevelDisplay>> _requiredLevelDisplays;
  std::vector<std::shared_ptr<::Core::Tween::EZQueue>> _sequences;
  std::shared_ptr<::Core::Tween::EZQueue> _markerAnimationSequence;
};

}  // namespace Modules::LevelsMap::UI
