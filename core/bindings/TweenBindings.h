#pragma once
// Feedback tweens on the binding's own object, in local space: bounces, a
// spin, a drop, curve-driven moves, toggles between two angles or two scales,
// and a per-frame rotator. Steps run on tween queues (real time, after the late
// pass) and reach the object through a liveness handle, so a step that finds
// the object destroyed ends its queue with the "EZ interrupted." warning.
//
// Bindings that keep a queue replace it on every command (cleared: it stops
// where it stands; forwarded: it jumps to its end); the bounce-and-spin and the
// drop keep none, so overlapping commands run side by side on one transform.

#include <memory>

#include "core/mvvm/ABindingCommand.h"
#include "core/mvvm/ABindingData.h"
#include "core/tween/EZQueue.h"
#include "engine/Curve.h"
#include "engine/Math.h"
#include "engine/Particles.h"
#include "engine/Ref.h"

namespace Core::MVVM::ViewModels::Tweening {

using EZQueuePtr = std::shared_ptr<Core::Tween::EZQueue>;

// Squash and stretch for 0.3 s; the running bounce stops where it stands.
class BindTweenBounce : public ABindingCommand<> {
  BRIO_COMPONENT(BindTweenBounce, ABindingCommand<>)

 public:
  const EZQueuePtr& Sequence() const { return _sequence; }

 protected:
  void OnCommand() override;

 private:
  EZQueuePtr _sequence;
};

// The bounce, only for the payload `_condition`.
class BindTweenBounceInt : public ABindingCommand<int> {
  BRIO_COMPONENT(BindTweenBounceInt, ABindingCommand<int>)

 public:
  int _condition = 0;
  BRIO_FIELDS(_condition)

  const EZQueuePtr& Sequence() const { return _sequence; }

 protected:
  void OnCommand(const int& payload) override;

 private:
  EZQueuePtr _sequence;
};

// A full turn about y with a swell (0.5 s), `fx`, then the bounce.
class BindTweenBounceScaleRotate : public ABindingCommand<> {
  BRIO_COMPONENT(BindTweenBounceScaleRotate, ABindingCommand<>)

 public:
  engine::Ref<engine::ParticleSystem> fx;
  BRIO_FIELDS(fx)

 protected:
  void OnCommand() override;
};

// Pops 2 units up at once; then rises from its place to there while turning 45
// degrees about z and growing in from scale 0 with an overshoot (0.3 s), falls
// back (0.15 s), plays `fx`, and bounces.
class BindTweenDrop : public ABindingCommand<> {
  BRIO_COMPONENT(BindTweenDrop, ABindingCommand<>)

 public:
  engine::Ref<engine::ParticleSystem> fx;
  BRIO_FIELDS(fx)

 protected:
  void OnCommand() override;
};

// Scale = the three curves at the step's progress; the queue lives as long as
// the component and is cleared before each command.
class BindTweenScale : public ABindingCommand<> {
  BRIO_COMPONENT(BindTweenScale, ABindingCommand<>)

 public:
  float duration = 0.3f;
  engine::AnimationCurve xCurve, yCurve, zCurve;
  BRIO_FIELDS(duration, xCurve, yCurve, zCurve)

  const EZQueuePtr& Ez() const { return _ez; }

 protected:
  void OnCommand() override;

 private:
  EZQueuePtr _ez = Core::Tween::EZ::Spawn();
};

// Position = the three curves at the step's progress; an earlier move is
// forwarded to its end first.
class BindTweenTranslate : public ABindingCommand<> {
  BRIO_COMPONENT(BindTweenTranslate, ABindingCommand<>)

 public:
  float duration = 0.3f;
  engine::AnimationCurve xCurve, yCurve, zCurve;
  BRIO_FIELDS(duration, xCurve, yCurve, zCurve)

  const EZQueuePtr& Ez() const { return _ez; }

 protected:
  void OnCommand() override;

 private:
  EZQueuePtr _ez;
};

// Position, Euler angles (degrees) and scale from nine curves. Forwarded on
// every command and when disabled, so the object takes the curves' end pose.
class BindTweenTRS : public ABindingCommand<> {
  BRIO_COMPONENT(BindTweenTRS, ABindingCommand<>)

 public:
  float duration = 0.3f;
  engine::AnimationCurve xPos = engine::AnimationCurve::Constant(0, 1, 0);
  engine::AnimationCurve yPos = engine::AnimationCurve::Constant(0, 1, 0);
  engine::AnimationCurve zPos = engine::AnimationCurve::Constant(0, 1, 0);
  engine::AnimationCurve xRot = engine::AnimationCurve::Constant(0, 1, 0);
  engine::AnimationCurve yRot = engine::AnimationCurve::Constant(0, 1, 0);
  engine::AnimationCurve zRot = engine::AnimationCurve::Constant(0, 1, 0);
  engine::AnimationCurve xScale = engine::AnimationCurve::Constant(0, 1, 1);
  engine::AnimationCurve yScale = engine::AnimationCurve::Constant(0, 1, 1);
  engine::AnimationCurve zScale = engine::AnimationCurve::Constant(0, 1, 1);
  BRIO_FIELDS(duration, xPos, yPos, zPos, xRot, yRot, zRot, xScale, yScale, zScale)

  const EZQueuePtr& Sequence() const { return _sequence; }

 protected:
  void OnCommand() override;
  void OnDisable() override;

 private:
  EZQueuePtr _sequence;
};

// Turns to `onTrue` or `onFalse` (Euler degrees) with an overshoot; the turn
// starts from the angles read back after forwarding the previous one.
class BindTweenToggleAngle : public ABindingCommand<bool> {
  BRIO_COMPONENT(BindTweenToggleAngle, ABindingCommand<bool>)

 public:
  float duration = 0.3f;
  engine::Vector3 onTrue{0, 0, 0};
  engine::Vector3 onFalse{0, 0, 0};
  BRIO_FIELDS(duration, onTrue, onFalse)

  const EZQueuePtr& Ez() const { return _ez; }

 protected:
  void OnCommand(const bool& value) override;

 private:
  EZQueuePtr _ez;
};

// Scales to `onTrue` or `onFalse` with an overshoot; the first value at
// creation animates too. A running change stops where it stands.
class BindTweenToggleScale : public ABindingData<bool> {
  BRIO_COMPONENT(BindTweenToggleScale, ABindingData<bool>)

 public:
  float duration = 0.3f;
  engine::Vector3 onTrue{0, 0, 0};
  engine::Vector3 onFalse{0, 0, 0};
  BRIO_FIELDS(duration, onTrue, onFalse)

  const EZQueuePtr& Sequence() const { return _sequence; }

 protected:
  void OnValue(const bool& value) override;

 private:
  EZQueuePtr _sequence;
};

// While the value is true, turns by `eulerStep` degrees about its own axes
// after every frame: per frame, not per second, so it follows the frame rate.
class BindToggleRotator : public ABindingData<bool> {
  BRIO_COMPONENT(BindToggleRotator, ABindingData<bool>)

 public:
  engine::Vector3 eulerStep{0, 0, 0};
  BRIO_FIELDS(eulerStep)

  bool State() const { return _state; }

 protected:
  void OnValue(const bool& value) override { _state = value; }
  void OnLateUpdate() override;

 private:
  bool _state = false;
};

}  // namespace Core::MVVM::ViewModels::Tweening
