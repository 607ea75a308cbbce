/*
 * Carries a new venue from CurrentData to the popup, and the player's click on to the level load.
 * Setting CurrentData reaches two listeners: the presenter, which fills the view, and the model
 * itself, which emits DataChanged so that the animation shows the popup and plays its entrance.
 * The view turns the widget's click into ButtonClicked, and the presenter answers by closing the
 * popup, hiding the map and loading the level. The button becomes interactable only in the
 * entrance's last step, which keeps that exit from starting earlier.
 */
#include "meta/levelsmap/screen/UiNewCafePopupModel.h"

#include "core/mvvm/Listener.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "meta/levelsmap/LevelsMapModel.h"

namespace Modules::LevelsMap::UI {

using ::Core::MVVM::MakeListener;
using ::Core::Tween::EZData;

void UiNewCafePopupModel::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
  CurrentData.AddListener(MakeListener<&UiNewCafePopupModel::OnData>(this));
}

void UiNewCafePopupModel::OnDestroy() {
  CurrentData.RemoveListener(MakeListener<&UiNewCafePopupModel::OnData>(this));
  Container().Detach(this);
  AViewModel::OnDestroy();
}

void UiNewCafePopupModel::OnData(CafeData* const& data) {
  // Null is passed over, so emptying CurrentData does not replay the entrance.
  if (data != nullptr) DataChanged.Emit();
}

void UiNewCafePopupView::UpdateView(const std::string& title, engine::Ref<engine::Sprite> icon) {
  if (auto* t = _title.TryGet()) t->SetText(title);
  if (auto* i = _icon.TryGet()) i->SetSprite(icon);
}

void UiNewCafePopupView::OnEnable() {
  Component::OnEnable();
  if (auto* b = _button.TryGet()) {
    engine::Ref<UiNewCafePopupView> self(this);
    // The returned id is kept because OnDisable needs it to remove this lambda; the Ref covers a
    // click that arrives after the view is gone.
    _click = b->OnClick.AddListener([self] {
      if (auto* v = self.TryGet()) v->ButtonClicked.Emit();
    });
  }
}

void UiNewCafePopupView::OnDisable() {
  if (auto* b = _button.TryGet(); b != nullptr && _click != 0) b->OnClick.RemoveListener(_click);
  // Zero means no listener, so a repeated disable does not remove the same id twice.
  _click = 0;
  Component::OnDisable();
}

void UiNewCafePopupAnimation::OnCreate() {
  AViewModel::OnCreate();
  // Read before an entrance changes it, since this is the scale at which the icon finally settles.
  if (auto* icon = _icon.TryGet()) _defaultIconScale = icon->Owner().Tf().LocalScale();
  // The overlay lets pointer input through until Prepare makes it a raycast target.
  if (auto* fade = _fade.TryGet()) fade->SetRaycastTarget(false);
  if (auto* button = _button.TryGet()) button->SetInteractable(false);
  if (auto* model = _popupModel.TryGet())
    model->DataChanged.AddListener(MakeListener<&UiNewCafePopupAnimation::OnDataChanged>(this));
}

void UiNewCafePopupAnimation::OnDestroy() {
  if (auto* model = _popupModel.TryGet())
    model->DataChanged.RemoveListener(MakeListener<&UiNewCafePopupAnimation::OnDataChanged>(this));
  // The queued callbacks use their Ref to this component without testing it, so they must not run
  // after it is gone.
  if (_sequence) _sequence->Clear();
  AViewModel::OnDestroy();
}

void UiNewCafePopupAnimation::OnDataChanged() {
  if (auto* model = _popupModel.TryGet()) model->Visible.SetValue(true);
  // Must come before Play: it stops the old queue and resets the alphas and the icon that Play
  // brings in.
  Prepare();
  Play();
}

void UiNewCafePopupAnimation::Prepare() {
  // A venue that arrives during an entrance restarts it instead of running two queues on the same
  // widgets.
  if (_sequence) _sequence->Clear();
  if (auto* icon = _icon.TryGet()) icon->Owner().SetActive(false);
  if (auto* group = _buttonAndHeaderGroup.TryGet()) group->SetAlpha(0.f);
  if (auto* button = _button.TryGet()) button->SetInteractable(false);
  if (auto* fade = _fade.TryGet()) {
    auto c = fade->GetColor();
    // Only the alpha is zeroed, so the overlay keeps its colour.
    c.a = 0.f;
    fade->SetColor(c);
    fade->SetRaycastTarget(true);
  }
}

