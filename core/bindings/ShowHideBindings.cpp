/*
 * Turns each incoming value into a target form and a queue that blends towards it from the form
 * read at that moment. The three scale bindings share one helper, while the pose and canvas
 * bindings build their own queues. Start and end forms are copied into the steps, so a later value
 * affects a running blend only by clearing or forwarding its queue. The state switch is queued
 * after the blend, which keeps a hiding object visible until it has finished.
 */
#include "core/bindings/ShowHideBindings.h"

#include <optional>

#include "core/pooling/PoolingExt.h"
#include "core/tween/EZCurve.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace Core::MVVM::ViewModels {

using Core::Tween::EZ;
using Core::Tween::EZCurve;
using Core::Tween::EZData;
using engine::Vector2;
using engine::Vector3;
using TfRef = engine::Ref<engine::Transform>;

namespace {

// Steps hold the transform by handle, never the binding's `this`.
TfRef Target(BrioBehaviour& b) { return TfRef(&b.Tf()); }

// Without an effect to play this does nothing, so both effect fields are optional.
void PlayAt(const engine::Ref<engine::ParticleSystem>& fx, const TfRef& tf) {
  if (auto* effect = fx.TryGet()) Core::Pooling::PoolingExt::PlayOneShot(effect, tf->Position());
}

// `k` is not limited here: from 0 to 10, a `k` of 1.1 gives 11. Callers that must not overshoot
// clamp it first.
template <class V>
V Lerp(const V& from, const V& to, float k) {
  return from + k * (to - from);
}

// From the scale read now to 1 or 0, after an optional wait, then the final
// active state. `tf` was made active and `from` read by the caller.
ShowHideQueue ScaleTo(const ShowHideQueue& running, const TfRef& tf, const Vector3& from, bool target,
                      std::optional<float> delay, float duration) {
  // Must come before the new queue: a hide left running would deactivate the object in the middle
  // of the show that replaced it.
  if (running) running->Clear();
  const Vector3 to = target ? Vector3(1) : Vector3(0);
  auto q = EZ::Spawn();
  if (delay) q->Delay(*delay);
  // The full duration is used whatever the distance. A show that interrupts a hide at scale 0.4 is
  // at 0.4 + 0.5 x 0.6 = 0.7 halfway through.
  q->Tween(duration, [tf, from, to](const EZData& d) {
    tf->SetLocalScale(Lerp(from, to, EZCurve::Clamp01(d.Linear)));
  });
  q->Call([tf, target](const EZData&) { tf->Owner().SetActive(target); });
  return q;
}

// Serves the int and float bindings alike, which need only fields named `condition`, `delay` and
// `duration`. The queue is passed by reference because `_sequence` is private to its binding; it
// is cleared in ScaleTo, then replaced by the result.
template <class Binding, class T>
void ScaleByRange(Binding& b, ShowHideQueue& sequence, T value) {
  const TfRef tf = Target(b);
  const bool target = b.condition.Contains(value);
  tf->Owner().SetActive(true);
  const Vector3 from = tf->LocalScale();
  sequence = ScaleTo(sequence, tf, from, target, b.delay, b.duration);
}

}  // namespace

void BindActiveScale::OnValue(const bool& value) {
  const TfRef tf = Target(*this);
  const bool target = value != invert;
  tf->Owner().SetActive(true);
  const Vector3 from = tf->LocalScale();
  // Played directly, not as a queue step, so a later Clear cannot drop it.
  PlayAt(target ? fxShow : fxHide, tf);
  _sequence = ScaleTo(_sequence, tf, from, target, std::nullopt, duration);
}

void BindActiveScaleIntRange::OnValue(const int& value) { ScaleByRange(*this, _sequence, value); }

void BindActiveScaleFloatRange::OnValue(const float& value) { ScaleByRange(*this, _sequence, value); }

