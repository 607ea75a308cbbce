#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace engine;

void ExpectVec(const Vector3& actual, const Vector3& expected, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << "x";
  EXPECT_NEAR(actual.y, expected.y, tol) << "y";
  EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

TEST(EulerTest, ReadBackIsNormalisedToAFullTurn) {
  struct Case {
    Vector3 set, read;
  };
  const Case cases[] = {
      {{-10, 0, 0}, {350, 0, 0}},    {{0, 0, 10}, {0, 0, 10}},     {{0, -90, 0}, {0, 270, 0}},
      {{0, 370, 0}, {0, 10, 0}},     {{30, 45, 60}, {30, 45, 60}}, {{0, 0, 350}, {0, 0, 350}},
      {{0, 0, 0}, {0, 0, 0}},        {{10, 200, 300}, {10, 200, 300}},
      {{0, -0.00001f, 0}, {0, 0, 0}},  // a hair below a full turn reads 0, not 359.99999
      // Looking straight down or up: yaw and roll share an axis, all of it reads as yaw.
      {{90, 30, 0}, {90, 30, 0}},    {{-90, 30, 0}, {270, 30, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "set " << c.set.x << "," << c.set.y << "," << c.set.z);
    ExpectVec(Rotations::ToEuler(Rotations::FromEuler(c.set)), c.read, 2e-3f);
  }
}

TEST(EulerTest, AnglesApplyZThenXThenY) {
  // Roll first turns up into -x; yaw then turns -x into +z. Yaw first would leave -x.
  ExpectVec(Rotations::FromEuler(0, 90, 90) * Vectors::Up, {0, 0, 1});
  ExpectVec(Rotations::FromEuler(0, 90, 0) * Vectors::Forward, {1, 0, 0});
  ExpectVec(Rotations::FromEuler(90, 0, 0) * Vectors::Forward, {0, -1, 0});  // positive pitch looks down
}

TEST(ScalarsTest, ClampAndRounding) {
  EXPECT_EQ(Scalars::Clamp(5.f, 3.f, 1.f), 1.f);  // lo > hi gives hi
  EXPECT_EQ(Scalars::Clamp(0.f, 3.f, 1.f), 1.f);
  EXPECT_EQ(Scalars::Clamp(2.f, 1.f, 3.f), 2.f);
  const std::pair<float, float> rounding[] = {{0.5f, 0.f}, {1.5f, 2.f}, {2.5f, 2.f}, {3.5f, 4.f},
                                              {-0.5f, 0.f}, {-1.5f, -2.f}, {2.4f, 2.f}, {2.6f, 3.f}};
  for (auto [in, out] : rounding) EXPECT_EQ(Scalars::RoundHalfToEven(in), out) << in;
  EXPECT_FLOAT_EQ(Scalars::FloatMod(7.5f, 2.f), 1.5f);
  EXPECT_FLOAT_EQ(Scalars::FloatMod(-7.5f, 2.f), -1.5f);
  EXPECT_EQ(Scalars::FloatMod(1.f, 0.f), 0.f);
  EXPECT_FLOAT_EQ(Scalars::Repeat(-0.25f, 1.f), 0.75f);
}

TEST(VectorsTest, NormaliseGivesZeroForTinyLengths) {
  EXPECT_EQ(Vectors::Normalize(Vector3(1e-5f, 0, 0)), Vectors::Zero);
  EXPECT_EQ(Vectors::Normalize(Vector3(0, 0, 0)), Vectors::Zero);
  ExpectVec(Vectors::Normalize(Vector3(2e-5f, 0, 0)), {1, 0, 0}, 1e-6f);
  ExpectVec(Vectors::Normalize(Vector3(0, 3, 4)), {0, 0.6f, 0.8f}, 1e-6f);
}

TEST(VectorsTest, InterpolationAndMoveTowards) {
  ExpectVec(Vectors::Lerp({0, 0, 0}, {10, 0, 0}, 1.5f), {10, 0, 0});
  ExpectVec(Vectors::LerpUnclamped({0, 0, 0}, {10, 0, 0}, 1.5f), {15, 0, 0});
  ExpectVec(Vectors::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
  ExpectVec(Vectors::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), {1, 0, 0});
  // The direction turns half way, the length goes from 1 to 2.
  const float h = std::sqrt(0.5f);
  ExpectVec(Vectors::SlerpUnclamped({1, 0, 0}, {0, 0, 2}, 0.5f), Vector3(h, 0, h) * 1.5f);
  ExpectVec(Vectors::Slerp({1, 0, 0}, {0, 0, 2}, 3.f), {0, 0, 2});
  // Opposite directions still turn instead of collapsing through zero.
  EXPECT_NEAR(Vectors::Length(Vectors::SlerpUnclamped({1, 0, 0}, {-1, 0, 0}, 0.5f)), 1.f, 1e-5f);
}

// One path serves a whole flight: each t answers what the one-off blend gives,
// in any order, for every kind of pair (a zero end, nearly one direction, a
// turn, opposite directions).
TEST(VectorsTest, ASlerpPathAnswersEveryStepOfItsEnds) {
  const float h = std::sqrt(0.5f);
  struct Case {
    Vector3 a, b;
    float t;
    Vector3 expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 4, 0}, 0.25f, {0, 1, 0}},
      {{2, 0, 0}, {4, 1e-7f, 0}, 0.5f, {3, 0, 0}},
      {{1, 0, 0}, {0, 0, 2}, 0.5f, Vector3(h, 0, h) * 1.5f},
      {{1, 0, 0}, {0, 0, 2}, 2.f, {-3, 0, 0}},
      {{0.3f, 0.5f, 0.8f}, {0, 7, 0}, 0.f, {0.3f, 0.5f, 0.8f}},
      {{0.3f, 0.5f, 0.8f}, {0, 7, 0}, 1.f, {0, 7, 0}},
  };
  for (const Case& c : cases) {
    const Vectors::SlerpPath path(c.a, c.b);
    for (float t : {c.t, 0.9f, c.t, 0.1f}) EXPECT_EQ(path.At(t), Vectors::SlerpUnclamped(c.a, c.b, t)) << t;
    ExpectVec(path.At(c.t), c.expected);
  }
  const Vectors::SlerpPath opposite({1, 0, 0}, {-1, 0, 0});
  EXPECT_NEAR(Vectors::Length(opposite.At(0.5f)), 1.f, 1e-5f);
}

