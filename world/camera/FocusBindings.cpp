/*
 * Turns a bound boolean, a command or a key release into Focus and Forget calls on a camera state,
 * each resolving the state first and doing nothing when there is none.
 */
#include "world/camera/FocusBindings.h"

#include "engine/Task.h"

namespace World::Camera {

namespace {

// Parameters by value: the frame outlives the caller.
engine::Task<> ForgetAfter(engine::Ref<CameraState> state, float seconds) {
  auto wait = engine::Delay(seconds, engine::TimeKind::Scaled);
  co_await wait;
  // The state may have been destroyed during the wait, so the reference is resolved again here.
  if (CameraState* s = state.TryGet()) s->Forget();
}

}  // namespace

void BindFocusCameraState::OnValue(const bool& value) {
  CameraState* s = State().TryGet();
  if (s == nullptr) return;
  if (value)
    s->Focus();
  else
    s->Forget();
}

void BindFocusCameraStateOneShot::OnCommand() {
  engine::Ref<CameraState> s = State();
  if (!s) return;
  s->Focus();
  engine::Spawn(ForgetAfter(s, duration));
}

void FocusCameraStateOnKey::OnUpdate() {
  if (!engine::Input::KeyReleasedThisFrame(key)) return;
  CameraState* s = VM().TryGet();
  if (s == nullptr) return;
  if (s->IsFocused())
    s->Forget();
  else
    s->Focus();
}

}  // namespace World::Camera
