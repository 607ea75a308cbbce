#pragma once
// Bindings that put a value into the sprite renderer on their own object
// (added when missing): its colour or sprite, or the arc of a radial fill.

#include "core/mvvm/ABindingData.h"
#include "engine/Curve.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"

namespace Core::MVVM::ViewModels::Sprites {

class BindSpriteColor : public ABindingData<engine::Color> {
  BRIO_COMPONENT(BindSpriteColor, ABindingData<engine::Color>)

 protected:
  void OnValue(const engine::Color& value) override { ResolveComponent<engine::SpriteRenderer>(true)->SetColor(value); }
};

// The colour is `gradient` at the value (clamped to [0, 1]).
class BindSpriteRendererColorGradient : public ABindingData<float> {
  BRIO_COMPONENT(BindSpriteRendererColorGradient, ABindingData<float>)

 public:
  engine::Gradient gradient;
  BRIO_FIELDS(gradient)

 protected:
  void OnValue(const float& value) override {
    ResolveComponent<engine::SpriteRenderer>(true)->SetColor(gradient.Evaluate(value));
  }
};

class BindSpriteRendererContent : public ABindingData<engine::Ref<engine::Sprite>> {
  BRIO_COMPONENT(BindSpriteRendererContent, ABindingData<engine::Ref<engine::Sprite>>)

 protected:
  void OnValue(const engine::Ref<engine::Sprite>& value) override {
    ResolveComponent<engine::SpriteRenderer>(true)->SetSprite(value);
  }
};

class BindSpriteRendererToggle : public ABindingData<bool> {
  BRIO_COMPONENT(BindSpriteRendererToggle, ABindingData<bool>)

 public:
  engine::Ref<engine::Sprite> onTrue;
  engine::Ref<engine::Sprite> onFalse;
  BRIO_FIELDS(onTrue, onFalse)

 protected:
  void OnValue(const bool& value) override {
    ResolveComponent<engine::SpriteRenderer>(true)->SetSprite(value ? onTrue : onFalse);
  }
};

}  // namespace Core::MVVM::ViewModels::Sprites

namespace Core::Utils::RadialFill {

// The filled arc of a radial-fill sprite: the float "_Arc1" of the sprite
// renderer's own material is 360 x the value (1 - the value when `invert`),
// clamped to [0, 1] first. The shader that reads it is content.
class BindSpriteFill : public Core::MVVM::ABindingData<float> {
  BRIO_COMPONENT(BindSpriteFill, Core::MVVM::ABindingData<float>)

 public:
  bool invert = false;
  BRIO_FIELDS(invert)

  // The material property id of "_Arc1", looked up once for the process.
  static int ArcProperty();

 protected:
  void OnValue(const float& value) override;
};

}  // namespace Core::Utils::RadialFill