TEST(RotationsTest, LookRotationAndBlends) {
  EXPECT_EQ(Rotations::LookRotation(Vectors::Zero), IdentityRotation());
  ExpectVec(Rotations::LookRotation({1, 0, 0}) * Vectors::Forward, {1, 0, 0});
  ExpectVec(Rotations::LookRotation({1, 0, 0}) * Vectors::Up, {0, 1, 0});
  // A forward along up picks another up rather than producing NaN.
  const Quaternion up = Rotations::LookRotation({0, 1, 0});
  ExpectVec(up * Vectors::Forward, {0, 1, 0});
  EXPECT_FALSE(std::isnan(up.w));

  const Quaternion a = IdentityRotation(), b = Rotations::FromEuler(0, 90, 0);
  ExpectVec(Rotations::Slerp(a, b, 0.5f) * Vectors::Forward, Rotations::FromEuler(0, 45, 0) * Vectors::Forward);
  ExpectVec(Rotations::Slerp(a, b, 2.f) * Vectors::Forward, {1, 0, 0});  // clamped
  ExpectVec(Rotations::SlerpUnclamped(a, b, 2.f) * Vectors::Forward, {0, 0, -1});
  ExpectVec(Rotations::Nlerp(a, b, 1.f) * Vectors::Forward, {1, 0, 0});
  EXPECT_NEAR(Rotations::Angle(a, b), 90.f, 1e-3f);
}

class TransformTest : public brio::testing::EngineTest {};

