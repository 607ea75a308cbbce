#pragma once
// Indexed message formatting: Format("Attempt {0} of {1}", 2, 3). The toolchain
// has no <format>; texts of the SDK are written with numbered placeholders.

#include <charconv>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Zephyr::Sdk::Foundation {

namespace detail {

inline std::string ToText(std::string_view s) { return std::string(s); }
inline std::string ToText(const std::string& s) { return s; }
inline std::string ToText(const char* s) { return s ? std::string(s) : std::string(); }
inline std::string ToText(char c) { return std::string(1, c); }
inline std::string ToText(bool b) { return b ? "True" : "False"; }

template <class T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
std::string ToText(T v) {
  char buf[64];
  // Shortest text that reads back to the same value ("3.25", not "3.250000").
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

template <class T>
  requires std::is_enum_v<T>
std::string ToText(T v) {
  return ToText(static_cast<std::underlying_type_t<T>>(v));
}

std::string FormatIndexed(std::string_view format, const std::vector<std::string>& args);

}  // namespace detail

// "{n}" is replaced by the n-th argument; "{{" and "}}" give braces; anything
// else is copied as it is.
template <class... Args>
std::string Format(std::string_view format, const Args&... args) {
  return detail::FormatIndexed(format, std::vector<std::string>{detail::ToText(args)...});
}

}  // namespace Zephyr::Sdk::Foundation
