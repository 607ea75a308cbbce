/*
 * Checks the Spline component: positions, tangents and lengths for linear and smooth, open and
 * closed curves. Make builds a spline on a new object, and the early tests compare its samples
 * with values worked out by hand. The later tests compare ways of reading with each other:
 * Evaluate, the position-only reads, and the moving reads one at a time or in a batch. To catch
 * stale data they change the knots, shape, closing or pose of a spline that has already been read,
 * then build a fresh one with the same settings and expect the same answers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Spline.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace engine;

// Compares each axis by itself, so a failure names the axis that is off.
void ExpectVec(const Vector3& actual, const Vector3& expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << "x";
  EXPECT_NEAR(actual.y, expected.y, tol) << "y";
  EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

class SplineTest : public brio::testing::EngineTest {
 protected:
  // Sets the knots, shape and closing in the component's setup callback. Each call makes an object
  // of its own, so a test can hold several splines side by side.
  Spline& Make(std::vector<Vector3> knots, SplineShape shape, bool closed = false) {
    return CreateObject("Spline")->AddComponent<Spline>([&](Spline& s) {
      s.SetKnots(knots);
      s.SetShape(shape);
      s.SetClosed(closed);
    });
  }
};

TEST_F(SplineTest, OpenSplinesClampOutsideTheRange) {
  // Two legs of 10 units at a right angle, so t = 0.5 is the corner.
  Spline& s = Make({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, SplineShape::Linear);
  ASSERT_FLOAT_EQ(s.Length(), 20.f);
  struct Case {
    float t;
    Vector3 position, tangent;
  };
  // t is a share of the length: 0.25 * 20 = 5 units, halfway along the first leg, and 0.75 * 20 =
  // 15, which is 5 units into the second, at (10, 0, 5). Values below 0 or above 1 give the end
  // point with the direction of its leg.
  const Case cases[] = {{0.f, {0, 0, 0}, {1, 0, 0}},        {-0.01f, {0, 0, 0}, {1, 0, 0}},
                        {-1.f / 20.f, {0, 0, 0}, {1, 0, 0}}, {-5.f, {0, 0, 0}, {1, 0, 0}},
                        {0.25f, {5, 0, 0}, {1, 0, 0}},       {0.75f, {10, 0, 5}, {0, 0, 1}},
                        {1.f, {10, 0, 10}, {0, 0, 1}},       {1.2f, {10, 0, 10}, {0, 0, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    const SplineSample sample = s.Evaluate(c.t);
    ExpectVec(sample.position, c.position);
    ExpectVec(sample.tangent, c.tangent);
    ExpectVec(sample.up, {0, 1, 0});
  }
}

TEST_F(SplineTest, ClosedSplinesWrap) {
  // A square of side 10. The closing edge from the last knot back to the first counts in the
  // length, hence 40 and not 30.
  Spline& s = Make({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}}, SplineShape::Linear, true);
  ASSERT_FLOAT_EQ(s.Length(), 40.f);
  ExpectVec(s.EvaluatePosition(1.25f), s.EvaluatePosition(0.25f));
  ExpectVec(s.EvaluatePosition(-0.25f), s.EvaluatePosition(0.75f));
  // 0.875 * 40 = 35 units, which is 5 into the closing edge from (0, 0, 10) to the origin, so the
  // tangent points along -z.
  ExpectVec(s.EvaluatePosition(0.875f), {0, 0, 5});  // on the closing edge
  ExpectVec(s.EvaluateTangent(0.875f), {0, 0, -1});
}

TEST_F(SplineTest, SmoothSplinesAreParametrisedByArcLength) {
  Spline& s = Make({{0, 0, 0}, {6, 0, 2}, {10, 0, 10}, {4, 0, 16}}, SplineShape::Smooth);
  const float length = s.Length();
  // The straight lines between the knots add up to about 23.7, and a curve through the knots
  // cannot be shorter, so 20 is a loose lower bound.
  ASSERT_GT(length, 20.f);
  // Places 1 / length apart lie one unit apart along the curve.
  Vector3 prev = s.EvaluatePosition(0);
  for (int i = 1; i <= static_cast<int>(length); ++i) {
    const Vector3 p = s.EvaluatePosition(static_cast<float>(i) / length);
    const float step = Vectors::Distance(p, prev);
    // A chord is a little shorter than its arc, hence the tolerance. Sampling evenly by the
    // curve's own parameter instead of by length would give uneven steps here.
    EXPECT_NEAR(step, 1.f, 0.02f) << i;  // chord of a unit arc
    prev = p;
    EXPECT_NEAR(Vectors::Length(s.EvaluateTangent(static_cast<float>(i) / length)), 1.f, 1e-4f);
  }
  ExpectVec(s.EvaluatePosition(0), {0, 0, 0});
  ExpectVec(s.EvaluatePosition(1), {4, 0, 16});
}

TEST_F(SplineTest, FollowsItsTransformAndSurvivesDegenerateKnots) {
  Spline& s = Make({{0, 0, 0}, {0, 0, 4}}, SplineShape::Linear);
  s.GetTransform().SetPosition({1, 2, 3});
  s.GetTransform().SetEulerAngles({0, 90, 0});
  // A turn of 90 degrees about y takes the knot (0, 0, 4) to (4, 0, 0); adding the position (1, 2,
  // 3) gives (5, 2, 3).
  ExpectVec(s.EvaluatePosition(1), {5, 2, 3});
  ExpectVec(s.EvaluateTangent(0.5f), {1, 0, 0});
  s.GetTransform().SetLocalScale({2, 2, 2});
  // Length is measured in world space: 4 units scaled by 2.
  EXPECT_NEAR(s.Length(), 8.f, 1e-4f);

  Spline& one = Make({{1, 0, 0}}, SplineShape::Smooth);
  EXPECT_EQ(one.Length(), 0.f);
  ExpectVec(one.EvaluatePosition(0.5f), {1, 0, 0});
  // One knot has no direction of its own, so the tangent falls back to +z.
  ExpectVec(one.EvaluateTangent(0.5f), {0, 0, 1});

  // Two knots in one place give a segment of length 0, where dividing by the length would give
  // NaN.
  Spline& same = Make({{2, 0, 0}, {2, 0, 0}}, SplineShape::Smooth);
  const SplineSample sample = same.Evaluate(0.5f);
  EXPECT_FALSE(std::isnan(sample.position.x) || std::isnan(sample.tangent.x));
  ExpectVec(sample.position, {2, 0, 0});
}

TEST_F(SplineTest, ThePositionAloneIsTheSampledPosition) {
  Spline& open = Make({{0, 0, 0}, {6, 0, 2}, {10, 0, 10}}, SplineShape::Smooth);
  Spline& closed = Make({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}}, SplineShape::Linear, true);
  Spline& one = Make({{1, 0, 0}}, SplineShape::Smooth);
  // No knots at all. The test does not say which position this gives, just that both reads agree
  // on it.
  Spline& none = Make({}, SplineShape::Linear);
  open.GetTransform().SetPosition({1, 2, 3});
  const float ts[] = {-1.f, 0.f, 0.3f, 0.999f, 1.f, 1.7f, NAN, INFINITY};
  for (Spline* s : {&open, &closed, &one, &none})
    for (float t : ts) {
      SCOPED_TRACE(t);
      // NaN is not equal to itself, so this exact comparison also shows that neither read returns
      // NaN when t is NaN or infinite.
      EXPECT_EQ(s->EvaluatePosition(t), s->Evaluate(t).position);
    }
}

// A moving read (a belt's slots) skips the read cache: it must still give what
// a read through the cache gives, and what a spline never read before gives,
// after the knots and the pose change under it.
TEST_F(SplineTest, MovingReadsMatchCachedAndFreshReadsThroughChanges) {
  struct Case {
    const char* name;
    std::vector<Vector3> knots;
    SplineShape shape;
    bool closed;
  };
  const Case cases[] = {
      {"closed linear loop", {{0, 0, 0}, {6, 0, 0}, {6, 0, 6}, {0, 0, 6}}, SplineShape::Linear, true},
      {"open smooth curve", {{0, 0, 0}, {6, 0, 2}, {10, 3, 10}}, SplineShape::Smooth, false},
      {"closed smooth loop", {{0, 0, 0}, {8, 0, 0}, {8, 2, 8}}, SplineShape::Smooth, true},
      {"one knot", {{1, 0, 0}}, SplineShape::Linear, false},
  };
  // Includes places outside [0, 1]. On the square loop 0.25 and 0.5 fall exactly on corners and
  // 0.7501 just past one.
  const float ts[] = {-0.2f, 0.f, 0.1234f, 0.25f, 0.5f, 0.7501f, 1.f, 1.3f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spline& s = Make(c.knots, c.shape, c.closed);
    // Run after each change to s. It compares the batch with single moving reads, those with
    // cached reads, and both with a spline built from the current state.
    const auto check = [&](const char* step) {
      SCOPED_TRACE(step);
      Spline& fresh = Make({}, c.shape, c.closed);
      fresh.SetKnots(s.Knots());
      // Copies position and rotation but not scale, which this test leaves alone.
      fresh.GetTransform().SetPositionAndRotation(s.GetTransform().Position(), s.GetTransform().Rotation());
      // The batch read first, so that it is the one to meet the change.
      std::vector<SplineSample> batch(std::size(ts));
      // The results go into the caller's storage, sized beforehand to one sample for each t.
      s.EvaluateMoving(ts, batch);
      for (std::size_t k = 0; k < std::size(ts); ++k) {
        SCOPED_TRACE(ts[k]);
        const SplineSample one = s.EvaluateMoving(ts[k]);
        EXPECT_EQ(batch[k].position, one.position);
        EXPECT_EQ(batch[k].tangent, one.tangent);
      }
      for (float t : ts) {
        SCOPED_TRACE(t);
        const SplineSample moving = s.EvaluateMoving(t);
        const SplineSample cached = s.Evaluate(t);
        // Reads of the same spline must agree exactly, while the fresh one is allowed a tolerance.
        EXPECT_EQ(moving.position, cached.position);
        EXPECT_EQ(moving.tangent, cached.tangent);
        EXPECT_EQ(s.EvaluatePositionMoving(t), cached.position);
        const SplineSample expected = fresh.Evaluate(t);
        ExpectVec(moving.position, expected.position);
        // At a corner the tangent blends the two sides over a tiny span and
        // shifts with rounding in the pose; a stale pose is far beyond this.
        ExpectVec(moving.tangent, expected.tangent, 1e-2f);
        ExpectVec(cached.up, expected.up);
      }
    };
    check("as made");
    std::vector<SplineKnot> knots = s.Knots();
    // Scales and lifts each knot, for example (6, 0, 0) to (9, 1, 0). Working on a copy of the
    // knots keeps whatever else they hold.
    for (SplineKnot& k : knots) k.position = k.position * 1.5f + Vector3(0, 1, 0);
    s.SetKnots(knots);
    check("after a knot change");
    s.GetTransform().SetPositionAndRotation({3, 0, -2}, Rotations::FromEuler(0, 90, 0));
    check("after a pose change");
    // The position stays at (3, 0, -2), so a check for changes that watched the position alone
    // would miss this one.
    s.GetTransform().SetRotation(Rotations::FromEuler(30, 0, 0));
    check("after a turn alone");
  }
}

// Reads of a linear spline take its segments from what the last rebuild kept:
// after each change of what the curve is made of, every kind of read must
// give what a spline built that way from the start gives.
TEST_F(SplineTest, ReadsFollowChangesOfKnotsShapeAndClosing) {
  // The lambdas below capture nothing, so they convert to plain function pointers.
  struct Change {
    const char* name;
    void (*apply)(Spline& s);
  };
  // The changes pile up on one spline, so their order matters: the added knot makes five, which
  // are then closed, replaced by three, smoothed, made linear and open again, and cut to two.
  const Change changes[] = {
      {"as made", [](Spline&) {}},
      {"a knot added", [](Spline& s) { s.AddKnot({-4, 0, 9}); }},
      {"closed", [](Spline& s) { s.SetClosed(true); }},
      {"knots moved", [](Spline& s) { s.SetKnots(std::vector<Vector3>{{1, 0, 1}, {7, 0, 1}, {7, 2, 7}}); }},
      {"smooth", [](Spline& s) { s.SetShape(SplineShape::Smooth); }},
      {"linear again and open", [](Spline& s) {
         s.SetShape(SplineShape::Linear);
         s.SetClosed(false);
       }},
      {"fewer knots", [](Spline& s) { s.SetKnots(std::vector<Vector3>{{0, 0, 0}, {0, 0, 5}}); }},
  };
  const float ts[] = {-0.3f, 0.f, 0.2f, 0.45f, 0.5f, 0.8f, 0.999f, 1.f, 1.4f};
  Spline& s = Make({{0, 0, 0}, {4, 0, 0}, {4, 0, 6}, {0, 0, 6}}, SplineShape::Linear);
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    // Without these reads nothing old would be stored, and a missed invalidation would go
    // unnoticed.
    for (float t : ts) s.Evaluate(t);  // reads from before the change, to be dropped
    c.apply(s);
    // Takes shape and closing from s after the change, so it always matches the current step.
    // Neither spline is moved, so the results can be compared exactly, with no tolerance.
    Spline& fresh = Make({}, s.Shape(), s.Closed());
    fresh.SetKnots(s.Knots());
    std::vector<SplineSample> batch(std::size(ts));
    // Read before Length and Evaluate, so the batch is the first to meet the change.
    s.EvaluateMoving(ts, batch);
    EXPECT_EQ(s.Length(), fresh.Length());
    for (std::size_t k = 0; k < std::size(ts); ++k) {
      SCOPED_TRACE(ts[k]);
      const SplineSample expected = fresh.Evaluate(ts[k]);
      EXPECT_EQ(s.Evaluate(ts[k]).position, expected.position);
      EXPECT_EQ(s.Evaluate(ts[k]).tangent, expected.tangent);
      EXPECT_EQ(s.EvaluatePosition(ts[k]), expected.position);
      EXPECT_EQ(s.EvaluatePositionMoving(ts[k]), expected.position);
      EXPECT_EQ(batch[k].position, expected.position);
      EXPECT_EQ(batch[k].tangent, expected.tangent);
    }
  }
}

}  // namespace
