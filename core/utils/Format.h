#pragma once
// Composite formatting as the game's texts expect it: "{0}", "{1,5}",
// "{0:0.#}", "{0:D2}", "{{" and "}}", with the invariant culture ("." decimal
// point, "," groups) whatever the machine's locale.
//
// Numbers are first reduced to their decimal digits (a float to 7 significant
// digits, a double to 15) and then rounded half away from zero at the format's
// last decimal, so 1.05f with "0.#" is "1.1" where printf would give "1.0".
//
// Supported: custom patterns of 0 # . , % with literal text, quotes and "\",
// and up to three ";" sections; the standard D, F, N, P, X and G (with
// precision digits); bool as "True"/"False". Literal text between digit
// placeholders is moved after the number. A malformed format or an index past
// the arguments throws FormatError.

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace Core::Utils {

class FormatError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class FormatArg {
 public:
  enum class Kind { Int32, Int64, UInt64, Float, Double, Bool, String };

  FormatArg(bool v) : kind_(Kind::Bool), i_(v ? 1 : 0) {}  // NOLINT: implicit by design
  FormatArg(float v) : kind_(Kind::Float), d_(v) {}        // NOLINT
  FormatArg(double v) : kind_(Kind::Double), d_(v) {}      // NOLINT
  FormatArg(const char* v) : kind_(Kind::String), s_(v != nullptr ? v : "") {}  // NOLINT
  FormatArg(std::string_view v) : kind_(Kind::String), s_(v) {}                 // NOLINT
  FormatArg(const std::string& v) : kind_(Kind::String), s_(v) {}               // NOLINT
  template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
  FormatArg(I v) {  // NOLINT
    if constexpr (std::is_signed_v<I>) {
      kind_ = sizeof(I) <= 4 ? Kind::Int32 : Kind::Int64;
      i_ = static_cast<std::int64_t>(v);
    } else if constexpr (sizeof(I) < 4) {
      kind_ = Kind::Int32;
      i_ = static_cast<std::int64_t>(v);
    } else {
      kind_ = Kind::UInt64;
      u_ = static_cast<std::uint64_t>(v);
    }
  }
  template <class E>
    requires std::is_enum_v<E>
  FormatArg(E v) : FormatArg(static_cast<std::underlying_type_t<E>>(v)) {}  // NOLINT

  Kind GetKind() const { return kind_; }
  std::int64_t Int() const { return i_; }
  std::uint64_t UInt() const { return u_; }
  double Real() const { return d_; }
  std::string_view Text() const { return s_; }

 private:
  Kind kind_ = Kind::Int32;
  std::int64_t i_ = 0;
  std::uint64_t u_ = 0;
  double d_ = 0;
  std::string_view s_;  // the argument outlives the format call
};

// One value with the format string of a format item (the part after ':').
std::string FormatValue(const FormatArg& value, std::string_view format);

std::string FormatComposite(std::string_view format, std::span<const FormatArg> args);
// The same text written into `out`, which is cleared first and keeps its
// capacity: a caller that formats again and again into one buffer allocates
// nothing once the buffer is large enough (short numbers never allocate). On
// a FormatError `out` holds a partial text.
void FormatCompositeInto(std::string& out, std::string_view format, std::span<const FormatArg> args);

template <class... A>
std::string Format(std::string_view format, const A&... args) {
  const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
  return FormatComposite(format, std::span<const FormatArg>(list.data(), list.size()));
}

template <class... A>
void FormatInto(std::string& out, std::string_view format, const A&... args) {
  const std::array<FormatArg, sizeof...(A)> list{FormatArg(args)...};
  FormatCompositeInto(out, format, std::span<const FormatArg>(list.data(), list.size()));
}

}  // namespace Core::Utils
