#pragma once
// Loops one step forever while enabled, driving its object's local scale and
// rotation along authored curves over each cycle.

#include <memory>

#include "core/tween/EZQueue.h"
#include "engine/Component.h"
#include "engine/Curve.h"

namespace Core::Tween {

class EZLoop : public engine::Component {
  BRIO_COMPONENT(EZLoop, engine::Component)

 public:
  float duration = 1;
  engine::AnimationCurve scaleX = engine::AnimationCurve::Constant(0, 1, 1);
  engine::AnimationCurve scaleY = engine::AnimationCurve::Constant(0, 1, 1);
  engine::AnimationCurve scaleZ = engine::AnimationCurve::Constant(0, 1, 1);
  // In turns: 1 is 360 degrees.
  engine::AnimationCurve rotX = engine::AnimationCurve::Constant(0, 1, 0);
  engine::AnimationCurve rotY = engine::AnimationCurve::Constant(0, 1, 0);
  engine::AnimationCurve rotZ = engine::AnimationCurve::Constant(0, 1, 0);
  BRIO_FIELDS(duration, scaleX, scaleY, scaleZ, rotX, rotY, rotZ)

  std::shared_ptr<EZQueue> _sequence;

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Core::Tween
