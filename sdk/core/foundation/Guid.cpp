/*
 * Converts 128-bit identifiers to and from hexadecimal text. The first 16 digits live in the high
 * word and the last 16 in the low word, in reading order.
 */
#include "sdk/core/foundation/Guid.h"

#include "engine/Random.h"

namespace Zephyr::Sdk::Foundation {

// The engine's seeded stream (version 4 text), so a seeded run makes the same ids.
Guid Guid::NewGuid() { return *Parse(engine::Guids::NewGuid()); }

std::string Guid::ToString() const {
  static const char* hex = "0123456789abcdef";
  std::string s;
  s.reserve(36);
  // Writes the lowest nibbles of v, most significant first, so leading zeros are kept and the text
  // is always 36 characters.
  auto put = [&](std::uint64_t v, int nibbles) {
    for (int i = nibbles - 1; i >= 0; --i) s += hex[(v >> (i * 4)) & 0xF];
  };
  put(high >> 32, 8);
  s += '-';
  put((high >> 16) & 0xFFFF, 4);
  s += '-';
  put(high & 0xFFFF, 4);
  s += '-';
  put(low >> 48, 4);
  s += '-';
  put(low & 0xFFFFFFFFFFFFull, 12);
  return s;
}

std::optional<Guid> Guid::Parse(std::string_view text) {
  // Braces are accepted only around the dashed form; around 32 bare digits the "{" fails as a
  // non-hex character below.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
  std::uint64_t parts[2] = {0, 0};
  int nibbles = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '-') {
      // Dashes are valid only at their four places in a 36-character text. Bare 32-digit text is
      // accepted too, and the digit count at the end rejects texts with missing digits.
      if (text.size() != 36 || (i != 8 && i != 13 && i != 18 && i != 23)) return std::nullopt;
      continue;
    }
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return std::nullopt;
    if (nibbles >= 32) return std::nullopt;
    std::uint64_t& p = parts[nibbles / 16];
    p = (p << 4) | static_cast<std::uint64_t>(v);
    ++nibbles;
  }
  if (nibbles != 32) return std::nullopt;
  return Guid{parts[0], parts[1]};
}

}  // namespace Zephyr::Sdk::Foundation
