/*
 * Draws random numbers from three kinds of state: one mutex-guarded 32-bit generator shared by the
 * Random calls, a 64-bit generator inside each SystemRandom, and a shared one for GUIDs. Values
 * queued through ScriptedRandom are handed out by Value and Range before the generator is touched;
 * the sphere, circle and rotation draws ignore them. Integer ranges in both classes go through one
 * rejection sampler. The shared generators start from seed 0, so their output repeats from run to
 * run until they are seeded otherwise.
 */
#include "engine/Random.h"

#include <random>

#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <numbers>

#include "engine/Errors.h"

namespace engine {
namespace {

// Advances x in place, so successive calls yield different words. The mix is one-to-one, hence
// different x never give equal results.
std::uint64_t SplitMix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// k must stay within 1 to 31 (1 to 63 for the 64-bit form), since shifting by the full width is
// undefined.
constexpr std::uint32_t Rotl32(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
constexpr std::uint64_t Rotl64(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// xoshiro128**: 32-bit outputs, enough for float draws and int ranges.
struct Xoshiro128 {
  std::uint32_t s[4];

  void Seed(std::uint64_t seed) {
    std::uint64_t x = seed;
    // a and b differ, so they cannot both be zero; an all-zero state would output zero forever.
    const std::uint64_t a = SplitMix64(x), b = SplitMix64(x);
    s[0] = static_cast<std::uint32_t>(a);
    s[1] = static_cast<std::uint32_t>(a >> 32);
    s[2] = static_cast<std::uint32_t>(b);
    s[3] = static_cast<std::uint32_t>(b >> 32);
  }

  std::uint32_t Next() {
    // The result is taken from the state before it advances.
    const std::uint32_t result = Rotl32(s[1] * 5, 7) * 9;
    const std::uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl32(s[3], 11);
    return result;
  }
};

void SeedXoshiro256(std::uint64_t (&s)[4], std::uint64_t seed) {
  std::uint64_t x = seed;
  for (auto& w : s) w = SplitMix64(x);
}

std::uint64_t NextXoshiro256(std::uint64_t (&s)[4]) {
  const std::uint64_t result = Rotl64(s[1] * 5, 7) * 9;
  const std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = Rotl64(s[3], 45);
  return result;
}

// Lemire's multiply-and-reject: unbiased [0, n) for n >= 1.
template <class Source>
std::uint32_t BoundedBelow(Source&& next32, std::uint32_t n) {
  std::uint64_t m = static_cast<std::uint64_t>(next32()) * n;
  auto low = static_cast<std::uint32_t>(m);
  if (low < n) {
    // The threshold is 2^32 mod n, which is below n, so the division is needed only when low < n.
    // For n = 6 it is 4: products whose low word is 0 to 3 are redrawn, leaving each result
    // equally likely.
    const std::uint32_t threshold = static_cast<std::uint32_t>(-n) % n;
    while (low < threshold) {
      m = static_cast<std::uint64_t>(next32()) * n;
      low = static_cast<std::uint32_t>(m);
    }
  }
  // The high word is the draw scaled to [0, n): 0xC0000000 with n = 6 gives 4.5 * 2^32, so 4.
  return static_cast<std::uint32_t>(m >> 32);
}

constexpr std::uint32_t kUnitSteps = 1u << 24;  // floats k / 2^24 are exact

// The methods take no lock; callers hold the mutex for the whole draw.
struct EngineRandom {
  std::mutex mutex;
  Xoshiro128 gen;
  std::deque<float> scriptedValues;
  std::deque<int> scriptedInts;

  EngineRandom() { gen.Seed(0); }

  std::uint32_t Below(std::uint32_t n) {
    return BoundedBelow([this] { return gen.Next(); }, n);
  }
  // [0, 1]
  float Unit() { return static_cast<float>(Below(kUnitSteps + 1)) / static_cast<float>(kUnitSteps); }
  // [-1, 1)
  float Signed() { return static_cast<float>(gen.Next() >> 8) * (2.f / static_cast<float>(kUnitSteps)) - 1.f; }
  // [0, 1)
  double HalfOpen() { return static_cast<double>(gen.Next() >> 8) / kUnitSteps; }
};

EngineRandom& Engine() {
  static EngineRandom* r = new EngineRandom();  // outlives every static user
  return *r;
}

// Separate from the engine generator, so creating ids does not shift the game's random sequence.
struct GuidSource {
  std::mutex mutex;
  std::uint64_t s[4];
  GuidSource() { SeedXoshiro256(s, 0); }
};

GuidSource& GuidState() {
  static GuidSource* g = new GuidSource();
  return *g;
}

std::atomic<std::uint64_t> g_defaultSeedBase{0x5EEDull};
std::atomic<std::uint64_t> g_defaultSeedCount{0};

}  // namespace

void Random::InitState(std::int32_t seed) {
  auto& r = Engine();
  std::lock_guard lock(r.mutex);
  // Going through uint32 avoids sign extension: -1 seeds with 0xFFFFFFFF. Scripted values stay
  // queued.
  r.gen.Seed(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)));
}

float Random::Value() {
  auto& r = Engine();
  std::lock_guard lock(r.mutex);
  if (!r.scriptedValues.empty()) {
    const float v = r.scriptedValues.front();
    r.scriptedValues.pop_front();
    return v;
  }
  return r.Unit();
}

int Random::Range(int a, int b) {
  auto& r = Engine();
  std::lock_guard lock(r.mutex);
  // Checked before the bounds, so a scripted int is used up even when a == b, and is returned
  // without being fitted to the range.
  if (!r.scriptedInts.empty()) {
    const int v = r.scriptedInts.front();
    r.scriptedInts.pop_front();
    return v;
  }
  if (a == b) return a;
  // The span needs 64 bits: Range(INT_MIN, INT_MAX) spans 2^32 - 1.
  if (a < b) {
    // b is excluded: Range(2, 5) has span 3 and gives 2, 3 or 4.
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(b) - a);
    return static_cast<int>(static_cast<std::int64_t>(a) + r.Below(span));
  }
  // With the bounds reversed a is still included and b excluded: Range(5, 2) gives 5, 4 or 3.
  const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(a) - b);
  return static_cast<int>(static_cast<std::int64_t>(a) - r.Below(span));
}

