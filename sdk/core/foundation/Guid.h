#pragma once
// A 128-bit identifier (random version 4 when made by NewGuid), compared and
// hashed by value; text form "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Zephyr::Sdk::Foundation {

struct Guid {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  static Guid NewGuid();
  static Guid Empty() { return {}; }
  static std::optional<Guid> Parse(std::string_view text);

  bool IsEmpty() const { return high == 0 && low == 0; }
  std::string ToString() const;

  friend auto operator<=>(const Guid&, const Guid&) = default;
};

}  // namespace Zephyr::Sdk::Foundation

template <>
struct std::hash<Zephyr::Sdk::Foundation::Guid> {
  std::size_t operator()(const Zephyr::Sdk::Foundation::Guid& g) const noexcept {
    return std::hash<std::uint64_t>{}(g.high ^ (g.low * 0x9E3779B97F4A7C15ull));
  }
};
