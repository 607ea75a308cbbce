#pragma once
// Bindings that switch a canvas, a layout element or group, a scroll view or a
// camera's culling mask at once. Each target is the component on the binding's
// own object, looked up on first use and added when missing; the layout group
// base cannot be added, so a missing one is warned about and nothing changes.

#include "core/mvvm/ABindingData.h"
#include "engine/Math.h"

namespace Core::MVVM::ViewModels {

// Canvas, canvas group, canvas scaler and (when present, never added) the
// raycaster enabled exactly when the value differs from `invert`. Nothing is
// touched when the canvas already is in that state, even if the others differ.
class BindCanvas : public ABindingData<bool> {
  BRIO_COMPONENT(BindCanvas, ABindingData<bool>)

 public:
  bool invert = false;
  BRIO_FIELDS(invert)

 protected:
  void OnValue(const bool& value) override;
};

// The layout element ignores layout exactly when the value differs from `invert`.
class BindLayoutElementExclude : public ABindingData<bool> {
  BRIO_COMPONENT(BindLayoutElementExclude, ABindingData<bool>)

 public:
  bool invert = false;
  BRIO_FIELDS(invert)

 protected:
  void OnValue(const bool& value) override;
};

class BindLayoutGroupEnabled : public ABindingData<bool> {
  BRIO_COMPONENT(BindLayoutGroupEnabled, ABindingData<bool>)

 protected:
  void OnValue(const bool& value) override;
};

class BindScrollRectEnabled : public ABindingData<bool> {
  BRIO_COMPONENT(BindScrollRectEnabled, ABindingData<bool>)

 protected:
  void OnValue(const bool& value) override;
};

// The camera's culling mask: `onTrue` for true, `onFalse` for false.
class BindCameraLayerMask : public ABindingData<bool> {
  BRIO_COMPONENT(BindCameraLayerMask, ABindingData<bool>)

 public:
  engine::LayerMask onTrue = engine::LayerMask::Nothing();
  engine::LayerMask onFalse = engine::LayerMask::Nothing();
  BRIO_FIELDS(onTrue, onFalse)

 protected:
  void OnValue(const bool& value) override;
};

}  // namespace Core::MVVM::ViewModels
