/*
 * Checks the engine's random number sources, its id generator and its noise function. The Random
 * tests share a fixture because Random and ScriptedRandom are used through static calls: each test
 * starts from a known seed with no scripted values waiting. SystemRandom is tested as separate
 * generator objects, and Guids through reseeding, both directly and by building a World. Most
 * tests draw thousands of values and check bounds on each draw, then look at the whole set to see
 * that the range is really used. The rest reseed and expect the same sequence again.
 */
#include "engine/Random.h"

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Errors.h"
#include "engine/Noise.h"
#include "engine/World.h"

namespace engine {
namespace {

constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

// Scripted values left over from one test would be handed to the next one's first draws, so they
// are cleared on both sides. The fixed seed makes the statistical checks below give the same
// verdict on every run.
class RandomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScriptedRandom::Clear();
    Random::InitState(1);
  }
  void TearDown() override { ScriptedRandom::Clear(); }
};

TEST_F(RandomTest, IntRangeRules) {
  struct Case {
    int a, b;
    int lo, hi;  // every result in [lo, hi]
    // False for the two spans of nearly 2^32 values, where 2000 draws have no real chance of
    // hitting an end.
    bool seesBothEnds;
  };
  const Case cases[] = {
      {5, 5, 5, 5, true},          // a == b gives a
      {2, 3, 2, 2, true},          // the upper end is excluded
      {0, 10, 0, 9, true},
      {-5, -2, -5, -3, true},
      {10, 0, 1, 10, true},        // a > b: (b, a], the second argument still excluded
      {3, 2, 3, 3, true},
      {kMin, kMax, kMin, kMax - 1, false},
      {kMax, kMin, kMin + 1, kMax, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Range(" << c.a << ", " << c.b << ")");
    std::set<int> seen;
    // For the widest spans b - a does not fit in an int. A width that wrapped would tend to keep
    // results on one side of zero, so both signs must turn up.
    bool negative = false, positive = false;
    for (int i = 0; i < 2000; ++i) {
      const int v = Random::Range(c.a, c.b);
      ASSERT_GE(v, c.lo);
      ASSERT_LE(v, c.hi);
      seen.insert(v);
      negative |= v < 0;
      positive |= v > 0;
    }
    // The widest case here has ten possible results, so missing one end in 2000 draws has a chance
    // of about 0.9^2000, which is nil in practice.
    if (c.seesBothEnds) {
      EXPECT_TRUE(seen.count(c.lo) && seen.count(c.hi));
    } else {
      EXPECT_TRUE(negative && positive);  // the whole span is used, not a wrapped half
    }
  }
}

TEST_F(RandomTest, FloatRangeIncludesBothEnds) {
  struct Case {
    float a, b, lo, hi;
  };
  // The third case runs downwards, so lo and hi are swapped against a and b. In the last one b - a
  // overflows to infinity in float, which is why each result is also tested for being finite.
  const Case cases[] = {
      {0.f, 1.f, 0.f, 1.f},
      {0.1f, 0.7f, 0.1f, 0.7f},
      {2.f, -2.f, -2.f, 2.f},
      {1.5f, 1.5f, 1.5f, 1.5f},
      {-std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
       std::numeric_limits<float>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Range(" << c.a << ", " << c.b << ")");
    for (int i = 0; i < 2000; ++i) {
      const float v = Random::Range(c.a, c.b);
      ASSERT_TRUE(std::isfinite(v));
      ASSERT_GE(v, c.lo);
      ASSERT_LE(v, c.hi);
    }
  }
  for (int i = 0; i < 2000; ++i) {
    const float v = Random::Value();
    ASSERT_GE(v, 0.f);
    ASSERT_LE(v, 1.f);
  }

  // The ends come up about once in 16.7 million draws; these seeds (found by
  // search for this generator) draw exactly 0 and exactly 1 first.
  constexpr int kSeedDrawsZero = 3054910, kSeedDrawsOne = 19333426;
  // A draw of 0 must give a and a draw of 1 must give b, also when a > b: for {2, -2} the first
  // seed gives 2 and the second -2. With 0.1 and 0.7 a plain a + (b - a) * t could miss b by a
  // rounding step, hence the exact comparison.
  for (const auto& c : cases) {
    Random::InitState(kSeedDrawsZero);
    EXPECT_EQ(Random::Range(c.a, c.b), c.a);
    Random::InitState(kSeedDrawsOne);
    EXPECT_EQ(Random::Range(c.a, c.b), c.b);  // exactly b, not a rounding past or short of it
  }
  Random::InitState(kSeedDrawsOne);
  EXPECT_EQ(Random::Value(), 1.f);
}

TEST_F(RandomTest, SameSeedSameSequence) {
  // Reseeds, then mixes every kind of draw, so a kind that kept state outside the seeded stream
  // would make two runs differ. Integers below 1000 are exact as floats, so the cast loses
  // nothing.
  auto draw = [](int seed) {
    Random::InitState(seed);
    std::vector<float> out;
    for (int i = 0; i < 10; ++i) {
      out.push_back(Random::Value());
      out.push_back(static_cast<float>(Random::Range(0, 1000)));
      out.push_back(Random::Range(-1.f, 1.f));
      out.push_back(Random::InsideUnitSphere().x);
      out.push_back(Random::OnUnitSphere().y);
      out.push_back(Random::InsideUnitCircle().x);
      out.push_back(Random::RotationUniform().w);
    }
    return out;
  };
  EXPECT_EQ(draw(42), draw(42));
  EXPECT_NE(draw(42), draw(43));
  // Zero and negative seeds are valid and must not fall together onto one stream.
  EXPECT_NE(draw(0), draw(-1));
}

TEST_F(RandomTest, ScriptedValuesComeFirstAndLeaveTheStreamAlone) {
  // The unscripted answers for seed 9, kept to compare with what comes after the script runs out.
  Random::InitState(9);
  const float a = Random::Value(), b = Random::Value();
  const int c = Random::Range(0, 100);

  Random::InitState(9);
  ScriptedRandom::PushValue(0.f);
  ScriptedRandom::PushValue(1.f);
  ScriptedRandom::PushValue(0.25f);
  ScriptedRandom::PushInt(7);
  // Pending counts both kinds: three values and one int.
  EXPECT_EQ(ScriptedRandom::Pending(), 4u);
  EXPECT_EQ(Random::Value(), 0.f);
  EXPECT_EQ(Random::Range(5.f, 6.f), 1.f);  // the exact scripted result, not mapped into the range
  EXPECT_EQ(Random::Value(), 0.25f);
  // 7 lies outside [0, 3) and still comes back, so scripted ints are not checked against the range
  // either.
  EXPECT_EQ(Random::Range(0, 3), 7);
  EXPECT_EQ(ScriptedRandom::Pending(), 0u);
  // Four scripted draws have been served, yet the next real one is the first number of seed 9. Had
  // they advanced the generator, a would not come up here.
  EXPECT_EQ(Random::Value(), a);
  EXPECT_EQ(Random::Value(), b);
  EXPECT_EQ(Random::Range(0, 100), c);

  ScriptedRandom::PushInt(1);
  ScriptedRandom::Clear();
  EXPECT_EQ(ScriptedRandom::Pending(), 0u);
}

TEST_F(RandomTest, VectorsAndRotations) {
  Vector3 sphereSum(0), onSum(0);
  Vector2 circleSum(0);
  constexpr int n = 4000;
  for (int i = 0; i < n; ++i) {
    const Vector3 in = Random::InsideUnitSphere();
    const Vector3 on = Random::OnUnitSphere();
    const Vector2 c = Random::InsideUnitCircle();
    const Quaternion q = Random::RotationUniform();
    // The inside draws are held to the unit bound with no tolerance, while the unit-length ones
    // may be off by rounding.
    ASSERT_LE(glm::dot(in, in), 1.f);
    ASSERT_NEAR(glm::length(on), 1.f, 1e-5f);
    ASSERT_LE(glm::dot(c, c), 1.f);
    ASSERT_NEAR(glm::length(q), 1.f, 1e-5f);
    sphereSum += in;
    onSum += on;
    circleSum += c;
  }
  // Centred: catches draws stuck in one octant or half.
  for (int k = 0; k < 3; ++k) {
    // The mean of 4000 draws strays by about 0.007 to 0.009 per axis, so 0.05 leaves more than
    // five standard deviations. Draws stuck in one half would average 0.375 inside the sphere and
    // 0.5 on its surface.
    EXPECT_NEAR(sphereSum[k] / n, 0.f, 0.05f);
    EXPECT_NEAR(onSum[k] / n, 0.f, 0.05f);
  }
  EXPECT_NEAR(circleSum.x / n, 0.f, 0.05f);
  EXPECT_NEAR(circleSum.y / n, 0.f, 0.05f);
}

TEST(SystemRandom, RangesAndArguments) {
  SystemRandom r(5);
  bool negative = false, positive = false;
  for (int i = 0; i < 2000; ++i) {
    const int any = r.Next();
    ASSERT_GE(any, 0);
    // Next() leaves out the largest int, as the ranged forms leave out their upper end.
    ASSERT_LT(any, kMax);
    ASSERT_EQ(r.Next(1), 0);
    const int below = r.Next(10);
    ASSERT_GE(below, 0);
    ASSERT_LT(below, 10);
    const int between = r.Next(-3, 2);
    ASSERT_GE(between, -3);
    ASSERT_LT(between, 2);
    // The width, 2^32 - 1, overflows an int; both signs must still appear.
    const int full = r.Next(kMin, kMax);
    negative |= full < 0;
    positive |= full > 0;
    const double d = r.NextDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
  EXPECT_TRUE(negative && positive);
  // An empty range gives its lower end instead of failing. A negative maximum or reversed bounds
  // throw, unlike Random::Range, which accepts a > b.
  EXPECT_EQ(r.Next(0), 0);
  EXPECT_EQ(r.Next(4, 4), 4);
  EXPECT_THROW(r.Next(-1), ArgumentOutOfRangeError);
  EXPECT_THROW(r.Next(3, 1), ArgumentOutOfRangeError);
}

TEST(SystemRandom, Determinism) {
  // The generator comes in by value, so each call reads its sequence from the start.
  auto draw = [](SystemRandom r) {
    std::vector<double> out;
    for (int i = 0; i < 20; ++i) {
      out.push_back(r.Next());
      out.push_back(r.NextDouble());
    }
    return out;
  };
  EXPECT_EQ(draw(SystemRandom(7)), draw(SystemRandom(7)));
  EXPECT_NE(draw(SystemRandom(7)), draw(SystemRandom(8)));

  SystemRandom::SeedDefaults(11);
  // The two are built in this order, so first holds the draws of the first default seed after
  // SeedDefaults. The checks below must build theirs in the same order.
  const auto first = draw(SystemRandom()), second = draw(SystemRandom());
  EXPECT_NE(first, second);  // each default generator gets its own seed
  SystemRandom::SeedDefaults(11);
  EXPECT_EQ(draw(SystemRandom()), first);
  EXPECT_EQ(draw(SystemRandom()), second);
}

TEST(Guids, FormatUniquenessAndSeed) {
  Guids::Seed(3);
  // "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", y one of 8, 9, a, b, all lowercase.
  auto wellFormed = [](const std::string& g) {
    // The length is tested first, which makes reading positions 14 and 19 valid. 36 is 32 hex
    // digits plus 4 dashes.
    if (g.size() != 36 || g[14] != '4' || std::string_view("89ab").find(g[19]) == std::string_view::npos) return false;
    for (std::size_t i = 0; i < g.size(); ++i) {
      const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
      if (dash ? g[i] != '-' : std::string_view("0123456789abcdef").find(g[i]) == std::string_view::npos) return false;
    }
    return true;
  };
  std::set<std::string> seen;
  std::vector<std::string> first;
  for (int i = 0; i < 1000; ++i) {
    const std::string g = Guids::NewGuid();
    ASSERT_TRUE(wellFormed(g)) << g;
    seen.insert(g);
    // The first five are enough to compare with the replay after reseeding below.
    if (i < 5) first.push_back(g);
  }
  EXPECT_EQ(seen.size(), 1000u);
  Guids::Seed(3);
  for (const auto& g : first) EXPECT_EQ(Guids::NewGuid(), g);
  Guids::Seed(4);
  EXPECT_NE(Guids::NewGuid(), first[0]);
}

// Ids are stored (a user id, say): only a world given an id seed repeats them.
TEST(Guids, AWorldSeedsIdsOnlyWhenAskedTo) {
  // Builds a whole new world each time, since the seed is taken from its options, and asks for the
  // id while that world is still alive.
  auto firstId = [](std::optional<std::uint64_t> idSeed) {
    engine::WorldOptions options;
    options.idSeed = idSeed;
    engine::World world(options);
    return Guids::NewGuid();
  };
  EXPECT_EQ(firstId(7), firstId(7));
  EXPECT_NE(firstId(7), firstId(8));
  EXPECT_NE(firstId(std::nullopt), firstId(std::nullopt));
}

TEST(Noise, RangeAndDeterminism) {
  std::vector<float> values;
  double sum = 0, sumSq = 0;
  // Far from zero floats are coarse: around 2.1e9 neighbours are 128 apart, so adding at most 6.7
  // leaves x unchanged and only y moves. These origins check that results stay in [0, 1] close to
  // the limits of a 32-bit int.
  const float origins[] = {0.f, -37.25f, 1.0e6f, -2.1e9f, 2.147483e9f};
  for (float ox : origins) {
    for (int i = 0; i < 40; ++i) {
      for (int j = 0; j < 40; ++j) {
        const float x = ox + i * 0.173f, y = j * 0.291f - 3.f;
        const float v = Noise::Perlin(x, y);
        ASSERT_GE(v, 0.f) << x << ", " << y;
        ASSERT_LE(v, 1.f) << x << ", " << y;
        ASSERT_EQ(v, Noise::Perlin(x, y));
        values.push_back(v);
        sum += v;
        sumSq += static_cast<double>(v) * v;
      }
    }
  }
  const double mean = sum / values.size();
  // Variance as the mean of the squares less the square of the mean, over 5 * 40 * 40 = 8000
  // samples. A function stuck at one value would pass the range checks but give 0 here.
  EXPECT_GT(sumSq / values.size() - mean * mean, 1e-3);  // it does vary
  // Fixed in every run and build: no hidden state, no seed.
  EXPECT_EQ(Noise::Perlin(0.5f, 0.5f), Noise::Perlin(0.5f, 0.5f));
  EXPECT_NE(Noise::Perlin(0.5f, 0.5f), Noise::Perlin(1.5f, 0.5f));
  const float inf = std::numeric_limits<float>::infinity();
  // Input that is not finite has no place on the grid and gives the middle value.
  EXPECT_EQ(Noise::Perlin(std::nanf(""), 1.f), 0.5f);
  EXPECT_EQ(Noise::Perlin(1.f, inf), 0.5f);
}

}  // namespace
}  // namespace engine
