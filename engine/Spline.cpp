#include "engine/Spline.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace engine {
namespace {
constexpr int kSamplesPerSegment = 48;

// Scalars::Repeat(x, length), bit for bit, returning x itself when it lies
// well inside (0, length): there x / length rounds below 1 and the wrap takes
// off an exact 0. Most reads are inside; this skips the call and the division.
// Trap: just below the length the quotient can round up to 1 and Repeat gives
// 0, and -0 comes out +0, so both edges go the long way.
inline float Wrap(float x, float length) {
  if (x > 0.f && x < length * 0.99999f) return x;
  return Scalars::Repeat(x, length);
}
}  // namespace

void Spline::SetKnots(std::vector<SplineKnot> knots) {
  knots_ = std::move(knots);
  dirty_ = true;
}

void Spline::SetKnots(const std::vector<Vector3>& positions) {
  knots_.clear();
  for (const auto& p : positions) knots_.push_back({p, Vectors::Up});
  dirty_ = true;
}

void Spline::AddKnot(const Vector3& p) {
  knots_.push_back({p, Vectors::Up});
  dirty_ = true;
}

void Spline::SetClosed(bool closed) {
  closed_ = closed;
  dirty_ = true;
}

void Spline::SetShape(SplineShape shape) {
  shape_ = shape;
  dirty_ = true;
}

void Spline::CopySettingsFrom(const Component& src, const CloneMap& map) {
  Component::CopySettingsFrom(src, map);
  const auto& s = static_cast<const Spline&>(src);
  knots_ = s.knots_;
  closed_ = s.closed_;
  shape_ = s.shape_;
  dirty_ = true;
}

std::size_t Spline::SegmentCount() const {
  const std::size_t n = knots_.size();
  if (n < 2) return 0;
  return closed_ ? n : n - 1;
}

const SplineKnot& Spline::KnotAt(long i) const {
  const long n = static_cast<long>(knots_.size());
  if (closed_) {
    // Reads ask within a lap of the ends: a step back or on saves a division.
    if (i >= n) {
      i = i < 2 * n ? i - n : i % n;
    } else if (i < 0) {
      i = i >= -n ? i + n : i % n;
      if (i < 0) i += n;
    }
  } else {
    i = std::clamp(i, 0L, n - 1);
  }
  return knots_[static_cast<std::size_t>(i)];
}

Vector3 Spline::LocalPoint(float u) const {
  if (shape_ == SplineShape::Linear) {
    // Inside the curve the floor and the clamps below change nothing: the
    // same sums from the segment kept by Rebuild, without the knot lookups.
    const std::size_t count = spans_.size();
    if (u >= 0.f && u < static_cast<float>(count)) {
      const auto i = static_cast<std::size_t>(u);
      const Span& s = spans_[i];
      return s.from + s.step * (u - static_cast<float>(i));
    }
  }
  const long segs = static_cast<long>(SegmentCount());
  long i = std::clamp(static_cast<long>(std::floor(u)), 0L, segs - 1);
  const float f = std::clamp(u - static_cast<float>(i), 0.f, 1.f);
  const Vector3 p1 = KnotAt(i).position, p2 = KnotAt(i + 1).position;
  if (shape_ == SplineShape::Linear) return p1 + (p2 - p1) * f;
  // Open ends mirror the neighbour so the curve leaves the end knot along the chord.
  const bool openStart = !closed_ && i == 0;
  const bool openEnd = !closed_ && i + 1 == static_cast<long>(knots_.size()) - 1;
  const Vector3 p0 = openStart ? p1 * 2.f - p2 : KnotAt(i - 1).position;
  const Vector3 p3 = openEnd ? p2 * 2.f - p1 : KnotAt(i + 2).position;
  const float f2 = f * f, f3 = f2 * f;
  return 0.5f * ((2.f * p1) + (-p0 + p2) * f + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * f2 +
                 (-p0 + 3.f * p1 - 3.f * p2 + p3) * f3);
}

Vector3 Spline::LocalUp(float u) const {
  const long segs = static_cast<long>(SegmentCount());
  long i = std::clamp(static_cast<long>(std::floor(u)), 0L, segs - 1);
  const float f = std::clamp(u - static_cast<float>(i), 0.f, 1.f);
  const Vector3 up = Vectors::Normalize(KnotAt(i).up + (KnotAt(i + 1).up - KnotAt(i).up) * f);
  return up == Vectors::Zero ? Vectors::Up : up;
}

