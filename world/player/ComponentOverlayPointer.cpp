/*
 * Each frame this moves the marker's rectangle towards its target's place on the canvas, then
 * turns the arrow. The target's position is first brought to within one unit of the camera and
 * converted to the parent's local space. From there an on-screen target is followed directly, and
 * any other is clamped to the padded screen rectangle.
 */
#include "world/player/ComponentOverlayPointer.h"

#include <algorithm>
#include <cmath>

#include "engine/Camera.h"
#include "engine/EngineMath.h"
#include "engine/Time.h"
#include "world/camera/ServiceCamera.h"

namespace World::Player {

World::Camera::ServiceCamera& ComponentOverlayPointer::Viewport() {
  return *World::Camera::ServiceCamera::Container().Resolve();
}

void ComponentOverlayPointer::OnUpdate() {
  engine::Transform* goal = target.TryGet();
  engine::RectTransform* rect = Pointer().TryGet();
  if (goal == nullptr || rect == nullptr) return;
  World::Camera::ServiceCamera& view = Viewport();
  engine::Camera* cam = view.Camera();
  if (cam == nullptr) return;

  const engine::Vector3 up = engine::Vectors::Up * elevation;
  const bool onScreen = trackOnlyVisible || view.CanSee(goal->Position() + up);
  _offScreen = !onScreen;

  const engine::Vector3 c = cam->GetTransform().Position();
  const engine::Vector3 a = onScreen ? goal->Position() + up : goal->Position();
  const engine::Vector3 p = c + engine::Vectors::ClampLength(a - c, 1.f);
  engine::Transform& tf = rect->GetTransform();
  const engine::Transform* parent = tf.Parent();
  const engine::Vector3 l = parent != nullptr ? parent->InverseTransformPoint(p) : p;
  // At 60 frames a second and speed 16 this is about 0.27. The clamp stops a long frame from
  // overshooting the goal.
  const float step = engine::Scalars::Clamp01(engine::Time::DeltaTime() * lerpSpeed);

  if (onScreen) {
    if (!lerp) {
      tf.SetLocalPosition(l);
    } else {
      const engine::Vector3 cur = tf.LocalPosition();
      tf.SetLocalPosition({engine::Scalars::Lerp(cur.x, l.x, step), engine::Scalars::Lerp(cur.y, l.y, step), 0.f});
    }
  } else {
    // Padding wider than half the screen gives 0, which pins that axis to the centre instead of
    // passing Clamp an inverted range.
    const float hx = std::max(0.f, static_cast<float>(engine::Screen::Width()) * 0.5f - paddingX);
    const float hy = std::max(0.f, static_cast<float>(engine::Screen::Height()) * 0.5f - paddingY);
    float x = l.x, y = l.y;
    if (cam->WorldToViewportPoint(goal->Position()).z <= 0.f) {
      // Behind the camera: out to the border along the sideways direction.
      const float reach = std::max(hx > 0.f ? std::abs(x) / hx : 0.f, hy > 0.f ? std::abs(y) / hy : 0.f);
      // Dividing by reach puts the axis with the larger ratio on the border: with hx 508, hy 928
      // and (10, 5), reach is 10/508 and the result is (508, 254).
      if (reach > 1e-6f) {
        x /= reach;
        y /= reach;
      } else {
        x = 0.f;
        y = -hy;
      }
    }
    x = engine::Scalars::Clamp(x, -hx, hx);
    y = engine::Scalars::Clamp(y, -hy, hy);
    const engine::Vector3 to(x, y, 0.f);
    tf.SetLocalPosition(lerp ? engine::Vectors::Lerp(tf.LocalPosition(), to, step) : to);
  }

  if (engine::Transform* arrow = pointer.TryGet()) {
    // On screen the arrow points down the marker. Its turn is smoothed by step even when lerp is
    // off.
    const engine::Vector3 upDir = onScreen ? -tf.Up() : engine::Vectors::Normalize(p - arrow->Position());
    const engine::Quaternion look = engine::Rotations::LookRotation(tf.Forward(), upDir);
    arrow->SetRotation(engine::Rotations::Slerp(arrow->Rotation(), look, step));
  }
}

}  // namespace World::Player