TEST_F(TransformTest, ParentCompositionAndPointTransforms) {
  Object* parent = CreateObject("Parent");
  parent->Tf().SetPosition({10, 0, 0});
  parent->Tf().SetLocalEulerAngles({0, 90, 0});
  parent->Tf().SetLocalScale({2, 2, 2});
  Object* child = CreateObject("Child", parent);
  child->Tf().SetLocalPosition({0, 0, 1});

  ExpectVec(child->Tf().Position(), {12, 0, 0});
  ExpectVec(child->Tf().Forward(), {1, 0, 0});
  ExpectVec(child->Tf().LossyScale(), {2, 2, 2});
  ExpectVec(parent->Tf().InverseTransformPoint(child->Tf().Position()), {0, 0, 1});

  child->Tf().SetPosition({10, 4, 0});
  ExpectVec(child->Tf().LocalPosition(), {0, 2, 0});
  child->Tf().SetEulerAngles({0, 0, 0});
  ExpectVec(child->Tf().LocalEulerAngles(), {0, 270, 0}, 2e-3f);
}

TEST_F(TransformTest, RotateTurnsAboutOwnAxesAndLooksAt) {
  Transform& t = CreateObject("T")->Tf();
  t.SetLocalEulerAngles({0, 0, 10});
  for (int i = 0; i < 4; ++i) t.Rotate({0, 90, 0});
  ExpectVec(t.LocalEulerAngles(), {0, 0, 10}, 2e-3f);

  t.SetRotation(IdentityRotation());
  t.Rotate({90, 0, 0});               // pitch about its own x
  t.Rotate({0, 0, 90}, Space::Self);  // roll about the new forward (world -y)
  ExpectVec(t.Forward(), {0, -1, 0});

  t.SetPosition({0, 0, 0});
  t.LookAt({0, 0, -5});
  ExpectVec(t.Forward(), {0, 0, -1});
  const Quaternion before = t.Rotation();
  t.LookAt(t.Position());  // no direction: unchanged
  EXPECT_EQ(t.Rotation(), before);
  t.SetForward({0, 0, 0});
  EXPECT_EQ(t.Rotation(), before);
  t.SetForward({3, 0, 0});
  ExpectVec(t.Forward(), {1, 0, 0});
}

bool SameQuaternionBits(const Quaternion& a, const Quaternion& b) { return std::memcmp(&a, &b, sizeof(Quaternion)) == 0; }

Quaternion UnitQuaternion(float w, float x, float y, float z) { return glm::normalize(Quaternion(w, x, y, z)); }

// A rotation path against the rotation slerp it stands in for, bit for bit:
// random pairs, pairs across the hemisphere, nearly equal and equal ends, a
// half turn; progress inside, at and past both ends.
TEST(RotationsTest, ASlerpPathMatchesTheRotationSlerpBitForBit) {
  struct Pair {
    Quaternion a, b;
  };
  const Quaternion q = UnitQuaternion(0.8f, 0.1f, -0.5f, 0.3f);
  std::vector<Pair> pairs = {
      {q, q},
      {q, -q},
      {q, UnitQuaternion(0.8f, 0.1f, -0.5f, 0.31f)},              // nearly the same: the blend
      {q, UnitQuaternion(-0.8f, -0.1f, 0.5f, -0.29f)},            // nearly the same, other hemisphere
      {UnitQuaternion(1, 0, 0, 0), UnitQuaternion(0, 0, 1, 0)},             // a half turn
      {UnitQuaternion(1, 0, 0, 0), UnitQuaternion(0.7071f, 0, 0.7071f, 0)},  // a quarter
  };
  std::mt19937 rng(7);
  std::normal_distribution<float> n(0.f, 1.f);
  for (int i = 0; i < 200; ++i) pairs.push_back({UnitQuaternion(n(rng), n(rng), n(rng), n(rng)), UnitQuaternion(n(rng), n(rng), n(rng), n(rng))});

  std::vector<float> ts = {0.f, 1.f, 0.5f, 0.25f, -0.5f, 1.5f, 1e-6f, 0.999999f};
  std::uniform_real_distribution<float> u(0.f, 1.f);
  for (int i = 0; i < 40; ++i) ts.push_back(u(rng));

  for (std::size_t p = 0; p < pairs.size(); ++p) {
    const Rotations::SlerpPath path(pairs[p].a, pairs[p].b);
    for (float t : ts) {
      const Quaternion want = Rotations::SlerpUnclamped(pairs[p].a, pairs[p].b, t);
      const Quaternion got = path.At(t);
      ASSERT_TRUE(SameQuaternionBits(got, want)) << "pair " << p << " t " << t;
    }
  }
}

}  // namespace
