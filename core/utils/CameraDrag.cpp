/*
 * Each late update converts the pointer to a world point, keeps the one where the drag began, and
 * shifts the camera by the gap between the two. OnCreate must run first, as it supplies the
 * transform moved here.
 */
#include "core/utils/CameraDrag.h"

#include "engine/EngineMath.h"
#include "engine/Input.h"

namespace Core::Utils {

void CameraDrag::OnCreate() {
  _cameraTransform = engine::Ref<engine::Transform>(&_camera->GetTransform());
  _defaultLocalPosition = _cameraTransform->LocalPosition();
}

void CameraDrag::SetLocalPosition(const engine::Vector3& position) { _cameraTransform->SetLocalPosition(position); }

void CameraDrag::OnLateUpdate() {
  if (!_isEnabled || !_blocks.empty()) return;
  const engine::Vector2 screen = engine::Input::PointerPosition();
  const engine::Vector3 p = _camera->ScreenToWorldPoint(engine::Vector3(screen.x, screen.y, 0.f));
  if (!engine::Input::PointerHeld()) {
    _origin = engine::Vector3(0, 0, 0);
    _difference = engine::Vector3(0, 0, 0);
    _drag = false;
    return;
  }
  engine::Transform& tf = *_cameraTransform;
  // With the camera at x 0, a grab at 5 and the pointer now over 7, the difference is 7 and the
  // camera goes to -2.
  _difference = p - tf.Position();
  if (!_drag) {
    _origin = p;
    _drag = true;
  }
  tf.SetPosition(_origin - _difference);
  engine::Vector3 local = tf.LocalPosition();
  // Crossed bounds give the upper one rather than undefined behaviour.
  local.x = engine::Scalars::Clamp(local.x, _minBounds.x, _maxBounds.x);
  local.y = engine::Scalars::Clamp(local.y, _minBounds.y, _maxBounds.y);
  tf.SetLocalPosition(local);
}

}  // namespace Core::Utils