// Builds one queue whose steps follow each other. With the default times the button becomes usable
// after 0.5 + 0.5 + 0.3 + 0.2 + 0.5 = 2.0 seconds.
void UiNewCafePopupAnimation::Play() {
  engine::Ref<UiNewCafePopupAnimation> self(this);
  // The alpha and the scales are copied into the callbacks, so changing the fields during an
  // entrance affects only the next one.
  const float alpha = _fadeInAlpha;
  const engine::Vector3 normal = _defaultIconScale, large = _defaultIconScale * _scaleFactor;
  _sequence = ::Core::Tween::EZ::Spawn();
  _sequence->Call([self] { self->AnimationStarted.Emit(); })
      .Delay(_animationDelay)
      .Call([self] { self->FadeInStarted.Emit(); })
      .Tween(_fadeInDuration,
             [self, alpha](const EZData& d) {
               if (auto* fade = self->_fade.TryGet()) {
                 auto c = fade->GetColor();
                 // At the default 0.98, half of the fade gives an alpha of 0.49.
                 c.a = alpha * d.Linear;
                 fade->SetColor(c);
               }
             })
      .Call([self] {
        if (auto* icon = self->_icon.TryGet()) icon->Owner().SetActive(true);
        self->IconAppearingStarted.Emit();
      })
      .Tween(_scaleIconDurationIn,
             [self, large](const EZData& d) {
               // Grows from zero past the normal size: a normal scale of 1 and a factor of 1.25
               // reach 1.25, and the next tween brings it back to 1.
               if (auto* icon = self->_icon.TryGet()) icon->Owner().Tf().SetLocalScale(large * d.Linear);
             })
      .Tween(_scaleIconDurationOut,
             [self, normal, large](const EZData& d) {
               if (auto* icon = self->_icon.TryGet()) icon->Owner().Tf().SetLocalScale(glm::mix(large, normal, d.QuadOut()));
             })
      .Call([self] { self->IconAppearingCompleted.Emit(); })
      .Tween(_appearingDuration,
             [self](const EZData& d) {
               if (auto* group = self->_buttonAndHeaderGroup.TryGet()) group->SetAlpha(d.Linear);
             })
      .Call([self] {
        // Enabled before AnimationCompleted goes out, so its listeners find a button that works.
        if (auto* button = self->_button.TryGet()) button->SetInteractable(true);
        self->AnimationCompleted.Emit();
      });
}

void UiNewCafePopupPresenter::OnCreate() {
  Component::OnCreate();
  if (auto* m = _model.TryGet()) m->CurrentData.AddListener(MakeListener<&UiNewCafePopupPresenter::OnData>(this));
  if (auto* v = _view.TryGet()) v->ButtonClicked.AddListener(MakeListener<&UiNewCafePopupPresenter::OnButton>(this));
}

void UiNewCafePopupPresenter::OnDestroy() {
  if (auto* m = _model.TryGet()) m->CurrentData.RemoveListener(MakeListener<&UiNewCafePopupPresenter::OnData>(this));
  if (auto* v = _view.TryGet()) v->ButtonClicked.RemoveListener(MakeListener<&UiNewCafePopupPresenter::OnButton>(this));
  Component::OnDestroy();
}

void UiNewCafePopupPresenter::OnData(CafeData* const& data) {
  if (data == nullptr) return;
  if (auto* v = _view.TryGet()) v->UpdateView(data->Name(), data->Icon());
}

void UiNewCafePopupPresenter::OnButton() {
  if (auto* m = _model.TryGet()) m->Visible.SetValue(false);
  auto* map = LevelsMapModel::Container().Resolve(true);
  // A missing map model skips only the cleanup; the level is still loaded.
  if (map != nullptr) {
    map->Hide();
    if (auto* ops = map->UiOperations()) {
      ops->HideMarker();
      // The queues move the labels, so they are cleared before the labels are destroyed.
      ops->ClearSequences();
      ops->ClearRequiredLevelDisplays();
    }
  }
  auto* scenes = ::Core::Services::ServiceSceneManager::Container().Resolve(true);
  // The popup is closed by now and the map has been told to hide; without a scene manager only the
  // load is left out.
  if (scenes == nullptr) {
    engine::Console::LogError("UiNewCafePopupPresenter: no scene manager to load the new venue");
    return;
  }
  scenes->LoadLevel();
}

}  // namespace Modules::LevelsMap::UI
