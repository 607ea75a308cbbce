#pragma once
// A local date-time with its UTC offset, and its JSON text: a quoted ISO 8601
// reading such as "2025-03-10T14:05:09.1234567+01:00".
//
// Instants are kept in 100 ns ticks since 1970-01-01 UTC, so a text read back
// gives the very ticks it was written from (a double of seconds near 2026 is
// coarser than a tick). Elapsed time is measured between instants: a change of
// the local offset (daylight saving, a new zone) moves no duration.
//
// Writing trims the fraction to at most 7 digits (none and no "." when it is
// zero). Reading takes 0 to 9 fractional digits (beyond 7 cut to ticks), "Z",
// "+hh:mm" / "-hh:mm" or no zone (a local reading at the offset the caller
// gives); anything else, out-of-range fields included, is none: it never throws.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/utils/DateTime.h"

namespace Core::Utils {

inline constexpr std::int64_t kTicksPerSecond = 10'000'000;

class LocalDateTime {
 public:
  LocalDateTime() = default;
  LocalDateTime(std::int64_t utcTicks, std::int64_t offsetSeconds) : ticks_(utcTicks), offset_(offsetSeconds) {}

  // The phone's wall clock now, with the current local offset.
  static LocalDateTime Now();
  static LocalDateTime FromUtcSeconds(double utcSeconds, std::int64_t offsetSeconds);
  // A local reading (local-as-UTC seconds, the game's timestamp scale) at `offsetSeconds`.
  static LocalDateTime FromLocalSeconds(double localSeconds, std::int64_t offsetSeconds);

  std::int64_t UtcTicks() const { return ticks_; }
  std::int64_t OffsetSeconds() const { return offset_; }
  double UtcSeconds() const { return static_cast<double>(ticks_) / kTicksPerSecond; }
  // The local reading counted as if it were universal time.
  double LocalSeconds() const { return UtcSeconds() + static_cast<double>(offset_); }
  DateTime Local() const { return DateTime::FromSecondsSinceEpoch(LocalSeconds()); }

  // Saturates at the ends of the tick range.
  LocalDateTime AddSeconds(double seconds) const;
  // The same instant seen at another offset.
  LocalDateTime ToOffset(std::int64_t offsetSeconds) const { return {ticks_, offsetSeconds}; }

  // Elapsed seconds from `since` to this instant (offsets play no part).
  double SecondsSince(const LocalDateTime& since) const {
    return static_cast<double>(ticks_ - since.ticks_) / kTicksPerSecond;
  }

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;

 private:
  std::int64_t ticks_ = 0;
  std::int64_t offset_ = 0;
};

enum class FractionDigits { Trimmed, Seven };

// ISO 8601 without quotes. `offsetSeconds` none writes "Z" (a UTC reading).
std::string FormatIsoDateTime(std::int64_t utcTicks, std::optional<std::int64_t> offsetSeconds,
                              FractionDigits digits = FractionDigits::Trimmed);

struct ParsedDateTime {
  std::int64_t utcTicks = 0;
  // The zone the text carried: 0 for "Z", none when it had no zone.
  std::optional<std::int64_t> offsetSeconds;
};
// ISO 8601 without quotes; a text without zone is read at `offsetIfNone`.
std::optional<ParsedDateTime> ParseIsoDateTime(std::string_view text, std::int64_t offsetIfNone);

// The JSON value, quotes included, written at the date-time's own offset.
std::string ToJsonDateTime(const LocalDateTime& value);
// The JSON value (quotes required, surrounding blanks allowed), turned into an
// instant seen at `currentOffset`, the zone the game runs in now.
std::optional<LocalDateTime> FromJsonDateTime(std::string_view json, std::int64_t currentOffset);

}  // namespace Core::Utils
