/*
 * Converts a float delay to an int, dropping the fraction and clamping both ends.
 */
#include "sdk/ads/AdWaterfall.h"

namespace Zephyr::Sdk::Ads {

int WholeMilliseconds(float milliseconds) {
  if (!(milliseconds > 0)) return 0;  // negative, zero or NaN
  // As a float, int's largest rounds up to 2147483648, so >= also stops that value, which the cast
  // could not hold.
  if (milliseconds >= static_cast<float>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(milliseconds);
}

}  // namespace Zephyr::Sdk::Ads