float Random::Range(float a, float b) {
  auto& r = Engine();
  std::lock_guard lock(r.mutex);
  if (!r.scriptedValues.empty()) {
    const float v = r.scriptedValues.front();
    r.scriptedValues.pop_front();
    return v;
  }
  const float t = r.Unit();
  if (t == 1.f) return b;  // a + (b - a) * 1 may round past b
  // In double, so that (b - a) cannot overflow for far-apart floats.
  const double v = static_cast<double>(a) + (static_cast<double>(b) - a) * t;
  // fmin and fmax order the bounds, because a may be the larger one.
  const float lo = std::fmin(a, b), hi = std::fmax(a, b);
  const auto f = static_cast<float>(v);
  return f < lo ? lo : (f > hi ? hi : f);
}

Vector3 Random::InsideUnitSphere() {
  auto& r = Engine();
  std::lock_guard lock(r.mutex);
  // Points of the cube outside the ball are redrawn; about 52% are kept, so two rounds are
  // typical.
  for (;;) {
    const Vector3 p(r.Signed(), r.Signed(), r.Signed());
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.f) return p;
  }
}

Vector2 Random::InsideUnitCircle() {
  auto& r = Engine();
  std::lock_guard lock(r.mutex);
  for (;;) {
    const Vector2 p(r.Signed(), r.Signed());
    if (p.x * p.x + p.y * p.y <= 1.f) return p;
  }
}

Vector3 Random::OnUnitSphere() {
  auto& r = Engine();
  std::lock_guard lock(r.mutex);
  for (;;) {
    // Rejecting points outside the ball before scaling to length 1 keeps directions uniform;
    // scaling the whole cube would favour its corners.
    const double x = r.Signed(), y = r.Signed(), z = r.Signed();
    const double len2 = x * x + y * y + z * z;
    // Points very near the centre have no reliable direction.
    if (len2 <= 1.0 && len2 > 1e-6) {
      const double len = std::sqrt(len2);
      return Vector3(static_cast<float>(x / len), static_cast<float>(y / len), static_cast<float>(z / len));
    }
  }
}

Quaternion Random::RotationUniform() {
  auto& r = Engine();
  std::lock_guard lock(r.mutex);
  // Uniform over rotations: a uniform point on the unit 3-sphere.
  const double u1 = r.HalfOpen(), u2 = r.HalfOpen(), u3 = r.HalfOpen();
  // u1 is below 1, so both roots are defined, and a² + b² = 1 gives q unit length: u1 = 0.25
  // yields a ≈ 0.866, b = 0.5.
  const double a = std::sqrt(1.0 - u1), b = std::sqrt(u1);
  const double t2 = 2.0 * std::numbers::pi * u2, t3 = 2.0 * std::numbers::pi * u3;
  const Quaternion q(static_cast<float>(b * std::cos(t3)), static_cast<float>(a * std::sin(t2)),
                     static_cast<float>(a * std::cos(t2)), static_cast<float>(b * std::sin(t3)));
  // Removes the small length error left by rounding to float.
  return glm::normalize(q);
}

