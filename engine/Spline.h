#pragma once
// Splines: a curve through knots in the object's local space, read in world
// space at a normalised distance t (0 at the first knot, 1 at the end), so
// places 1 / Length() apart lie one world unit apart along the curve.
//
//  - Open splines clamp t to [0, 1] (-0.01 reads the start, 1.2 the end).
//  - Closed splines run back to the first knot and wrap t (1.25 reads 0.25).
//  - The tangent is normalised; the up vector is the knots' up blended along
//    the curve and turned with the object.
// The arc-length table is rebuilt when the knots or the object's pose change.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

struct SplineKnot {
  Vector3 position{0, 0, 0};
  Vector3 up{0, 1, 0};
  friend bool operator==(const SplineKnot&, const SplineKnot&) = default;
};

enum class SplineShape {
  Linear,  // straight segments between knots
  Smooth,  // a curve through every knot (Catmull-Rom)
};

struct SplineSample {
  Vector3 position{0, 0, 0};
  Vector3 tangent{0, 0, 1};
  Vector3 up{0, 1, 0};
};

class Spline : public Component {
  BRIO_COMPONENT(Spline, Component)

 public:
  const std::vector<SplineKnot>& Knots() const { return knots_; }
  void SetKnots(std::vector<SplineKnot> knots);
  void SetKnots(const std::vector<Vector3>& positions);
  void AddKnot(const Vector3& localPosition);
  bool Closed() const { return closed_; }
  void SetClosed(bool closed);
  SplineShape Shape() const { return shape_; }
  void SetShape(SplineShape shape);

  // World length along the curve; 0 with fewer than two knots.
  float Length() const;
  SplineSample Evaluate(float t) const;
  // Evaluate(t).position, without working out the tangent and the up vector.
  Vector3 EvaluatePosition(float t) const;
  Vector3 EvaluateTangent(float t) const { return Evaluate(t).tangent; }
  Vector3 EvaluateUp(float t) const { return Evaluate(t).up; }
  // Evaluate(t) with the up vector left at its default, for a place that
  // moves on every read (a belt's slots never read the same t twice): worked
  // out afresh, without the read cache that it would only churn.
  SplineSample EvaluateMoving(float t) const;
  // EvaluateMoving(ts[k]) into out[k] for every k (out holds at least as
  // many), the pose checked once for them all.
  void EvaluateMoving(std::span<const float> ts, std::span<SplineSample> out) const;
  Vector3 EvaluatePositionMoving(float t) const;

  void CopySettingsFrom(const Component& src, const CloneMap& map) override;

 private:
  struct Sample {
    float segmentParam;  // segment index + fraction
    float distance;      // world distance from the start
  };
  void Rebuild() const;
  // The segment parameter at normalised distance t (after Rebuild, on a
  // non-empty table).
  float ParamAt(float t) const;
  // t as every read takes it: wrapped on a closed spline, clamped on an open
  // one, 0 when not finite. Reads are remembered by it, so places past an
  // open spline's ends share one.
  float Normalised(float t) const;
  std::size_t SegmentCount() const;
  Vector3 LocalPoint(float segmentParam) const;
  Vector3 LocalUp(float segmentParam) const;
  const SplineKnot& KnotAt(long i) const;
  SplineSample Compute(float t, bool withUp) const;
  // Compute's stages, after Rebuild on a non-empty table: the world point at
  // segment parameter u, the chord across u that gives the tangent, and the
  // tangent from that chord normalised (a zero one falls back).
  Vector3 WorldPoint(float u) const;
  Vector3 Chord(float u) const;
  Vector3 TangentFrom(Vector3 normalisedChord, float u) const;
  Vector3 ComputePosition(float t) const;
  // Recent reads by the bits of t (queues read the same places every frame).
  struct Memo {
    std::uint32_t key = 0;
    std::uint8_t have = 0;  // kPositionOnly or kFull; 0 when empty
    SplineSample sample;
  };
  enum : std::uint8_t { kPositionOnly = 1, kFull = 2 };
  static constexpr std::size_t kMemoSize = 256;
  static constexpr std::size_t kMemoProbes = 8;
  Memo& MemoFor(float t) const;
  void ForgetReads() const;

  std::vector<SplineKnot> knots_;
  bool closed_ = false;
  SplineShape shape_ = SplineShape::Smooth;

  mutable std::vector<Sample> table_;
  // Per segment of a linear spline, its first knot and the step to the next,
  // as LocalPoint works them out from the knots (rebuilt with the table).
  struct Span {
    Vector3 from;
    Vector3 step;
  };
  mutable std::vector<Span> spans_;
  mutable glm::mat4 builtFor_{0.f};
  mutable std::uint32_t builtVersion_ = 0;  // the transform's WorldVersion() at the last check
  mutable Quaternion builtRotation_{1, 0, 0, 0};
  mutable std::vector<Memo> memo_;  // kMemoSize entries once read
  mutable bool memoUsed_ = false;
  mutable bool dirty_ = true;
};

}  // namespace engine
