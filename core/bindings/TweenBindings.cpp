/*
 * Each command or value captures a handle to the transform and copies of the curves or end values,
 * then queues steps that write local position, angles or scale. Steps of one queue run in order,
 * which is how the spin and the drop chain their effect and closing bounce. The written values are
 * absolute, so two queues on one transform overwrite each other, and bindings that keep a queue
 * end it before starting another.
 */
#include "core/bindings/TweenBindings.h"

#include "core/pooling/PoolingExt.h"
#include "core/tween/EZCurve.h"
#include "engine/Transform.h"

namespace Core::MVVM::ViewModels::Tweening {

using Core::Tween::EZ;
using Core::Tween::EZCurve;
using Core::Tween::EZData;
using Core::Tween::EZQueue;
using engine::Vector3;
using TfRef = engine::Ref<engine::Transform>;

namespace {

// Steps hold the transform by handle, never the binding's `this`: queues
// outlive their bindings, and a handle to a destroyed object throws (which the
// ticker contains) instead of touching freed memory.
TfRef Target(BrioBehaviour& b) { return TfRef(&b.Tf()); }

// Scales around 1, not around the object's earlier scale. A bounce value of 0.3 gives 1.1 in x and
// z and 0.85 in y.
void AddBounce(EZQueue& q, const TfRef& tf) {
  q.Tween(0.3f, [tf](const EZData& d) {
    const float b = d.Bounce();
    tf->SetLocalScale(Vector3(1.f + b / 3.f, 1.f - b / 2.f, 1.f + b / 3.f));
  });
}

// Queued as a step so that the position is read when the effect plays, after the movement before
// it, and not when the command arrives.
void AddFx(EZQueue& q, const engine::Ref<engine::ParticleSystem>& fx, const TfRef& tf) {
  q.Call([fx, tf](const EZData&) {
    if (auto* effect = fx.TryGet()) Core::Pooling::PoolingExt::PlayOneShot(effect, tf->Position());
  });
}

Vector3 Lerp(const Vector3& from, const Vector3& to, float k) { return from + k * (to - from); }

Vector3 At(const engine::AnimationCurve& x, const engine::AnimationCurve& y, const engine::AnimationCurve& z, float t) {
  return Vector3(x.Evaluate(t), y.Evaluate(t), z.Evaluate(t));
}

// The caller stores the returned queue, so that the next bounce can clear it.
EZQueuePtr Bounce(EZQueuePtr running, const TfRef& tf) {
  if (running) running->Clear();
  auto q = EZ::Spawn();
  AddBounce(*q, tf);
  return q;
}

}  // namespace

void BindTweenBounce::OnCommand() { _sequence = Bounce(_sequence, Target(*this)); }

void BindTweenBounceInt::OnCommand(const int& payload) {
  // Other payloads leave a running bounce alone.
  if (payload == _condition) _sequence = Bounce(_sequence, Target(*this));
}

void BindTweenBounceScaleRotate::OnCommand() {
  const TfRef tf = Target(*this);
  const Vector3 init = tf->LocalEulerAngles();
  // A whole turn ends in the orientation it started from, so no step has to restore the angles.
  const Vector3 upper = init + Vector3(0, 360, 0);
  auto q = EZ::Spawn();
  q->Tween(0.5f, [tf, init, upper](const EZData& d) {
    tf->SetLocalEulerAngles(Lerp(init, upper, EZCurve::QuintOut(EZCurve::Clamp01(d.Linear))));
    tf->SetLocalScale(Vector3(1.f + d.Bounce()));
  });
  AddFx(*q, fx, tf);
  AddBounce(*q, tf);
}

void BindTweenDrop::OnCommand() {
  const TfRef tf = Target(*this);
  // Read before the jump below; read after it, the resting place would be 2 units too high.
  const Vector3 initPos = tf->LocalPosition();
  const Vector3 initRot = tf->LocalEulerAngles();
  const Vector3 upperPos = initPos + Vector3(0, 2, 0);
  const Vector3 upperRot = initRot + Vector3(0, 0, 45);
  tf->SetLocalPosition(upperPos);
  auto q = EZ::Spawn();
  // `[=]` copies the handle and the vectors. Naming a member in here would also capture `this`,
  // which the queue can outlive.
  q->Tween(0.3f, [=](const EZData& d) {
    const float p = EZCurve::Clamp01(d.Linear);
    tf->SetLocalPosition(Lerp(initPos, upperPos, EZCurve::QuintOut(p)));
    tf->SetLocalEulerAngles(Lerp(initRot, upperRot, EZCurve::QuadOut(p)));
    tf->SetLocalScale(Vector3(d.BackOut()));
  });
  // At `s` = 0.75 the object is 0.5 units above its place and still turned by 11.25 degrees. The
  // scale is not written here and keeps the value the rise ended with.
  q->Tween(0.15f, [=](const EZData& d) {
    const float s = EZCurve::QuadOut(EZCurve::Clamp01(d.Linear));
    tf->SetLocalPosition(Lerp(upperPos, initPos, s));
    tf->SetLocalEulerAngles(Lerp(upperRot, initRot, s));
  });
  AddFx(*q, fx, tf);
  AddBounce(*q, tf);
}

void BindTweenScale::OnCommand() {
  // No null check is needed, because the queue is created with the component and reused, not
  // replaced.
  _ez->Clear();
  _ez->Tween(duration, [tf = Target(*this), x = xCurve, y = yCurve, z = zCurve](const EZData& d) {
    tf->SetLocalScale(At(x, y, z, d.Linear));
  });
}

void BindTweenTranslate::OnCommand() {
  if (_ez) _ez->Forward();
  _ez = EZ::Spawn();
  // The curves give local positions, not offsets from where the object stands.
  _ez->Tween(duration, [tf = Target(*this), x = xCurve, y = yCurve, z = zCurve](const EZData& d) {
    tf->SetLocalPosition(At(x, y, z, d.Linear));
  });
}

void BindTweenTRS::OnCommand() {
  if (_sequence) _sequence->Forward();
  _sequence = EZ::Spawn();
  // All nine curves are written on each step, so an axis left at its default is forced to position
  // 0, angle 0 or scale 1.
  _sequence->Tween(duration, [tf = Target(*this), px = xPos, py = yPos, pz = zPos, rx = xRot, ry = yRot, rz = zRot,
                              sx = xScale, sy = yScale, sz = zScale](const EZData& d) {
    const float p = d.Linear;
    tf->SetLocalPosition(At(px, py, pz, p));
    tf->SetLocalEulerAngles(At(rx, ry, rz, p));
    tf->SetLocalScale(At(sx, sy, sz, p));
  });
}

void BindTweenTRS::OnDisable() {
  ABindingCommand<>::OnDisable();
  // Empty until the first command. The queue does not belong to the component, so it has to be
  // ended explicitly here.
  if (_sequence) _sequence->Forward();
}

void BindTweenToggleAngle::OnCommand(const bool& value) {
  // Must precede the reading of `from`, or the new turn would start from a half-finished angle.
  if (_ez) _ez->Forward();
  const TfRef tf = Target(*this);
  const Vector3 from = tf->LocalEulerAngles();
  const Vector3 to = value ? onTrue : onFalse;
  _ez = EZ::Spawn();
  // Angles blend as plain numbers: from 0 to 90, an eased value of 1.1 gives 99, and 350 to 10
  // turns back through 180.
  _ez->Tween(duration, [tf, from, to](const EZData& d) { tf->SetLocalEulerAngles(Lerp(from, to, d.BackOut())); });
}

void BindTweenToggleScale::OnValue(const bool& value) {
  // Cleared, not forwarded, so the new change starts from the scale now on screen without a jump.
  if (_sequence) _sequence->Clear();
  const TfRef tf = Target(*this);
  const Vector3 from = tf->LocalScale();
  const Vector3 to = value ? onTrue : onFalse;
  _sequence = EZ::Spawn();
  _sequence->Tween(duration, [tf, from, to](const EZData& d) { tf->SetLocalScale(Lerp(from, to, d.BackOut())); });
}

// A step of 2 degrees makes 120 degrees per second at 60 frames per second, but 60 at 30.
void BindToggleRotator::OnLateUpdate() {
  if (_state) Tf().Rotate(eulerStep, engine::Space::Self);
}

}  // namespace Core::MVVM::ViewModels::Tweening
