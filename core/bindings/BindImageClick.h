#pragma once
// Tap bindings on the canvas element of their own object. A press tints the
// element's renderer grey, a release turns it white again (also when the
// pointer left the element, which then gets no click); a click (press and
// release on the element) emits the bound command or writes the bound value.
// The element needs a raycast-target graphic under a canvas with a raycaster
// for pointer events to reach it.

#include "core/mvvm/ABindingCommand.h"
#include "core/mvvm/ABindingData.h"
#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/UI.h"

namespace Core::MVVM::ViewModels::Images {

inline constexpr engine::Color kPressedTint{0.5f, 0.5f, 0.5f, 1.f};

template <class Base>
class ATapBinding : public Base,
                    public engine::IPointerPressHandler,
                    public engine::IPointerReleaseHandler,
                    public engine::IPointerClickHandler {
  BRIO_COMPONENT(ATapBinding, Base)

 public:
  void OnPointerPress(const engine::PointerEvent&) override { Tint(kPressedTint); }
  void OnPointerRelease(const engine::PointerEvent&) override { Tint(engine::Color::White()); }
  void OnPointerClick(const engine::PointerEvent&) override { OnTap(); }

 protected:
  virtual void OnTap() = 0;

 private:
  void Tint(const engine::Color& c) { this->template ResolveComponent<engine::UiRenderer>(true)->SetColor(c); }
};

class BindImageClick : public ATapBinding<ABindingCommand<>> {
  BRIO_COMPONENT(BindImageClick, ATapBinding<ABindingCommand<>>)

 protected:
  void OnTap() override {
    if (auto* c = Command()) c->Emit();
  }
};

class BindImageClickArgInt : public ATapBinding<ABindingCommand<int>> {
  BRIO_COMPONENT(BindImageClickArgInt, ATapBinding<ABindingCommand<int>>)

 public:
  int arg = 0;
  BRIO_FIELDS(arg)

 protected:
  void OnTap() override {
    if (auto* c = Command()) c->Emit(arg);
  }
};

// Writes `targetValue`; listeners hear it only when the value changes.
class BindImageClickBoolSet : public ATapBinding<ABindingData<bool>> {
  BRIO_COMPONENT(BindImageClickBoolSet, ATapBinding<ABindingData<bool>>)

 public:
  bool targetValue = false;
  BRIO_FIELDS(targetValue)

 protected:
  void OnTap() override {
    if (auto* d = Data()) d->SetValue(targetValue);
  }
};

class BindImageClickBoolToggle : public ATapBinding<ABindingData<bool>> {
  BRIO_COMPONENT(BindImageClickBoolToggle, ATapBinding<ABindingData<bool>>)

 protected:
  void OnTap() override {
    if (auto* d = Data()) d->SetValue(!d->Value());
  }
};

}  // namespace Core::MVVM::ViewModels::Images
