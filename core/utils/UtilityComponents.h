#pragma once
// Small one-job components that scenes and templates carry. None registers
// anywhere; each acts on its own object.

#include <vector>

#include "core/mvvm/BrioBehaviour.h"
#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "engine/UI.h"

namespace Core::Utils {

// On creation, destroys its whole object unless the running platform is listed.
class PlatformConditionalObject : public engine::Component {
  BRIO_COMPONENT(PlatformConditionalObject, engine::Component)

 public:
  std::vector<engine::RuntimePlatform> platforms;
  BRIO_FIELDS(platforms)

 protected:
  void OnCreate() override;
};

// On creation, sets the scale factor of the canvas on its object (added when
// missing) so that the shorter side of its display is `baseSize` units. A
// canvas that is not a root canvas is left alone (its factor would be -1).
class TinyScaler : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(TinyScaler, Core::MVVM::BrioBehaviour)

 public:
  int baseSize = 720;
  BRIO_FIELDS(baseSize)

  // -1 without a root canvas, 1 for a world-space one, else
  // min(width, height) / baseSize of the canvas's display.
  float ScaleFactor();

 protected:
  void OnCreate() override;
};

// After each frame, moves its own element to the world position of `_to`.
class RectTransformCopyPosition : public engine::Component {
  BRIO_COMPONENT(RectTransformCopyPosition, engine::Component)

 public:
  engine::Ref<engine::RectTransform> _to;
  BRIO_FIELDS(_to)

 protected:
  void OnCreate() override;
  void OnLateUpdate() override;

 private:
  engine::Ref<engine::RectTransform> _rectTransform;
};

// On creation, puts a copy of one of `variants` (uniform choice) under its
// object at the local origin with no rotation and unit scale, then removes
// itself, so activating the object again makes no second copy.
class InjectRandomPrefab : public engine::Component {
  BRIO_COMPONENT(InjectRandomPrefab, engine::Component)

 public:
  std::vector<engine::Ref<engine::Object>> variants;
  BRIO_FIELDS(variants)

 protected:
  void OnCreate() override;
};

// Destroys its object on any frame where a key or the pointer is held.
class DestroyOnAnyKey : public engine::Component {
  BRIO_COMPONENT(DestroyOnAnyKey, engine::Component)

 protected:
  void OnUpdate() override;
};

// On its first collision: an impulse of the other body's velocity plus one
// unit up on its own body (added when missing), then the component removes
// itself and the object goes `destroyDelay` seconds of game time later. The
// other side needs a body to pass on its velocity; without one only the
// upward unit is applied.
class Knockable : public engine::Component, public engine::ICollisionEnterHandler {
  BRIO_COMPONENT(Knockable, engine::Component)

 public:
  float destroyDelay = 5.f;
  BRIO_FIELDS(destroyDelay)

  void OnCollisionEnter(const engine::Collision& collision) override;
};

// A canvas raycaster with nothing of its own.
class OverlayRaycaster : public engine::UiRaycaster {
  BRIO_COMPONENT(OverlayRaycaster, engine::UiRaycaster)
};

}  // namespace Core::Utils
