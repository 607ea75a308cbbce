/*
 * Checks small helpers for clamped indexing, ranges, random picks, floor-plane geometry, transform
 * lerps, timestamps and noise. Random draws come either from the ScriptedRandom queue, where the
 * answer is known in advance, or from the normal generator, where many repeats check the bounds
 * and that the possible outcomes turn up. The queue and the wall clock are shared static state: a
 * test sets them before calling the helper that reads them, and the fixture empties the queue
 * afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/utils/ComparisonRange.h"
#include "core/utils/ComparsionMode.h"
#include "core/utils/ComponentUtils.h"
#include "core/utils/FloatRange.h"
#include "core/utils/Helper.h"
#include "core/utils/ImageExtensions.h"
#include "core/utils/IntRange.h"
#include "core/utils/MathUtil.h"
#include "core/utils/OnValidateUtil.h"
#include "core/utils/PerlinSequence.h"
#include "core/utils/RandomUtils.h"
#include "core/utils/TransformExtensions.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace Core::Utils;
using engine::ScriptedRandom;
using engine::Vector3;

class HelperTest : public brio::testing::EngineTest {
 protected:
  // Values pushed but not drawn would otherwise become the first draws of the next test.
  void TearDown() override {
    ScriptedRandom::Clear();
    EngineTest::TearDown();
  }
};

// LONG_MIN guards against reading a negative index as a huge unsigned one, which would give the
// last element, 30, instead of the first.
TEST_F(HelperTest, ElementAtClampedReadsTheNearestEndAndDefaultsWhenEmpty) {
  const std::vector<int> three{10, 20, 30};
  struct Case {
    long index;
    int expected;
  } cases[] = {{-1, 10}, {0, 10}, {1, 20}, {2, 30}, {3, 30}, {100, 30}, {LONG_MIN, 10}};
  for (const auto& c : cases) EXPECT_EQ(Helper::ElementAtClamped(three, c.index), c.expected) << c.index;
  const std::vector<int> empty;
  // A null list pointer counts as an empty list and yields the element type's default: 0 here, and
  // a Record with its member initialisers further down.
  const std::vector<int>* missing = nullptr;
  EXPECT_EQ(Helper::ElementAtClamped(empty, 1), 0);
  EXPECT_EQ(Helper::ElementAtClamped(missing, 1), 0);
  std::vector<int> mutableList{1, 2};
  std::vector<int>* mutablePtr = &mutableList;
  EXPECT_EQ(Helper::ElementAtClamped(mutablePtr, 9), 2);
  // std::vector<bool> hands out proxy objects instead of references to bool, so the helper has to
  // cope with an element it cannot refer to directly.
  const std::vector<bool> flags{true, false};
  EXPECT_FALSE(Helper::ElementAtClamped(flags, 5));
  struct Record {
    int a = 0;
    float b = 0;
  };
  const std::vector<Record>* noRecords = nullptr;
  EXPECT_EQ(Helper::ElementAtClamped(noRecords, 0).a, 0);
}

TEST_F(HelperTest, RangesAndRollsKeepTheirEndConventions) {
  // Reversed ends are swapped on construction. An integer range leaves out its maximum, so (2, 3)
  // can give nothing but 2; equal ends would leave no value at all, and Roll then gives that end.
  EXPECT_EQ((IntRange{5, 2}), (IntRange{2, 5}));
  EXPECT_EQ(IntRange(2, 2).Roll(), 2);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(IntRange(2, 3).Roll(), 2) << "max is never rolled";
  EXPECT_EQ((FloatRange{3.f, 1.f}).min, 1.f);

  // Float rolls and RandomInt include both ends.
  ScriptedRandom::PushValue(0.f);
  ScriptedRandom::PushValue(1.f);
  const FloatRange f(1.f, 3.f);
  EXPECT_EQ(f.Roll(), 0.f) << "scripted values are returned as they are";
  EXPECT_EQ(f.Roll(), 1.f);
  // Back to the real generator for the checks below. The chance that 400 draws miss one of three
  // values is negligible.
  ScriptedRandom::Clear();
  std::set<int> seen;
  for (int i = 0; i < 400; ++i) seen.insert(RandomUtils::RandomInt({1, 3}));
  EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
  for (int i = 0; i < 50; ++i) {
    const float v = RandomUtils::RandomFloat({2.f, 4.f});
    EXPECT_TRUE(v >= 2.f && v <= 4.f);
  }
  // Including the upper end by adding 1 to it would overflow at INT_MAX.
  EXPECT_EQ(RandomUtils::RandomInt({INT_MAX, INT_MAX}), INT_MAX);
}

TEST_F(HelperTest, ComparisonRangeAndInRange) {
  const ComparisonRange<int> plain{1, 3, false};
  const ComparisonRange<int> inverted{1, 3, true};
  for (int v : {1, 2, 3}) {
    EXPECT_TRUE(plain.Contains(v)) << v;
    EXPECT_FALSE(inverted.Contains(v)) << v;
  }
  for (int v : {0, 4}) {
    EXPECT_FALSE(plain.Contains(v)) << v;
    EXPECT_TRUE(inverted.Contains(v)) << v;
  }
  // Inverting negates the plain answer, so a range with its ends the wrong way round, which holds
  // nothing, holds everything once inverted.
  EXPECT_FALSE((ComparisonRange<float>{2.f, 1.f, false}).Contains(1.5f)) << "min > max holds nothing";
  EXPECT_TRUE((ComparisonRange<float>{2.f, 1.f, true}).Contains(1.5f));

  // Unlike ComparisonRange, InRange takes its two ends in either order: (3, 1) holds 2 and also
  // its own end 3.
  EXPECT_TRUE(MathUtil::InRange(2.f, engine::Vector2(3, 1)));
  EXPECT_TRUE(MathUtil::InRange(3, engine::Vector2Int(3, 1)));
  EXPECT_FALSE(MathUtil::InRange(4, engine::Vector2Int(1, 3)));
  EXPECT_EQ(static_cast<int>(ComparsionMode::Max), 2);
}

TEST_F(HelperTest, RandomChoices) {
  // The draw of 0.3 decides the first call, as 0.3 < 0.5. The zeros would expose a comparison that
  // lets a draw equal to the probability pass.
  ScriptedRandom::PushValue(0.3f);
  ScriptedRandom::PushValue(0.f);
  ScriptedRandom::PushValue(0.f);
  EXPECT_TRUE(Helper::Chance(0.5f));
  EXPECT_FALSE(Helper::Chance(0.f)) << "p <= 0 never holds, even on a draw of 0";
  EXPECT_FALSE(Helper::Chance(-1.f));

  const std::vector<std::string> empty;
  EXPECT_EQ(Helper::GetRandomItem(empty), "");
  const std::array<int, 3> items{4, 5, 6};
  std::set<int> seen;
  std::set<ComparsionMode> modes;
  // With 300 rounds, missing one of three items or one of three modes is practically impossible.
  for (int i = 0; i < 300; ++i) {
    seen.insert(Helper::GetRandomItem(items));
    modes.insert(Helper::GetRandomEnum<ComparsionMode>());
  }
  EXPECT_EQ(seen, (std::set<int>{4, 5, 6}));
  EXPECT_EQ(modes.size(), 3u);

  const std::string seed = "customer-17";
  // The pick depends on the seed text and not on the random generator. Comparing with the first
  // answer keeps the test independent of which item the hash happens to choose.
  const int first = Helper::GetHashedItem(items, seed);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Helper::GetHashedItem(items, seed), first);
  // An empty list throws here, whereas GetRandomItem returns a default.
  EXPECT_THROW(Helper::GetHashedItem(std::vector<int>{}, seed), std::out_of_range);
}

TEST_F(HelperTest, FloorPlaneDistancesAndArcs) {
  // The y difference of 9 is left out: 3 * 3 + 4 * 4 = 25.
  EXPECT_EQ(Helper::SqrDistance(Vector3(0, 0, 0), Vector3(3, 9, 4)), 25.f);
  EXPECT_FALSE(Helper::WithinRadius(Vector3(0, 0, 0), Vector3(1, 5, 0), 1.f)) << "strict, y ignored";
  EXPECT_TRUE(Helper::WithinRadius(Vector3(0, 0, 0), Vector3(0.99f, 5, 0), 1.f));

  const Vector3 from(0.1f, 0.2f, 0.3f), to(0.7f, -0.9f, 5.3f);
  // The ends are compared exactly, on fractions that binary floats cannot hold, because from + (to
  // - from) * 1 may miss `to` by a rounding step.
  EXPECT_EQ(Helper::LerpParabolic(from, to, 0.f, 2.f), from);
  EXPECT_EQ(Helper::LerpParabolic(from, to, 1.f, 2.f), to);
  // The lift fits 4 * height * t * (1 - t): at 0.5 with height 2 it is 2, and at 1.5 with height 1
  // it is 4 * 1.5 * -0.5 = -3.
  const Vector3 mid = Helper::LerpParabolic(Vector3(0, 0, 0), Vector3(2, 0, 0), 0.5f, 2.f);
  EXPECT_EQ(mid, Vector3(1, 2, 0));
  // Past the end the position stays at `to` while the lift goes negative.
  EXPECT_EQ(Helper::LerpParabolic(Vector3(0, 0, 0), Vector3(2, 0, 0), 1.5f, 1.f), Vector3(2, -3, 0));

  for (int i = 0; i < 20; ++i) {
    // The second vector holds half sizes: x lies in 10 ± 1 and z in -10 ± 2. The centre's height
    // of 5 is dropped and y is 0.
    const Vector3 p = Helper::RandomPointInBounds(Vector3(10, 5, -10), Vector3(1, 1, 2));
    EXPECT_TRUE(p.x >= 9 && p.x <= 11 && p.z >= -12 && p.z <= -8 && p.y == 0) << p.x << "," << p.z;
    const Vector3 s = Helper::Spread(5.f);
    EXPECT_EQ(s.y, 0.f);
    // The offset stays within a circle of radius 1 for the argument 5; the extra 0.0001 absorbs
    // float rounding.
    EXPECT_LE(s.x * s.x + s.z * s.z, 1.0001f);
  }
}

TEST_F(HelperTest, RandomPointInColliderStaysInsideOrGivesUp) {
  auto* floor = engine::CreateObject("floor");
  floor->Tf().SetPosition({4, 0, -2});
  auto& box = floor->AddComponent<engine::BoxCollider>();
  // One unit tall around y = 0, so the box crosses the floor plane on which the points are sought.
  box.SetSize({2, 1, 6});
  for (int i = 0; i < 20; ++i) {
    const Vector3 p = Helper::RandomPointInCollider(box);
    EXPECT_TRUE(box.ContainsPoint(p) && p.y == 0.f) << p.x << "," << p.z;
  }
  // A box that does not reach y = 0 has no such point: no hang, a warning.
  auto* high = engine::CreateObject("high");
  high->Tf().SetPosition({1, 5, 3});
  auto& up = high->AddComponent<engine::BoxCollider>();
  // The fallback is the box's position dropped to the floor, (1, 5, 3) to (1, 0, 3). It lies
  // outside the collider, which is why a warning goes with it.
  EXPECT_EQ(Helper::RandomPointInCollider(up), Vector3(1, 0, 3));
  EXPECT_EQ(Logged(engine::LogType::Warning).size(), 1u);
}

TEST_F(HelperTest, ClosestComponentsBreakTiesOppositeWays) {
  auto* a = engine::CreateObject("a");
  auto* b = engine::CreateObject("b");
  auto* c = engine::CreateObject("c");
  a->Tf().SetPosition({1, 0, 0});
  b->Tf().SetPosition({-1, 0, 0});  // ties with a
  c->Tf().SetPosition({0, 50, 2});  // far in 3D, near on the floor plane? no: 2 away
  std::vector<engine::Transform*> list{&a->Tf(), &b->Tf(), &c->Tf()};
  // a and b are both 1 away, so list order decides. Swapping one helper for the other can change
  // the result on a tie, and c shows that the distances differ too: 2 on the floor, over 50 in 3D.
  EXPECT_EQ(Helper::FindClosest(Vector3(0, 0, 0), list), &b->Tf()) << "floor plane: the later of a tie";
  EXPECT_EQ(ComponentUtils::GetClosest(list, Vector3(0, 0, 0)), &a->Tf()) << "3D: the first of a tie";
  // A Ref lets the helper see that a is gone after DestroyNow. The plain pointers in `list` cannot
  // show that, so `list` is not searched again.
  std::vector<engine::Ref<engine::Transform>> refs{&a->Tf(), &c->Tf()};
  engine::DestroyNow(a);
  EXPECT_EQ(Helper::FindClosest(Vector3(0, 0, 0), refs), &c->Tf()) << "dead refs are skipped";
  EXPECT_EQ(Helper::FindClosest(Vector3(0, 0, 0), std::vector<engine::Transform*>{}), nullptr);
}

TEST_F(HelperTest, TransformLerpsClampTheirFraction) {
  auto* parent = engine::CreateObject("p");
  auto* o = engine::CreateObject("o", parent);
  parent->Tf().SetPosition({10, 0, 0});
  // Works in world space: the child starts at its parent's x of 10, and halfway to 20 is 15, which
  // is 5 locally.
  TransformExtensions::LerpPosition(o->Tf(), Vector3(20, 0, 0), 0.5f);
  EXPECT_EQ(o->Tf().Position(), Vector3(15, 0, 0));
  // The last argument switches to local space. The fraction 3 counts as 1; unclamped, the move
  // from 5 towards 2 would end at -4.
  TransformExtensions::LerpPosition(o->Tf(), Vector3(2, 0, 0), 3.f, true);
  EXPECT_EQ(o->Tf().LocalPosition(), Vector3(2, 0, 0));

  const auto quarter = glm::angleAxis(glm::radians(90.f), Vector3(0, 1, 0));
  TransformExtensions::LerpLocalRotation(o->Tf(), quarter, 0.5f);
  const auto half = glm::angleAxis(glm::radians(45.f), Vector3(0, 1, 0));
  // The dot product of two unit quaternions is 1 when they are equal.
  EXPECT_NEAR(glm::dot(o->Tf().LocalRotation(), half), 1.f, 1e-6f);
  // The shorter way: -q is the same rotation as q.
  const auto q = TransformExtensions::Nlerp(quarter, -quarter, 0.5f);
  // The absolute value accepts either sign. Blending q and -q half and half without flipping one
  // would sum to zero and leave nothing to normalise.
  EXPECT_NEAR(std::abs(glm::dot(q, quarter)), 1.f, 1e-6f);
}

TEST_F(HelperTest, TimestampsCountTheLocalReadingAsUniversalTime) {
  engine::WallClock::SetUtcNow(1767225600.5);  // 2026-01-01T00:00:00.5Z
  engine::WallClock::SetLocalOffsetSeconds(3600);
  // 1767225600.5 plus the offset of 3600, with the fraction cut off.
  EXPECT_EQ(Helper::ComputeIntegerTimestamp(), 1767229200);
  const DateTime local = DateTime::LocalNow();
  EXPECT_EQ(local.Year(), 2026);
  EXPECT_EQ(local.Hour(), 1);
  // One day and 1.9 s make 86400 + 1. The 1969 case below is -0.5 s, which rounding down would
  // turn into -1.
  EXPECT_EQ(Helper::ToIntegerTimestamp(DateTime::FromCivil(1970, 1, 2, 0, 0, 1.9)), 86401);
  EXPECT_EQ(Helper::ToIntegerTimestamp(DateTime::FromCivil(2024, 2, 29, 12)), 1709208000);
  EXPECT_EQ(Helper::ToIntegerTimestamp(DateTime::FromCivil(1969, 12, 31, 23, 59, 59.5)), 0) << "truncated towards zero";
  // Past 2038 the int saturates instead of wrapping to a date in 1901.
  EXPECT_EQ(Helper::ToIntegerTimestamp(DateTime::FromCivil(2040, 1, 1)), INT_MAX);
  const DateTime d = DateTime::FromCivil(2031, 7, 15, 13, 45, 30);
  EXPECT_EQ(std::vector<int>({d.Year(), d.Month(), d.Day(), d.Hour(), d.Minute(), d.Second()}),
            std::vector<int>({2031, 7, 15, 13, 45, 30}));
}

TEST_F(HelperTest, PerlinSequencesFollowRealTimeEachOnItsOwnCurve) {
  // Both get the same argument on purpose: the curves must differ by instance and not by setting.
  PerlinSequence a(1.f), b(1.f);
  const float a0 = a.Get();
  EXPECT_EQ(a.Get(), a0) << "no change while real time stands still";
  std::vector<float> va, vb;
  for (int i = 0; i < 30; ++i) {
    World().Frame(0.1);
    va.push_back(a.Get());
    vb.push_back(b.Get());
    EXPECT_TRUE(va.back() >= 0.f && va.back() <= 1.f);
  }
  EXPECT_NE(va, vb);
  float maxStep = 0;
  // Finds the largest step between neighbouring samples. Unrelated random values would very likely
  // jump by more than half the range somewhere in 29 steps.
  for (std::size_t i = 1; i < va.size(); ++i) maxStep = std::max(maxStep, std::abs(va[i] - va[i - 1]));
  EXPECT_LT(maxStep, 0.5f) << "smooth over 0.1 s";
}

TEST_F(HelperTest, SetAlphaKeepsTheColour) {
  auto& image = engine::CreateObject("img")->AddComponent<engine::Image>();
  image.SetColor(engine::Color(0.2f, 0.4f, 0.6f, 1.f));
  ImageExtensions::SetAlpha(image, 0.25f);
  EXPECT_EQ(image.GetColor(), engine::Color(0.2f, 0.4f, 0.6f, 0.25f));
}

TEST_F(HelperTest, OnValidateFetchesActiveDescendantsOnly) {
  auto* root = engine::CreateObject("root");
  auto* on = engine::CreateObject("on", root);
  auto* off = engine::CreateObject("off", root);
  off->SetActive(false);
  std::vector<engine::Ref<engine::Transform>> found;
  // The root has an active transform as well, yet one result is expected: the search leaves out
  // the root itself along with inactive children.
  OnValidateUtil::FetchComponents(found, *root);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].TryGet(), &on->Tf());
  // `off` would not be found by a fresh search, so its survival shows that a list which already
  // has entries is kept.
  std::vector<engine::Ref<engine::Transform>> kept{&off->Tf()};
  OnValidateUtil::Fetch(kept, *root, true);
  EXPECT_EQ(kept[0].TryGet(), &off->Tf());
}

}  // namespace
