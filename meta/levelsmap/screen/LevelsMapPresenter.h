#pragma once
// LevelsMapPresenter: turns the map model into a screen. Each change of the
// map's Visible fades the screen in and, once it is covered, swaps the level's
// camera for the map's (show) or back (hide), then fades out. Showing releases
// and disables the joystick and hides the HUD map button until the hide
// sequence gives them back. A venue just bought is revealed on the map
// animator after the show sequence, and its data then fills the new-venue popup.
// The first Visible (false, at once on start) runs the hide sequence, so every
// level starts with one fade in and out.

#include "core/mvvm/ObservableCommand.h"
#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Task.h"
#include "meta/levelsmap/LevelsMapModel.h"

namespace Modules::LevelsMap::UI {

class LevelsMapPresenter : public engine::Component {
  BRIO_COMPONENT(LevelsMapPresenter, engine::Component)

 public:
  float _inFadeDuration = 0.5f;
  engine::Ref<LevelsMapModel> _levelsMapModel;
  engine::Ref<engine::Camera> _levelsMapCamera;
  // The HUD map button's object, hidden while the map shows.
  engine::Ref<engine::Object> _mapButtonObject;
  BRIO_FIELDS(_inFadeDuration, _levelsMapModel, _levelsMapCamera, _mapButtonObject)

  static int IdleState();

  // Emitted by the hide sequence: the venue labels on the map are removed.
  ::Core::MVVM::ObservableCommand<> LabelsCleared;

  engine::Camera* MainCamera() const { return _mainCamera.TryGet(); }
  bool HasNewUnlockedLevelPart() const { return _hasNewUnlockedLevelPart; }

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  void OnVisibleChanged(const bool& visible);
  void OnLevelPartUnlocked();
  static engine::Task<> ShowSequence(engine::Ref<LevelsMapPresenter> self);
  static engine::Task<> HideSequence(engine::Ref<LevelsMapPresenter> self);
  static engine::Task<> Reveal(engine::Ref<LevelsMapPresenter> self);
  void SetJoystickEnabled(bool enabled);

  engine::Ref<engine::Camera> _mainCamera;
  bool _hasNewUnlockedLevelPart = false;
  bool _subscribed = false;
};

}  // namespace Modules::LevelsMap::UI
