/*
 * Evaluates keyframe curves by cubic Hermite segments, and gradients by sampling a colour track
 * and an alpha track separately. Keys are sorted by time whenever a whole set is stored, and
 * single curve keys are inserted in place, because the evaluators find their segment by binary
 * search. Times at or beyond the end keys are answered first, which lets the search step back one
 * key without leaving the vector.
 */
#include "engine/Curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Stable, so keys that share a time keep their given order. Evaluate then jumps there: just before
// the time it heads for the first of them, and at the time it reads the last.
void SortKeys(std::vector<Keyframe>& keys) {
  std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) : keys_(keys) { SortKeys(keys_); }

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { SortKeys(keys_); }

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
  return AnimationCurve({Keyframe{timeStart, value, 0, 0}, Keyframe{timeEnd, value, 0, 0}});
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  const float dt = timeEnd - timeStart;
  // Both tangents equal the chord's slope, which reduces the Hermite cubic to a straight line: (0,
  // 10) to (2, 20) gives 5. Coincident times get 0 instead of a division by zero.
  const float slope = dt == 0 ? 0.f : (valueEnd - valueStart) / dt;
  return AnimationCurve({Keyframe{timeStart, valueStart, slope, slope}, Keyframe{timeEnd, valueEnd, slope, slope}});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
  // Flat tangents leave 3s^2 - 2s^3 of the rise: a quarter of the way through, the value has
  // covered 0.15625 of it.
  return AnimationCurve({Keyframe{timeStart, valueStart, 0, 0}, Keyframe{timeEnd, valueEnd, 0, 0}});
}

float AnimationCurve::Evaluate(float time) const {
  if (keys_.empty()) return 0.f;
  const Keyframe& first = keys_.front();
  const Keyframe& last = keys_.back();
  // Written so that a NaN time reads the first key.
  if (!(time > first.time)) return first.value;
  if (time >= last.time) return last.value;

  // First key strictly after `time`; it exists and is not the first.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& k1 = *it;
  const Keyframe& k0 = *(it - 1);
  const float dt = k1.time - k0.time;
  if (!(dt > 0)) return k1.value;
  // Must precede the polynomial: at s = 0 the tangent weights are 0, and infinity times 0 would
  // give NaN.
  if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;

  const float s = (time - k0.time) / dt;
  const float s2 = s * s;
  const float s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  // Tangents are slopes per unit of time, so dt scales them to the segment. With keys (0, 0) and
  // (2, 10), an outTangent of 4 and an inTangent of 0, time 1 gives 5 + 0.125 * 2 * 4 = 6.
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

int AnimationCurve::AddKey(const Keyframe& key) {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                             [](const Keyframe& k, float t) { return k.time < t; });
  if (it != keys_.end() && it->time == key.time) return -1;
  // Inserting may reallocate, so the index is taken from the returned iterator. Adding time 1
  // between keys at 0 and 2 returns 1.
  it = keys_.insert(it, key);
  return static_cast<int>(it - keys_.begin());
}

void AnimationCurve::RemoveKey(std::size_t index) {
  if (index < keys_.size()) keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
}

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  keys_ = std::move(keys);
  SortKeys(keys_);
}

// ---------------------------------------------------------------------------

Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
                   GradientMode mode)
    : mode_(mode) {
  SetKeys(std::move(colorKeys), std::move(alphaKeys));
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
  colorKeys_ = std::move(colorKeys);
  alphaKeys_ = std::move(alphaKeys);
  std::stable_sort(colorKeys_.begin(), colorKeys_.end(), [](auto& a, auto& b) { return a.time < b.time; });
  std::stable_sort(alphaKeys_.begin(), alphaKeys_.end(), [](auto& a, auto& b) { return a.time < b.time; });
}

namespace {

// Index pair (left, right) and blend factor for `t` among keys sorted by time.
template <class Key, class Get, class Mix>
auto Sample(const std::vector<Key>& keys, float t, GradientMode mode, Get get, Mix mix) {
  // Needs at least one key; Evaluate checks that before calling.
  if (!(t > keys.front().time)) return get(keys.front());
  if (t >= keys.back().time) return get(keys.back());
  // Unlike the curve's search, this one stops on a key exactly at t. In Fixed mode with keys at
  // 0.2 and 0.6, t = 0.4 reads the key at 0.6.
  auto it = std::lower_bound(keys.begin(), keys.end(), t, [](const Key& k, float v) { return k.time < v; });
  if (mode == GradientMode::Fixed || it->time == t) return get(*it);
  const Key& k1 = *it;
  const Key& k0 = *(it - 1);
  const float f = (t - k0.time) / (k1.time - k0.time);
  return mix(get(k0), get(k1), f);
}

}  // namespace

Color Gradient::Evaluate(float time) const {
  // NaN compares false with both bounds and would pass through clamp, so it is replaced first.
  float t = std::isnan(time) ? 0.f : std::clamp(time, 0.f, 1.f);
  Color out = Color::White();
  if (!colorKeys_.empty()) {
    out = Sample(
        colorKeys_, t, mode_, [](const GradientColorKey& k) { return k.color; },
        [](const Color& a, const Color& b, float f) {
          return Color(Lerp(a.r, b.r, f), Lerp(a.g, b.g, f), Lerp(a.b, b.b, f), 1.f);
        });
  }
  // An end key or Fixed mode returns the key's colour with its own alpha, which is discarded here
  // before the alpha track applies.
  out.a = 1.f;
  if (!alphaKeys_.empty()) {
    out.a = Sample(
        alphaKeys_, t, mode_, [](const GradientAlphaKey& k) { return k.alpha; },
        [](float a, float b, float f) { return Lerp(a, b, f); });
  }
  return out;
}

}  // namespace engine
