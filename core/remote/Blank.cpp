/*
 * Decodes the text one code point at a time and stops at the first that is not white space; empty
 * text never enters the loop and counts as blank.
 */
#include "core/remote/Blank.h"

#include <cstdint>

namespace Core::Remote {

namespace {

bool IsWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The next code point; a malformed sequence reads as a non-space character.
char32_t Next(std::string_view s, std::size_t& i) {
  const auto b = static_cast<std::uint8_t>(s[i]);
  // The top bits of the first byte give the length: E3 80 80 has 0xE on top, so three bytes, and
  // decodes to U+3000, a space. A bad sequence advances i by one byte, so the loop in IsBlank
  // always ends.
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < len; ++k) {
    const auto cont = static_cast<std::uint8_t>(s[i + k]);
    if ((cont & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (cont & 0x3F);
  }
  i += len;
  return c;
}

}  // namespace

bool IsBlank(std::string_view text) {
  for (std::size_t i = 0; i < text.size();)
    if (!IsWhiteSpace(Next(text, i))) return false;
  return true;
}

}  // namespace Core::Remote