void Spline::Rebuild() const {
  const Transform& tf = GetTransform();  // this runs on every read
  const std::uint32_t poseVersion = tf.WorldVersion();
  if (!dirty_ && poseVersion == builtVersion_) return;
  builtVersion_ = poseVersion;
  const glm::mat4 m = tf.LocalToWorldMatrix();
  const Quaternion rotation = tf.Rotation();
  // A pose written again unchanged keeps the table and the reads, which use
  // the matrix and the rotation only (a table-less spline reads the pose itself).
  const bool same = !dirty_ && m == builtFor_;
  if (!same || rotation != builtRotation_ || table_.empty()) ForgetReads();
  builtRotation_ = rotation;
  if (same) return;
  builtFor_ = m;
  dirty_ = false;
  table_.clear();
  spans_.clear();
  const std::size_t segs = SegmentCount();
  if (segs == 0) return;
  if (shape_ == SplineShape::Linear) {
    spans_.reserve(segs);
    for (std::size_t i = 0; i < segs; ++i) {
      const Vector3 p1 = KnotAt(static_cast<long>(i)).position, p2 = KnotAt(static_cast<long>(i) + 1).position;
      spans_.push_back({p1, p2 - p1});
    }
  }
  const int total = static_cast<int>(segs) * kSamplesPerSegment;
  table_.reserve(static_cast<std::size_t>(total) + 1);
  Vector3 prev = Vector3(m * glm::vec4(LocalPoint(0.f), 1));
  float dist = 0.f;
  table_.push_back({0.f, 0.f});
  for (int k = 1; k <= total; ++k) {
    const float u = static_cast<float>(k) / kSamplesPerSegment;
    const Vector3 p = Vector3(m * glm::vec4(LocalPoint(u), 1));
    dist += Vectors::Distance(p, prev);
    prev = p;
    table_.push_back({u, dist});
  }
}

float Spline::Length() const {
  Rebuild();
  return table_.empty() ? 0.f : table_.back().distance;
}

float Spline::Normalised(float t) const {
  if (!std::isfinite(t)) t = 0.f;
  return closed_ ? Wrap(t, 1.f) : Scalars::Clamp01(t);
}

float Spline::ParamAt(float t) const {
  t = Normalised(t);
  const float length = table_.back().distance;
  const float want = t * length;
  // First sample at or beyond the wanted distance. Samples lie near even
  // steps of distance where segments are alike: start from the even guess and
  // take a few steps, else search the whole table.
  const auto it = [&] {
    const std::size_t size = table_.size();
    std::size_t k = static_cast<std::size_t>(t * static_cast<float>(size - 1));
    if (k >= size) k = size - 1;
    for (int step = 0; step < 4; ++step) {
      if (k > 0 && table_[k - 1].distance >= want) {
        --k;
      } else if (k < size && table_[k].distance < want) {
        ++k;
      } else {
        return table_.begin() + static_cast<std::ptrdiff_t>(k);
      }
    }
    return std::lower_bound(table_.begin(), table_.end(), want,
                            [](const Sample& s, float d) { return s.distance < d; });
  }();
  if (it == table_.begin()) return 0.f;
  if (it == table_.end()) return table_.back().segmentParam;
  const Sample& b = *it;
  const Sample& a = *(it - 1);
  const float span = b.distance - a.distance;
  const float f = span > 0.f ? (want - a.distance) / span : 0.f;
  return a.segmentParam + (b.segmentParam - a.segmentParam) * f;
}

void Spline::ForgetReads() const {
  if (!memoUsed_) return;
  for (Memo& m : memo_) m.have = 0;
  memoUsed_ = false;
}

Spline::Memo& Spline::MemoFor(float t) const {
  if (memo_.empty()) memo_.resize(kMemoSize);
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(t);
  static_assert(kMemoSize == 256, "the index below takes the top 8 bits");
  std::uint32_t h = bits;  // a 32-bit mixing finaliser: every bit of t reaches the top ones
  h ^= h >> 16;
  h *= 0x85ebca6bu;
  h ^= h >> 13;
  h *= 0xc2b2ae35u;
  h ^= h >> 16;
  const std::size_t home = h >> 24;
  // A few slots from the hashed one: a hit, else the first empty, else the
  // home slot is taken over.
  Memo* free = nullptr;
  for (std::size_t k = 0; k < kMemoProbes; ++k) {
    Memo& m = memo_[(home + k) % kMemoSize];
    if (m.have != 0 && m.key == bits) return m;
    if (m.have == 0 && free == nullptr) free = &m;
  }
  Memo& m = free != nullptr ? *free : memo_[home];
  m.key = bits;
  m.have = 0;
  memoUsed_ = true;
  return m;
}

