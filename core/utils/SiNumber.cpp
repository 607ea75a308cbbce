/*
 * Tests the suffix thresholds from the largest down, then formats the scaled value.
 */
#include "core/utils/SiNumber.h"

#include "core/utils/Format.h"

namespace Core::Utils {

std::string SiNumber::ToSiNumber(float n) {
  float scaled = n;
  const char* suffix = "";
  if (n >= 1e12f) {
    scaled = n / 1e12f;
    suffix = "T";
  } else if (n >= 1e9f) {
    scaled = n / 1e9f;
    suffix = "G";
  } else if (n >= 1e6f) {
    scaled = n / 1e6f;
    suffix = "M";
  } else if (n >= 1e4f) {
    // The divisor is a tenth of the threshold, so a k label starts at 10k.
    scaled = n / 1e3f;
    suffix = "k";
  }
  return Format("{0:0.#}{1}", scaled, suffix);
}

std::string SiNumber::ToSiNumber(int n) { return ToSiNumber(static_cast<float>(n)); }

}  // namespace Core::Utils
