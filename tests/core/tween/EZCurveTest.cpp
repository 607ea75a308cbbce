/*
 * Compares the easing curves with known values at chosen points. Each curve is reached in two
 * ways, as a static function of EZCurve and as a member of EZData that applies it to the step's
 * own progress, and both must agree. Nothing is ticked, so the tests need no world.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/tween/EZCurve.h"
#include "core/tween/EZData.h"
#include "core/tween/EZQueue.h"

namespace {

using Core::Tween::EZ;
using Core::Tween::EZCurve;
using Core::Tween::EZData;

TEST(EZCurveTest, EasingValues) {
  struct Case {
    const char* name;
    float (*curve)(float);
    float (EZData::*member)() const;
    float t;
    // QuadInOut blends the two halves by `t`: at 0.25 the In curve gives 0.0625 and the Out curve
    // 0.4375, so the result is 0.0625 + 0.25 * 0.375 = 0.15625.
    float expected;
  } cases[] = {
      {"QuadIn", EZCurve::QuadIn, &EZData::QuadIn, 0.5f, 0.25f},
      {"QuadOut", EZCurve::QuadOut, &EZData::QuadOut, 0.5f, 0.75f},
      {"QuadInOut mid", EZCurve::QuadInOut, &EZData::QuadInOut, 0.5f, 0.5f},
      {"QuadInOut quarter", EZCurve::QuadInOut, &EZData::QuadInOut, 0.25f, 0.0625f + 0.25f * (0.4375f - 0.0625f)},
      {"QuadOutIn is QuadIn", EZCurve::QuadOutIn, &EZData::QuadOutIn, 0.7f, 0.49f},
      {"QuintIn", EZCurve::QuintIn, &EZData::QuintIn, 0.5f, 0.03125f},
      {"QuintOut", EZCurve::QuintOut, &EZData::QuintOut, 0.5f, 0.96875f},
      {"QuintInOut end", EZCurve::QuintInOut, &EZData::QuintInOut, 1.f, 1.f},
      {"QuintOutIn is QuintIn", EZCurve::QuintOutIn, &EZData::QuintOutIn, 0.5f, 0.03125f},
      {"BackIn dips", EZCurve::BackIn, &EZData::BackIn, 0.42f, -0.1f},
      {"BackOut overshoots", EZCurve::BackOut, &EZData::BackOut, 0.58f, 1.1f},
      {"BackOut end", EZCurve::BackOut, &EZData::BackOut, 1.f, 1.f},
      {"BackInOut start", EZCurve::BackInOut, &EZData::BackInOut, 0.f, 0.f},
      {"BackOutIn is BackIn", EZCurve::BackOutIn, &EZData::BackOutIn, 0.42f, -0.1f},
      {"Bounce middle", EZCurve::Bounce, &EZData::Bounce, 0.5f, 0.25f},
      {"Bounce end", EZCurve::Bounce, &EZData::Bounce, 1.f, 0.f},
  };
  // EZData refers to a queue, so one is spawned to fill that place; it gets no steps.
  auto q = EZ::Spawn();
  for (const auto& c : cases) {
    EXPECT_NEAR(c.curve(c.t), c.expected, 1e-3f) << c.name;
    const EZData d{*q, c.t, 0.f};
    // Exact equality, unlike the tolerance above, since both ways must do the same calculation.
    EXPECT_EQ((d.*c.member)(), c.curve(c.t)) << c.name;
  }
  EXPECT_EQ(EZCurve::B2, EZCurve::B1 + 1.f);
  // Out-in curves leave the In curve only past the end of a step.
  EXPECT_FLOAT_EQ(EZCurve::QuadOutIn(2.f), EZCurve::QuadOut(2.f));
}

}  // namespace