Vector3 Spline::EvaluatePosition(float t) const {
  Rebuild();
  Memo& m = MemoFor(Normalised(t));
  if (m.have == 0) {
    m.sample.position = ComputePosition(t);
    m.have = kPositionOnly;
  }
  return m.sample.position;
}

SplineSample Spline::Evaluate(float t) const {
  Rebuild();
  Memo& m = MemoFor(Normalised(t));
  if (m.have != kFull) {
    m.sample = Compute(t, true);
    m.have = kFull;
  }
  return m.sample;
}

SplineSample Spline::EvaluateMoving(float t) const {
  Rebuild();
  return Compute(t, false);
}

// Flattened like Compute, whose numbers it gives. The places go through each
// stage together, a few at a time: the divisions and roots of neighbouring
// places, which do not wait on one another, then overlap.
[[gnu::flatten]] void Spline::EvaluateMoving(std::span<const float> ts, std::span<SplineSample> out) const {
  Rebuild();
  const std::size_t n = std::min(ts.size(), out.size());
  if (table_.empty()) {
    for (std::size_t k = 0; k < n; ++k) out[k] = Compute(ts[k], false);
    return;
  }
  constexpr std::size_t kBlock = 16;
  float u[kBlock];
  Vector3 tangent[kBlock];
  for (std::size_t first = 0; first < n; first += kBlock) {
    const std::size_t count = std::min(kBlock, n - first);
    for (std::size_t j = 0; j < count; ++j) u[j] = ParamAt(ts[first + j]);
    for (std::size_t j = 0; j < count; ++j) {
      out[first + j].position = WorldPoint(u[j]);
      tangent[j] = Chord(u[j]);
    }
    for (std::size_t j = 0; j < count; ++j) tangent[j] = Vectors::Normalize(tangent[j]);
    for (std::size_t j = 0; j < count; ++j) {
      SplineSample& s = out[first + j];
      s.tangent = TangentFrom(tangent[j], u[j]);
      s.up = SplineSample{}.up;
    }
  }
}

Vector3 Spline::EvaluatePositionMoving(float t) const {
  Rebuild();
  return ComputePosition(t);
}

// Flattened: the curve and table reads are small and run per item per frame.
[[gnu::flatten]] Vector3 Spline::ComputePosition(float t) const {
  if (table_.empty()) {
    const Transform& tf = GetTransform();
    return knots_.empty() ? tf.Position() : tf.TransformPoint(knots_.front().position);
  }
  return WorldPoint(ParamAt(t));
}

Vector3 Spline::WorldPoint(float u) const { return Vector3(builtFor_ * glm::vec4(LocalPoint(u), 1)); }

Vector3 Spline::Chord(float u) const {
  const float maxU = static_cast<float>(SegmentCount());
  constexpr float h = 1e-3f;
  float u0 = u - h, u1 = u + h;
  if (!closed_) {
    u0 = std::max(0.f, u0);
    u1 = std::min(maxU, u1);
  }
  auto wrap = [&](float x) { return closed_ ? Wrap(x, maxU) : x; };
  return WorldPoint(wrap(u1)) - WorldPoint(wrap(u0));
}

Vector3 Spline::TangentFrom(Vector3 tangent, float u) const {
  if (tangent == Vectors::Zero) {
    // A knot repeated in place: take the direction of the nearest chord.
    const float maxU = static_cast<float>(SegmentCount());
    tangent = Vectors::Normalize(WorldPoint(std::min(maxU, u + 0.05f)) - WorldPoint(std::max(0.f, u - 0.05f)));
  }
  // The pose is the one the table was built for (Rebuild runs before every
  // read): its rotation stands in for the transform's.
  return tangent == Vectors::Zero ? builtRotation_ * Vector3(0, 0, 1) : tangent;
}

[[gnu::flatten]] SplineSample Spline::Compute(float t, bool withUp) const {
  SplineSample out;
  if (table_.empty()) {
    const Transform& tf = GetTransform();
    out.position = knots_.empty() ? tf.Position() : tf.TransformPoint(knots_.front().position);
    out.tangent = tf.Forward();
    if (withUp) out.up = knots_.empty() ? tf.Up() : Vectors::Normalize(tf.TransformDirection(knots_.front().up));
    return out;
  }
  const float u = ParamAt(t);
  out.position = WorldPoint(u);
  out.tangent = TangentFrom(Vectors::Normalize(Chord(u)), u);
  if (!withUp) return out;
  out.up = Vectors::Normalize(builtRotation_ * LocalUp(u));
  if (out.up == Vectors::Zero) out.up = Vectors::Up;
  return out;
}

}  // namespace engine
