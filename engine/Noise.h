#pragma once
// Smooth 2D gradient noise for wobbles and drifting values.

namespace engine {

class Noise {
 public:
  // In [0, 1], about 0.5 on average, the same for the same point in every run.
  // Continuous in x and y; 0.5 at every whole-number point. Works far from the
  // origin (x of a few billion) by wrapping the lattice; a non-finite input gives 0.5.
  static float Perlin(float x, float y);
};

}  // namespace engine
