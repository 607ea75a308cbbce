/*
 * Samples 2D noise along real time, on a line fixed per instance by its random seed.
 */
#include "core/utils/PerlinSequence.h"

#include <climits>

#include "engine/Noise.h"
#include "engine/Time.h"

namespace Core::Utils {

PerlinSequence::PerlinSequence(float speed)
    : _sequence(static_cast<float>(Rnd().Next(INT_MIN, INT_MAX))), _speed(speed) {}

float PerlinSequence::Get() const {
  return engine::Noise::Perlin(_sequence, engine::Time::RealtimeSinceStartup() * _speed);
}

engine::SystemRandom& PerlinSequence::Rnd() {
  // Built on first use, so static initialisation order does not matter.
  static engine::SystemRandom rnd;
  return rnd;
}

}  // namespace Core::Utils
