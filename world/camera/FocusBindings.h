#pragma once
// Bindings and a debug key that focus a camera state.
//  - BindFocusCameraState: the bound boolean true focuses the state on its own
//    object (added with default settings when missing), false forgets it; the
//    first value at subscription counts.
//  - BindFocusCameraStateOneShot: each command focuses the state and forgets it
//    `duration` seconds of game time later. Overlapping commands each forget
//    the state when their own wait ends. The wait does not end with the
//    binding: a focus once given is always taken back (unless the state is gone,
//    and a destroyed state forgets itself).
//  - FocusCameraStateOnKey: the frame `key` is released, the nearest state on
//    its object or above is forgotten if focused, else focused.

#include "core/mvvm/ABindingCommand.h"
#include "core/mvvm/ABindingData.h"
#include "core/mvvm/ComponentBehaviour.h"
#include "engine/Fields.h"
#include "engine/Input.h"
#include "engine/Ref.h"
#include "world/camera/CameraState.h"

namespace World::Camera {

class BindFocusCameraState : public Core::MVVM::ABindingData<bool> {
  BRIO_COMPONENT(BindFocusCameraState, Core::MVVM::ABindingData<bool>)

 public:
  engine::Ref<CameraState> State() { return ResolveComponent<CameraState>(true); }

 protected:
  void OnValue(const bool& value) override;
};

class BindFocusCameraStateOneShot : public Core::MVVM::ABindingCommand<> {
  BRIO_COMPONENT(BindFocusCameraStateOneShot, Core::MVVM::ABindingCommand<>)

 public:
  float duration = 1.f;
  BRIO_FIELDS(duration)

  engine::Ref<CameraState> State() { return ResolveComponent<CameraState>(true); }

 protected:
  void OnCommand() override;
};

class FocusCameraStateOnKey : public Core::MVVM::ComponentBehaviour<CameraState> {
  BRIO_COMPONENT(FocusCameraStateOnKey, Core::MVVM::ComponentBehaviour<CameraState>)

 public:
  engine::Key key = engine::Key::None;
  BRIO_FIELDS(key)

 protected:
  void OnUpdate() override;
};

}  // namespace World::Camera
