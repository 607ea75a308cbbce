#pragma once
// A smooth random curve over real time: 2D noise at (a random seed, real time
// x speed), so each instance wanders on its own.

#include "engine/Random.h"

namespace Core::Utils {

class PerlinSequence {
 public:
  explicit PerlinSequence(float speed);

  // About 0..1.
  float Get() const;

  // Generator of the seeds, shared by every sequence.
  static engine::SystemRandom& Rnd();

 private:
  float _sequence;
  float _speed;
};

}  // namespace Core::Utils
