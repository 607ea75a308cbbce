#include "engine/Noise.h"

#include <cmath>
#include <cstdint>

namespace engine {
namespace {

// Cell coordinates wrap at 2^32: exact for any float, and no overflow in the cast.
std::uint32_t Cell(double floored) { return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::fmod(floored, 4294967296.0))); }

std::uint32_t Hash(std::uint32_t x, std::uint32_t y) {
  std::uint64_t h = (static_cast<std::uint64_t>(x) << 32) | y;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return static_cast<std::uint32_t>(h);
}

// Eight directions: the axes and the diagonals.
double Gradient(std::uint32_t hash, double dx, double dy) {
  switch (hash & 7u) {
    case 0: return dx + dy;
    case 1: return -dx + dy;
    case 2: return dx - dy;
    case 3: return -dx - dy;
    case 4: return dx;
    case 5: return -dx;
    case 6: return dy;
    default: return -dy;
  }
}

double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

double Lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

float Noise::Perlin(float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
  const double fx = std::floor(static_cast<double>(x)), fy = std::floor(static_cast<double>(y));
  const double dx = x - fx, dy = y - fy;
  const std::uint32_t x0 = Cell(fx), y0 = Cell(fy), x1 = x0 + 1, y1 = y0 + 1;
  const double u = Fade(dx), v = Fade(dy);
  const double n = Lerp(Lerp(Gradient(Hash(x0, y0), dx, dy), Gradient(Hash(x1, y0), dx - 1, dy), u),
                        Lerp(Gradient(Hash(x0, y1), dx, dy - 1), Gradient(Hash(x1, y1), dx - 1, dy - 1), u), v);
  // n reaches about ±1 at its extremes; the clamp keeps the result inside [0, 1].
  const double r = 0.5 + 0.5 * n;
  return static_cast<float>(r < 0 ? 0 : (r > 1 ? 1 : r));
}

}  // namespace engine
