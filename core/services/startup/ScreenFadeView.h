#pragma once
// ScreenFadeView: the full-screen image of the fade. Only its alpha is driven;
// its colour is content.

#include <algorithm>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/UI.h"

namespace Core::Services {

class ScreenFadeView : public engine::Component {
  BRIO_COMPONENT(ScreenFadeView, engine::Component)

 public:
  engine::Ref<engine::Image> _image;
  BRIO_FIELDS(_image)

  void SetFade(float value) {
    engine::Color c = _image->GetColor();
    c.a = std::clamp(value, 0.f, 1.f);
    _image->SetColor(c);
  }
  // Whether the image swallows touches.
  void SetRaycastTarget(bool status) { _image->SetRaycastTarget(status); }
};

}  // namespace Core::Services
