/*
 * Each binding here turns a heard value into one setter call on a component resolved at that
 * moment, and keeps nothing but its authored fields. Three of them write the image's colour and
 * two its sprite, so where several of a kind share an object, the last one to hear a value decides
 * what shows.
 */
#pragma once
// Bindings that put a value into the canvas image or raw image on their own
// object (added when missing): its colour, sprite, fill or texture.

#include "core/mvvm/ABindingData.h"
#include "engine/Curve.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/UI.h"

namespace Core::MVVM::ViewModels::Images {

class BindImageColor : public ABindingData<engine::Color> {
  BRIO_COMPONENT(BindImageColor, ABindingData<engine::Color>)

 protected:
  void OnValue(const engine::Color& value) override { ResolveComponent<engine::Image>(true)->SetColor(value); }
};

// The colour is `gradient` at the value (the gradient clamps it to [0, 1]).
class BindImageColorGradient : public ABindingData<float> {
  BRIO_COMPONENT(BindImageColorGradient, ABindingData<float>)

 public:
  engine::Gradient gradient;
  BRIO_FIELDS(gradient)

 protected:
  void OnValue(const float& value) override {
    // Only the gradient's colour is written, alpha included, so the image's earlier colour is
    // replaced and not blended.
    ResolveComponent<engine::Image>(true)->SetColor(gradient.Evaluate(value));
  }
};

// Chooses between two authored colours. The fields are read when a value is heard, so changing one
// at run time shows only at the next value.
class BindImageColorToggle : public ABindingData<bool> {
  BRIO_COMPONENT(BindImageColorToggle, ABindingData<bool>)

 public:
  engine::Color onTrue;
  engine::Color onFalse;
  BRIO_FIELDS(onTrue, onFalse)

 protected:
  void OnValue(const bool& value) override { ResolveComponent<engine::Image>(true)->SetColor(value ? onTrue : onFalse); }
};

class BindImageContent : public ABindingData<engine::Ref<engine::Sprite>> {
  BRIO_COMPONENT(BindImageContent, ABindingData<engine::Ref<engine::Sprite>>)

 protected:
  void OnValue(const engine::Ref<engine::Sprite>& value) override {
    // The reference is passed on unchecked, so a none value reaches the image too and is not
    // skipped.
    ResolveComponent<engine::Image>(true)->SetSprite(value);
  }
};

// The image clamps the fill to [0, 1].
class BindImageFill : public ABindingData<float> {
  BRIO_COMPONENT(BindImageFill, ABindingData<float>)

 protected:
  // The value goes on unchanged, so a ratio such as 1.3 need not be limited by whoever writes it;
  // it fills as 1.
  void OnValue(const float& value) override { ResolveComponent<engine::Image>(true)->SetFillAmount(value); }
};

class BindImageToggle : public ABindingData<bool> {
  BRIO_COMPONENT(BindImageToggle, ABindingData<bool>)

 public:
  engine::Ref<engine::Sprite> onTrue;
  engine::Ref<engine::Sprite> onFalse;
  BRIO_FIELDS(onTrue, onFalse)

 protected:
  void OnValue(const bool& value) override {
    // An unset field is passed on like a set one, so leaving one side empty hands the image no
    // sprite for that value.
    ResolveComponent<engine::Image>(true)->SetSprite(value ? onTrue : onFalse);
  }
};

// Works on the raw image, a different component from the one the other bindings use, because it
// shows a texture directly without a sprite.
class BindRawImageContent : public ABindingData<engine::Ref<engine::Texture>> {
  BRIO_COMPONENT(BindRawImageContent, ABindingData<engine::Ref<engine::Texture>>)

 protected:
  void OnValue(const engine::Ref<engine::Texture>& value) override {
    ResolveComponent<engine::RawImage>(true)->SetTexture(value);
  }
};

}  // namespace Core::MVVM::ViewModels::Images
