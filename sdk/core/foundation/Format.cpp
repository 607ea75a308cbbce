/*
 * Fills numbered placeholders in one pass from left to right. Inserted arguments are not scanned
 * again, so an argument containing "{1}" appears literally.
 */
#include "sdk/core/foundation/Format.h"

namespace Zephyr::Sdk::Foundation::detail {

std::string FormatIndexed(std::string_view format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size() + 16 * args.size());
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c == '{' && i + 1 < format.size() && format[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
      out += '}';
      ++i;
      continue;
    }
    if (c == '{') {
      std::size_t j = i + 1;
      std::size_t index = 0;
      bool digits = false;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
        index = index * 10 + static_cast<std::size_t>(format[j] - '0');
        digits = true;
        ++j;
      }
      // Only a complete placeholder with an existing argument is replaced. Otherwise the brace is
      // copied and scanning goes on right after it, so "{5}" with two arguments stays "{5}".
      if (digits && j < format.size() && format[j] == '}' && index < args.size()) {
        out += args[index];
        i = j;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace Zephyr::Sdk::Foundation::detail
