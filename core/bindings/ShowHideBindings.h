#pragma once
// Bindings that show and hide with a short animation: the object is made
// active at once, scales (or moves, turns and scales) towards its shown or
// hidden form on a tween queue, and takes its final active state in the
// queue's last, zero-length step. Each keeps at most one queue: a new value
// clears the running one (it stops where it stands, its final step dropped),
// except the canvas slide, which forwards it (it completes at once, final step
// included). Queues are not stopped when a binding is destroyed; their steps
// reach the object through handles, so a destroyed object ends the queue with
// the "EZ interrupted." warning.

#include <memory>

#include "core/mvvm/ABindingData.h"
#include "core/tween/EZQueue.h"
#include "core/utils/ComparisonRange.h"
#include "engine/Curve.h"
#include "engine/Math.h"
#include "engine/Particles.h"
#include "engine/Ref.h"
#include "engine/UI.h"

namespace Core::MVVM::ViewModels {

using ShowHideQueue = std::shared_ptr<Core::Tween::EZQueue>;

// Shown (scale 1) when the value differs from `invert`, hidden (scale 0)
// otherwise; `fxShow` / `fxHide` play once where the object is as it starts to
// show or hide, the first value at creation included.
class BindActiveScale : public ABindingData<bool> {
  BRIO_COMPONENT(BindActiveScale, ABindingData<bool>)

 public:
  bool invert = false;
  float duration = 0.3f;
  engine::Ref<engine::ParticleSystem> fxShow;
  engine::Ref<engine::ParticleSystem> fxHide;
  BRIO_FIELDS(invert, duration, fxShow, fxHide)

  const ShowHideQueue& Sequence() const { return _sequence; }

 protected:
  void OnValue(const bool& value) override;

 private:
  ShowHideQueue _sequence;
};

// Shown while `condition` contains the value; the scale starts to change after
// `delay`, from the scale it had when the value arrived.
class BindActiveScaleIntRange : public ABindingData<int> {
  BRIO_COMPONENT(BindActiveScaleIntRange, ABindingData<int>)

 public:
  Core::Utils::ComparisonRange<int> condition;
  float delay = 0.f;
  float duration = 0.3f;
  BRIO_FIELDS(condition, delay, duration)

  const ShowHideQueue& Sequence() const { return _sequence; }

 protected:
  void OnValue(const int& value) override;

 private:
  ShowHideQueue _sequence;
};

class BindActiveScaleFloatRange : public ABindingData<float> {
  BRIO_COMPONENT(BindActiveScaleFloatRange, ABindingData<float>)

 public:
  Core::Utils::ComparisonRange<float> condition;
  float delay = 0.f;
  float duration = 0.3f;
  BRIO_FIELDS(condition, delay, duration)

  const ShowHideQueue& Sequence() const { return _sequence; }

 protected:
  void OnValue(const float& value) override;

 private:
  ShowHideQueue _sequence;
};

// Shown form: local position 0, Euler angles 0, scale 1; hidden form: the
// `off*` pose. Blends by `curve` (clamped to [0, 1]); angles are blended as
// plain numbers from the angles read back, so 10 to 350 runs through 180.
class BindActiveTRSIntRange : public ABindingData<int> {
  BRIO_COMPONENT(BindActiveTRSIntRange, ABindingData<int>)

 public:
  Core::Utils::ComparisonRange<int> condition;
  float delay = 0.f;
  float duration = 0.3f;
  engine::Vector3 offTranslation{0, 0, 0};
  engine::Vector3 offRotation{0, 0, 0};
  engine::Vector3 offScale{0, 0, 0};
  engine::AnimationCurve curve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  BRIO_FIELDS(condition, delay, duration, offTranslation, offRotation, offScale, curve)

  const ShowHideQueue& Sequence() const { return _sequence; }

 protected:
  void OnValue(const int& value) override;

 private:
  ShowHideQueue _sequence;
};

// Slides the panel (the first child, a RectTransform) in and out of its
// canvas. Each value enables the canvas and its group and disables the
// raycaster (never added) while the panel moves; the last step switches all
// three to the value. The earlier slide is forwarded before the new one is
// queued, after `from` was read, so a show that interrupts a hide runs with the
// canvas disabled by the hide's final step until its own final step. The first
// slide, started at creation, completes when the binding starts.
class BindCanvasTranslate : public ABindingData<bool> {
  BRIO_COMPONENT(BindCanvasTranslate, ABindingData<bool>)

 public:
  float duration = 0.3f;
  engine::Vector2 offPos{0, 0};
  engine::Vector2 offScale{1, 1};
  engine::AnimationCurve curve = engine::AnimationCurve::Linear(0, 0, 1, 1);
  BRIO_FIELDS(duration, offPos, offScale, curve)

  const ShowHideQueue& Sequence() const { return _sequence; }
  // The panel, looked up on first use and kept; none (with a warning) while
  // the first child is missing or has no RectTransform.
  engine::Ref<engine::RectTransform> Window();

 protected:
  void OnValue(const bool& value) override;
  void OnStart() override;

 private:
  engine::Ref<engine::RectTransform> _window;
  ShowHideQueue _sequence;
};

}  // namespace Core::MVVM::ViewModels
