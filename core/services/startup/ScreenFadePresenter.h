#pragma once
// ScreenFadePresenter: draws the fade model on its view. While enabled it
// follows Fade (at once with the present value); the image catches touches
// exactly while the fade is not fully clear (Fade > 0). When its scene starts
// it sets the fade to 0.

#include "core/services/startup/ScreenFadeModel.h"
#include "core/services/startup/ScreenFadeView.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace Core::Services {

class ScreenFadePresenter : public engine::Component {
  BRIO_COMPONENT(ScreenFadePresenter, engine::Component)

 public:
  engine::Ref<ScreenFadeModel> _screenFadeModel;
  engine::Ref<ScreenFadeView> _screenFadeView;
  BRIO_FIELDS(_screenFadeModel, _screenFadeView)

 protected:
  void OnEnable() override { _screenFadeModel->Fade.AddListener(Listener()); }
  void OnStart() override { _screenFadeModel->Fade.SetValue(0.f); }
  void OnDisable() override {
    if (auto* model = _screenFadeModel.TryGet()) model->Fade.RemoveListener(Listener());
  }

 private:
  Core::MVVM::Listener<float> Listener() { return Core::MVVM::MakeListener<&ScreenFadePresenter::OnFadeChanged>(this); }
  void OnFadeChanged(const float& value) {
    _screenFadeView->SetFade(value);
    _screenFadeView->SetRaycastTarget(value > 0.f);
  }
};

}  // namespace Core::Services
