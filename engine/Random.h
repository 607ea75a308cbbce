#pragma once
// Seedable random sources. Each runs its own fixed algorithm (xoshiro, seeded
// through splitmix64), so a seed always gives the same sequence here; nothing
// should expect any other product's sequence for the same seed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Math.h"

namespace engine {

// The engine's generator: one process-wide stream, safe from any thread.
// It starts as if InitState(0) had been called.
class Random {
 public:
  static void InitState(std::int32_t seed);

  // In [0, 1], both ends included (each with a chance of about 1 in 16.7 million).
  static float Value();
  // In [a, b): b is never returned, and a == b returns a. With a > b the
  // excluded end is still the second argument: the result lies in (b, a].
  static int Range(int a, int b);
  // Between a and b, both ends included, in either order.
  static float Range(float a, float b);

  static Vector3 InsideUnitSphere();
  static Vector2 InsideUnitCircle();
  static Vector3 OnUnitSphere();
  static Quaternion RotationUniform();
};

// Test hook: exact results for the next calls of Random::Value, Range(float)
// and Range(int), in queue order, without drawing from the stream. The vector
// and rotation draws ignore it.
class ScriptedRandom {
 public:
  static void PushValue(float v);  // for Value() and Range(float, float)
  static void PushInt(int v);      // for Range(int, int)
  static void Clear();
  static std::size_t Pending();
};

// A general generator owned by its user; one instance is not safe to share
// between threads.
class SystemRandom {
 public:
  explicit SystemRandom(std::int32_t seed);
  // Seeded from an engine-wide sequence (see SeedDefaults), never from a clock.
  SystemRandom();
  // Restarts the sequence that default-constructed generators take their seeds from.
  static void SeedDefaults(std::uint64_t base);

  std::int32_t Next();                                     // [0, 2147483647)
  std::int32_t Next(std::int32_t maxValue);                // [0, maxValue); 0 for 0; negative throws
  std::int32_t Next(std::int32_t minValue, std::int32_t maxValue);  // [min, max); min == max gives min
  double NextDouble();                                     // [0, 1)

 private:
  std::uint64_t NextBits();
  std::uint32_t Below(std::uint32_t n);  // [0, n), unbiased

  std::uint64_t s_[4];
};

// Random (version 4) GUIDs as text, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx"
// in lowercase; a seeded stream, safe from any thread.
class Guids {
 public:
  static std::string NewGuid();
  static void Seed(std::uint64_t n);
  // A seed from the system's entropy source.
  static std::uint64_t EntropySeed();
};

}  // namespace engine
