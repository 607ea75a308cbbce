#pragma once
// Authored value curves: an AnimationCurve of keyframes evaluated by cubic
// Hermite segments, and a Gradient of colour and alpha keys. Both are plain
// values (copied by Instantiate like any field) and evaluate without allocating.

#include <initializer_list>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;   // slope arriving at the key
  float outTangent = 0;  // slope leaving the key
  // An infinite tangent on either side of a segment holds the left key's value
  // until the right key (a step).
  friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  // Keys in any order; they are kept sorted by time.
  AnimationCurve(std::initializer_list<Keyframe> keys);
  explicit AnimationCurve(std::vector<Keyframe> keys);

  static AnimationCurve Constant(float timeStart, float timeEnd, float value);
  static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
  static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

  // No key: 0. One key: its value everywhere. Outside the key range: the value
  // of the nearest end key.
  float Evaluate(float time) const;

  const std::vector<Keyframe>& Keys() const { return keys_; }
  std::size_t Length() const { return keys_.size(); }
  // Inserts in time order and returns the index; a key at an existing time is refused (-1).
  int AddKey(const Keyframe& key);
  int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0, 0}); }
  void RemoveKey(std::size_t index);
  void SetKeys(std::vector<Keyframe> keys);

  friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

 private:
  std::vector<Keyframe> keys_;
};

struct GradientColorKey {
  Color color{1, 1, 1, 1};  // alpha of the colour is ignored
  float time = 0;
  friend bool operator==(const GradientColorKey&, const GradientColorKey&) = default;
};

struct GradientAlphaKey {
  float alpha = 1;
  float time = 0;
  friend bool operator==(const GradientAlphaKey&, const GradientAlphaKey&) = default;
};

enum class GradientMode {
  Blend,  // linear between neighbouring keys
  Fixed,  // the first key at or after the time
};

class Gradient {
 public:
  // Opaque white everywhere.
  Gradient() = default;
  Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
           GradientMode mode = GradientMode::Blend);

  // Time is clamped to [0, 1]; before the first key and after the last the end
  // key's value holds. No colour key: white; no alpha key: 1.
  Color Evaluate(float time) const;

  void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
  const std::vector<GradientColorKey>& ColorKeys() const { return colorKeys_; }
  const std::vector<GradientAlphaKey>& AlphaKeys() const { return alphaKeys_; }
  GradientMode Mode() const { return mode_; }
  void SetMode(GradientMode mode) { mode_ = mode; }

  friend bool operator==(const Gradient&, const Gradient&) = default;

 private:
  std::vector<GradientColorKey> colorKeys_;
  std::vector<GradientAlphaKey> alphaKeys_;
  GradientMode mode_ = GradientMode::Blend;
};

}  // namespace engine
