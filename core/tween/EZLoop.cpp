#include "core/tween/EZLoop.h"

#include <glm/gtc/constants.hpp>

#include "engine/Object.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace Core::Tween {

namespace {

// Euler angles in degrees, applied z, then x, then y.
engine::Quaternion FromEulerDegrees(float x, float y, float z) {
  const float k = glm::pi<float>() / 180.f;
  const engine::Quaternion qx = glm::angleAxis(x * k, engine::Vector3(1, 0, 0));
  const engine::Quaternion qy = glm::angleAxis(y * k, engine::Vector3(0, 1, 0));
  const engine::Quaternion qz = glm::angleAxis(z * k, engine::Vector3(0, 0, 1));
  return qy * qx * qz;
}

}  // namespace

void EZLoop::OnEnable() {
  if (_sequence) _sequence->Clear();
  _sequence = EZ::Spawn();
  // Through a Ref: a queue that outlives this component fails contained.
  engine::Ref<EZLoop> self(this);
  _sequence->Loop().Tween(duration, [self](const EZData& d) {
    EZLoop& loop = *self;
    const float t = d.Linear;
    engine::Transform& tf = loop.Owner().Tf();
    tf.SetLocalScale(engine::Vector3(loop.scaleX.Evaluate(t), loop.scaleY.Evaluate(t), loop.scaleZ.Evaluate(t)));
    tf.SetLocalRotation(
        FromEulerDegrees(loop.rotX.Evaluate(t) * 360.f, loop.rotY.Evaluate(t) * 360.f, loop.rotZ.Evaluate(t) * 360.f));
  });
}

void EZLoop::OnDisable() {
  if (_sequence) _sequence->Clear();
}

}  // namespace Core::Tween