void BindActiveTRSIntRange::OnValue(const int& value) {
  const TfRef tf = Target(*this);
  const bool target = condition.Contains(value);
  tf->Owner().SetActive(true);
  struct Pose {
    Vector3 pos, rot, scale;
  };
  // The start is whatever pose the object has now, so a change of direction halfway causes no
  // jump.
  const Pose from{tf->LocalPosition(), tf->LocalEulerAngles(), tf->LocalScale()};
  const Pose to = target ? Pose{Vector3(0), Vector3(0), Vector3(1)} : Pose{offTranslation, offRotation, offScale};
  if (_sequence) _sequence->Clear();
  _sequence = EZ::Spawn();
  _sequence->Delay(delay);
  // The curve is copied, so editing the field does not alter a running blend. No later step snaps
  // to `to`: a curve that ends at 0.8 leaves the object 80% of the way there.
  _sequence->Tween(duration, [tf, from, to, c = curve](const EZData& d) {
    const float a = EZCurve::Clamp01(c.Evaluate(d.Linear));
    tf->SetLocalPosition(Lerp(from.pos, to.pos, a));
    tf->SetLocalEulerAngles(Lerp(from.rot, to.rot, a));
    tf->SetLocalScale(Lerp(from.scale, to.scale, a));
  });
  _sequence->Call([tf, target](const EZData&) { tf->Owner().SetActive(target); });
}

// Only a successful lookup is kept. After a failure the next value searches again and repeats the
// warning, so a panel added later is still found.
engine::Ref<engine::RectTransform> BindCanvasTranslate::Window() {
  if (_window.IsNull()) {
    engine::Object* first = Owner().ChildCount() > 0 ? Owner().Child(0) : nullptr;
    auto* panel = first != nullptr ? first->GetComponent<engine::RectTransform>() : nullptr;
    if (panel == nullptr) {
      engine::Console::LogWarning("BindCanvasTranslate on " + Owner().Name() +
                                      " needs a first child with a RectTransform; only the canvas is switched",
                                  this);
      return {};
    }
    _window = panel;
  }
  return _window;
}

void BindCanvasTranslate::OnValue(const bool& value) {
  const engine::Ref<engine::Canvas> canvas = ResolveComponent<engine::Canvas>(true);
  const engine::Ref<engine::CanvasGroup> group = ResolveComponent<engine::CanvasGroup>(true);
  const engine::Ref<engine::UiRaycaster> raycaster = ResolveComponent<engine::UiRaycaster>(false);
  canvas->SetEnabled(true);
  group->SetEnabled(true);
  // No input while the panel moves.
  if (!raycaster.IsNull()) raycaster->SetEnabled(false);

  const engine::Ref<engine::RectTransform> window = Window();
  struct Form {
    Vector2 pos, scale;
    float alpha;
  };
  // Position and scale here are placeholders for the case without a panel, where the steps use the
  // alpha alone.
  Form from{Vector2(0), Vector2(1), group->Alpha()};
  if (!window.IsNull()) {
    const Vector3 s = window->Owner().Tf().LocalScale();
    from.pos = window->AnchoredPosition();
    from.scale = Vector2(s.x, s.y);
  }
  const Form to = value ? Form{Vector2(0), Vector2(1), 1.f} : Form{offPos, offScale, 0.f};

  // Forwarding writes the old slide's end form, but `from` already holds what was on screen. A
  // hide interrupted at alpha 0.4 drops to 0 here, and the new slide blends from 0.4 again.
  if (_sequence) _sequence->Forward();
  _sequence = EZ::Spawn();
  _sequence->Tween(duration, [window, group, from, to, c = curve](const EZData& d) {
    // Left unclamped so that a curve can overshoot the position and scale: from -100 to 0, a value
    // of 1.1 puts the panel at 10.
    const float a = c.Evaluate(d.Linear);
    if (!window.IsNull()) {
      window->SetAnchoredPosition(Lerp(from.pos, to.pos, a));
      // Panels are flat: depth is written as 0.
      window->Owner().Tf().SetLocalScale(Vector3(Lerp(from.scale, to.scale, a), 0.f));
    }
    // Clamped, unlike the movement, so the alpha stays between its start and end values.
    group->SetAlpha(from.alpha + EZCurve::Clamp01(a) * (to.alpha - from.alpha));
  });
  // Input returns only here, after a completed show. The raycaster is optional and is checked
  // again when the step runs.
  _sequence->Call([canvas, group, raycaster, value](const EZData&) {
    canvas->SetEnabled(value);
    group->SetEnabled(value);
    if (auto* r = raycaster.TryGet()) r->SetEnabled(value);
  });
}

// The queue is empty if no value has arrived before the start.
void BindCanvasTranslate::OnStart() {
  if (_sequence) _sequence->Forward();
}

}  // namespace Core::MVVM::ViewModels
