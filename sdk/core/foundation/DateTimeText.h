#pragma once
// ISO 8601 date-time texts over 100 ns ticks since 1970-01-01 UTC, shared by
// the SDK's records and the game's stored stamps.
//
// Writing gives "2026-12-26T17:05:09.1234567Z" ("Z" for UTC, else the offset,
// "+02:00"), the fraction trimmed or always seven digits. Reading takes 0 to 9
// fractional digits (beyond 7 cut to ticks), "Z", "+hh:mm" / "-hh:mm" up to 18
// hours, or no zone (read at the offset the caller gives); any other text, out
// of range fields included, is none: nothing here throws.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Zephyr::Sdk::Foundation {

inline constexpr std::int64_t kTicksPerSecond = 10'000'000;

// Seconds to ticks, rounded and saturated at the ends of the range (NaN is 0).
std::int64_t TicksFromSeconds(double seconds);
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b);

enum class FractionDigits { Trimmed, Seven };

// No quotes. `offsetSeconds` none writes a UTC reading with "Z".
std::string FormatIsoDateTime(std::int64_t utcTicks, std::optional<std::int64_t> offsetSeconds,
                              FractionDigits digits = FractionDigits::Trimmed);

struct ParsedDateTime {
  std::int64_t utcTicks = 0;
  // The zone the text carried: 0 for "Z", none when it had no zone.
  std::optional<std::int64_t> offsetSeconds;
};
// No quotes; a text without zone is read at `offsetIfNone`.
std::optional<ParsedDateTime> ParseIsoDateTime(std::string_view text, std::int64_t offsetIfNone);

// The serializer's form of the SDK's records: always seven fractional digits,
// and a zone is required when reading. Seconds are UTC since 1970.
std::string ToJsonDateTime(double utcSeconds, std::optional<std::int64_t> offsetSeconds = std::nullopt);
std::optional<double> ParseJsonDateTime(std::string_view text);

}  // namespace Zephyr::Sdk::Foundation
