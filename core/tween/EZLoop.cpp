/*
 * Each enable starts a fresh queue, whose ticks evaluate the curves until disable clears it.
 */
#include "core/tween/EZLoop.h"

#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace Core::Tween {

void EZLoop::OnEnable() {
  if (_sequence) _sequence->Clear();
  _sequence = EZ::Spawn();
  // Through a Ref: a queue that outlives this component fails contained.
  engine::Ref<EZLoop> self(this);
  // Loop runs first and sets the queue looping, so both steps return to the tail instead of being
  // released.
  _sequence->Loop().Tween(duration, [self](const EZData& d) {
    EZLoop& loop = *self;
    const float t = d.Linear;
    engine::Transform& tf = loop.Owner().Tf();
    tf.SetLocalScale(engine::Vector3(loop.scaleX.Evaluate(t), loop.scaleY.Evaluate(t), loop.scaleZ.Evaluate(t)));
    tf.SetLocalRotation(
        engine::Rotations::FromEuler(loop.rotX.Evaluate(t) * 360.f, loop.rotY.Evaluate(t) * 360.f, loop.rotZ.Evaluate(t) * 360.f));
  });
}

void EZLoop::OnDisable() {
  // Clear makes no final call, so the last pose stays.
  if (_sequence) _sequence->Clear();
}

}  // namespace Core::Tween