void ScriptedRandom::PushValue(float v) {
  auto& r = Engine();
  std::lock_guard lock(r.mutex);
  r.scriptedValues.push_back(v);
}

void ScriptedRandom::PushInt(int v) {
  auto& r = Engine();
  std::lock_guard lock(r.mutex);
  r.scriptedInts.push_back(v);
}

void ScriptedRandom::Clear() {
  auto& r = Engine();
  std::lock_guard lock(r.mutex);
  r.scriptedValues.clear();
  r.scriptedInts.clear();
}

std::size_t ScriptedRandom::Pending() {
  auto& r = Engine();
  std::lock_guard lock(r.mutex);
  return r.scriptedValues.size() + r.scriptedInts.size();
}

SystemRandom::SystemRandom(std::int32_t seed) {
  // Mixed apart from the engine generator's seeding, so equal seeds give unrelated streams.
  SeedXoshiro256(s_, static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)) ^ 0x53595352414E44ull);
}

SystemRandom::SystemRandom() {
  // Each default construction takes its own count, and the mixing spreads neighbouring sums into
  // unrelated seeds.
  std::uint64_t x = g_defaultSeedBase.load() + g_defaultSeedCount.fetch_add(1);
  SeedXoshiro256(s_, SplitMix64(x));
}

// Resetting the count makes the same base give the same streams again, in order of construction.
void SystemRandom::SeedDefaults(std::uint64_t base) {
  g_defaultSeedBase.store(base);
  g_defaultSeedCount.store(0);
}

// Advances s_ without a lock, so an instance must not be shared between threads unguarded.
std::uint64_t SystemRandom::NextBits() { return NextXoshiro256(s_); }

std::uint32_t SystemRandom::Below(std::uint32_t n) {
  return BoundedBelow([this] { return static_cast<std::uint32_t>(NextBits() >> 32); }, n);
}

std::int32_t SystemRandom::Next() {
  // The bound is exclusive, so the largest result is 2147483646.
  return static_cast<std::int32_t>(Below(static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())));
}

std::int32_t SystemRandom::Next(std::int32_t maxValue) {
  if (maxValue < 0) throw ArgumentOutOfRangeError("maxValue");
  // Below needs n >= 1; zero returns early and leaves the stream where it was.
  if (maxValue == 0) return 0;
  return static_cast<std::int32_t>(Below(static_cast<std::uint32_t>(maxValue)));
}

std::int32_t SystemRandom::Next(std::int32_t minValue, std::int32_t maxValue) {
  if (minValue > maxValue) throw ArgumentOutOfRangeError("minValue");
  if (minValue == maxValue) return minValue;
  const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxValue) - minValue);
  return static_cast<std::int32_t>(static_cast<std::int64_t>(minValue) + Below(span));
}

// Keeps 53 bits, as many as a double holds exactly; the largest result is 1 - 2^-53, never 1.
double SystemRandom::NextDouble() { return static_cast<double>(NextBits() >> 11) * 0x1.0p-53; }

std::string Guids::NewGuid() {
  auto& g = GuidState();
  unsigned char bytes[16];
  {
    // Only the two draws need the lock; formatting works on local bytes.
    std::lock_guard lock(g.mutex);
    const std::uint64_t hi = NextXoshiro256(g.s), lo = NextXoshiro256(g.s);
    for (int i = 0; i < 8; ++i) {
      bytes[i] = static_cast<unsigned char>(hi >> (56 - 8 * i));
      bytes[8 + i] = static_cast<unsigned char>(lo >> (56 - 8 * i));
    }
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 10xx: 8, 9, a or b
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0x0F]);
  }
  return out;
}

std::uint64_t Guids::EntropySeed() {
  std::random_device device;
  // Two device draws fill the high and low halves. The result is only returned; it takes effect
  // once passed to Seed.
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// The same n makes NewGuid repeat the same sequence of ids.
void Guids::Seed(std::uint64_t n) {
  auto& g = GuidState();
  std::lock_guard lock(g.mutex);
  SeedXoshiro256(g.s, n);
}

}  // namespace engine
