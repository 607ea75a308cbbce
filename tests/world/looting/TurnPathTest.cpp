#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/EngineMath.h"
#include "world/looting/TurnPath.h"

namespace {

using engine::Quaternion;
using World::Looting::TurnPath;

bool SameBits(const Quaternion& a, const Quaternion& b) { return std::memcmp(&a, &b, sizeof(Quaternion)) == 0; }

Quaternion Unit(float w, float x, float y, float z) { return glm::normalize(Quaternion(w, x, y, z)); }

// The flight's turn against the rotation slerp it stands in for, bit for bit:
// random pairs, pairs across the hemisphere, nearly equal and equal ends, a
// half turn; progress inside, at and past both ends.
TEST(TurnPathTest, MatchesTheRotationSlerpBitForBit) {
  struct Pair {
    Quaternion a, b;
  };
  const Quaternion q = Unit(0.8f, 0.1f, -0.5f, 0.3f);
  std::vector<Pair> pairs = {
      {q, q},
      {q, -q},
      {q, Unit(0.8f, 0.1f, -0.5f, 0.31f)},              // nearly the same: the blend
      {q, Unit(-0.8f, -0.1f, 0.5f, -0.29f)},            // nearly the same, other hemisphere
      {Unit(1, 0, 0, 0), Unit(0, 0, 1, 0)},             // a half turn
      {Unit(1, 0, 0, 0), Unit(0.7071f, 0, 0.7071f, 0)},  // a quarter
  };
  std::mt19937 rng(7);
  std::normal_distribution<float> n(0.f, 1.f);
  for (int i = 0; i < 200; ++i) pairs.push_back({Unit(n(rng), n(rng), n(rng), n(rng)), Unit(n(rng), n(rng), n(rng), n(rng))});

  std::vector<float> ts = {0.f, 1.f, 0.5f, 0.25f, -0.5f, 1.5f, 1e-6f, 0.999999f};
  std::uniform_real_distribution<float> u(0.f, 1.f);
  for (int i = 0; i < 40; ++i) ts.push_back(u(rng));

  for (std::size_t p = 0; p < pairs.size(); ++p) {
    const TurnPath path(pairs[p].a, pairs[p].b);
    for (float t : ts) {
      const Quaternion want = engine::Rotations::SlerpUnclamped(pairs[p].a, pairs[p].b, t);
      const Quaternion got = path.At(t);
      ASSERT_TRUE(SameBits(got, want)) << "pair " << p << " t " << t;
    }
  }
}

}  // namespace
