/*
 * Checks curve and gradient sampling against values worked out by hand. Each test builds its
 * subject from literal keys and samples it inside, on and outside the key range. Results that go
 * through arithmetic are compared with a small tolerance, and those that should be a key's own
 * value are compared exactly. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/Curve.h"

namespace {

using engine::AnimationCurve;
using engine::Color;
using engine::Gradient;
using engine::GradientMode;
using engine::Keyframe;

TEST(AnimationCurveTest, EvaluatesHermiteSegmentsAndClampsOutsideTheKeys) {
  // One rising segment 0 -> 1 with slope 1 at both ends is the identity line;
  // with flat tangents it is the smoothstep 3s^2 - 2s^3.
  const AnimationCurve line = AnimationCurve::Linear(0, 0, 1, 1);
  const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  // Key times 2 and 4 make the sampler rescale time to the segment: t = 2.5 is s = 0.25, the
  // smoothstep gives 0.15625, and 10 + 10 * 0.15625 = 11.5625.
  const AnimationCurve shifted({Keyframe{2, 10, 0, 0}, Keyframe{4, 20, 0, 0}});
  struct Case {
    const AnimationCurve* curve;
    float t;
    float expected;
  } cases[] = {
      {&line, 0.25f, 0.25f},  {&line, 0.5f, 0.5f},   {&line, -3.f, 0.f},    {&line, 7.f, 1.f},
      {&ease, 0.25f, 0.15625f}, {&ease, 0.5f, 0.5f}, {&ease, 0.75f, 0.84375f},
      {&shifted, 3.f, 15.f},  {&shifted, 1.f, 10.f}, {&shifted, 4.5f, 20.f}, {&shifted, 2.5f, 11.5625f},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.curve->Evaluate(c.t), c.expected, 1e-5f) << "t=" << c.t;
}

TEST(AnimationCurveTest, DegenerateCurves) {
  EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0.f);
  // With a single key there is no segment, so its tangents of 9 must not tilt the result before or
  // after 0.3.
  const AnimationCurve one({Keyframe{0.3f, 4, 9, 9}});
  for (float t : {-1.f, 0.3f, 2.f}) EXPECT_EQ(one.Evaluate(t), 4.f);
  const AnimationCurve constant = AnimationCurve::Constant(0, 1, 1);
  for (float t : {0.f, 0.37f, 1.f, 5.f}) EXPECT_EQ(constant.Evaluate(t), 1.f);
  // NaN reads the first key rather than poisoning what it drives.
  EXPECT_EQ(AnimationCurve::Linear(0, 2, 1, 3).Evaluate(std::numeric_limits<float>::quiet_NaN()), 2.f);
}

TEST(AnimationCurveTest, KeysStaySortedAndInfiniteTangentsStep) {
  AnimationCurve c({Keyframe{1, 1, 0, 0}, Keyframe{0, 0, 0, 0}});
  EXPECT_EQ(c.Keys().front().time, 0.f);
  // The new key lands between times 0 and 1, so the returned index is 1.
  EXPECT_EQ(c.AddKey(0.5f, 7), 1);
  EXPECT_EQ(c.AddKey(0.5f, 8), -1);  // same time refused
  EXPECT_EQ(c.Evaluate(0.5f), 7.f);

  const float inf = std::numeric_limits<float>::infinity();
  // Infinite tangents on the segment hold the first value right up to the second key's time, where
  // the value jumps.
  const AnimationCurve step({Keyframe{0, 0, 0, inf}, Keyframe{1, 1, inf, 0}});
  EXPECT_EQ(step.Evaluate(0.99f), 0.f);
  EXPECT_EQ(step.Evaluate(1.f), 1.f);
}

TEST(GradientTest, BlendsColourAndAlphaSeparatelyAndClamps) {
  // Alpha keys are value first, then time: alpha falls from 1 to 0 by t = 0.5 and stays there. At
  // 0.25 that gives alpha 0.5 while the colour is only a quarter of the way to blue.
  const Gradient g({{Color(1, 0, 0), 0.f}, {Color(0, 0, 1), 1.f}}, {{1.f, 0.f}, {0.f, 0.5f}});
  struct Case {
    float t;
    Color expected;
  } cases[] = {
      {0.f, Color(1, 0, 0, 1)},   {0.5f, Color(0.5f, 0, 0.5f, 0)}, {0.25f, Color(0.75f, 0, 0.25f, 0.5f)},
      {-2.f, Color(1, 0, 0, 1)},  {3.f, Color(0, 0, 1, 0)},
  };
  for (const auto& c : cases) {
    const Color got = g.Evaluate(c.t);
    EXPECT_NEAR(got.r, c.expected.r, 1e-6f) << c.t;
    EXPECT_NEAR(got.g, c.expected.g, 1e-6f) << c.t;
    EXPECT_NEAR(got.b, c.expected.b, 1e-6f) << c.t;
    EXPECT_NEAR(got.a, c.expected.a, 1e-6f) << c.t;
  }
}

TEST(GradientTest, DefaultsAndFixedMode) {
  EXPECT_EQ(Gradient().Evaluate(0.4f), Color::White());
  // Keys inside (0, 1): the end keys hold outside them.
  const Gradient inner({{Color(0, 1, 0), 0.2f}, {Color(0, 0, 0), 0.8f}}, {});
  EXPECT_EQ(inner.Evaluate(0.1f), Color(0, 1, 0, 1));
  EXPECT_EQ(inner.Evaluate(0.9f), Color(0, 0, 0, 1));
  // Fixed mode does not blend: 0.45 takes the next key's blue, while 0.3, exactly on a key, still
  // takes that key's red. The empty alpha list reads as alpha 1.
  const Gradient fixed({{Color(1, 0, 0), 0.3f}, {Color(0, 0, 1), 0.6f}}, {}, GradientMode::Fixed);
  EXPECT_EQ(fixed.Evaluate(0.45f), Color(0, 0, 1, 1));
  EXPECT_EQ(fixed.Evaluate(0.3f), Color(1, 0, 0, 1));
}

}  // namespace
