/*
 * Splits the new-venue popup into four parts around one shared model. A write to CurrentData
 * drives two of them independently: the presenter hands the data to the view, and the animation
 * starts on DataChanged. Presenter and animation hold no reference to each other, and the view
 * knows neither the model nor the venue type, reporting clicks through a command.
 */
#pragma once
// The new-venue popup: its model (registered while it lives; each new venue in
// CurrentData emits DataChanged), its view, its entrance and its presenter,
// whose button hides the map and loads the level that Current already names.

#include <memory>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/BrioLocator.h"
#include "core/tween/EZQueue.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/UI.h"
#include "meta/levelsmap/CafeData.h"

namespace Modules::LevelsMap::UI {

// Writers set CurrentData and leave DataChanged to the model. Visible is raised by the animation
// and lowered by the presenter.
class UiNewCafePopupModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiNewCafePopupModel, ::Core::MVVM::AViewModel)

 public:
  ::Core::MVVM::ObservableData<bool> Visible{false};
  ::Core::MVVM::ObservableData<CafeData*> CurrentData{nullptr};
  ::Core::MVVM::ObservableCommand<> DataChanged;

  UiNewCafePopupModel() { BRIO_EXPOSE(Visible, CurrentData, DataChanged); }

  // Holds the model only between its OnCreate and OnDestroy, so callers test the resolved pointer.
  static ::Core::DependencyManagement::SingleContainer<UiNewCafePopupModel>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<UiNewCafePopupModel>();
  }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnData(CafeData* const& data);
};

class UiNewCafePopupView : public engine::Component {
  BRIO_COMPONENT(UiNewCafePopupView, engine::Component)

 public:
  engine::Ref<engine::TextLabel> _title;
  engine::Ref<engine::Image> _icon;
  engine::Ref<engine::Button> _button;
  BRIO_FIELDS(_title, _icon, _button)

  ::Core::MVVM::ObservableCommand<> ButtonClicked;

  void UpdateView(const std::string& title, engine::Ref<engine::Sprite> icon);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Id of the click listener while the view is enabled, otherwise 0.
  engine::UiEvent::ListenerId _click = 0;
};

// Emits its commands in the order in which they are declared, once per completed entrance; one
// that is restarted midway begins again with AnimationStarted.
class UiNewCafePopupAnimation : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiNewCafePopupAnimation, ::Core::MVVM::AViewModel)

 public:
  float _animationDelay = 0.5f;
  // The overlay's final alpha, just short of opaque.
  float _fadeInAlpha = 0.98f;
  float _fadeInDuration = 0.5f;
  float _scaleIconDurationIn = 0.3f;
  float _scaleIconDurationOut = 0.2f;
  // Relative to the icon's own scale: 1.25 overshoots it by a quarter before the icon settles.
  float _scaleFactor = 1.25f;
  // Time in which the button and the header fade in together through their group.
  float _appearingDuration = 0.5f;
  engine::Ref<UiNewCafePopupModel> _popupModel;
  engine::Ref<engine::Image> _fade;
  engine::Ref<engine::Image> _icon;
  engine::Ref<engine::Button> _button;
  engine::Ref<engine::CanvasGroup> _buttonAndHeaderGroup;
  BRIO_FIELDS(_animationDelay, _fadeInAlpha, _fadeInDuration, _scaleIconDurationIn, _scaleIconDurationOut,
              _scaleFactor, _appearingDuration, _popupModel, _fade, _icon, _button, _buttonAndHeaderGroup)

  ::Core::MVVM::ObservableCommand<> AnimationStarted;
  ::Core::MVVM::ObservableCommand<> FadeInStarted;
  ::Core::MVVM::ObservableCommand<> IconAppearingStarted;
  ::Core::MVVM::ObservableCommand<> IconAppearingCompleted;
  ::Core::MVVM::ObservableCommand<> AnimationCompleted;

  UiNewCafePopupAnimation() {
    BRIO_EXPOSE(AnimationStarted, FadeInStarted, IconAppearingStarted, IconAppearingCompleted, AnimationCompleted);
  }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnDataChanged();
  void Prepare();
  void Play();
  // Replaced in OnCreate by the icon's scale; this value remains only if there is no icon then.
  engine::Vector3 _defaultIconScale{1, 1, 1};
  // Kept so that a new entrance, or destruction, can clear the one still running.
  std::shared_ptr<::Core::Tween::EZQueue> _sequence;
};

// Stays subscribed from creation to destruction, whether or not it is enabled in between.
class UiNewCafePopupPresenter : public engine::Component {
  BRIO_COMPONENT(UiNewCafePopupPresenter, engine::Component)

 public:
  engine::Ref<UiNewCafePopupModel> _model;
  engine::Ref<UiNewCafePopupView> _view;
  BRIO_FIELDS(_model, _view)

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  // Ignores null, so the view keeps the last venue's title and icon.
  void OnData(CafeData* const& data);
  void OnButton();
};

}  // namespace Modules::LevelsMap::UI
