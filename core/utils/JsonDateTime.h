#pragma once
// A local date-time with its UTC offset, and its JSON text: a quoted ISO 8601
// reading such as "2025-03-10T14:05:09.1234567+01:00".
//
// Instants are kept in 100 ns ticks since 1970-01-01 UTC, so a text read back
// gives the very ticks it was written from (a double of seconds near 2026 is
// coarser than a tick). Elapsed time is measured between instants: a change of
// the local offset (daylight saving, a new zone) moves no duration.
//
// The ISO text itself (its writing and reading rules) is the SDK foundation's,
// shared with the SDK's own records.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/utils/DateTime.h"
#include "sdk/core/foundation/DateTimeText.h"

namespace Core::Utils {

using Zephyr::Sdk::Foundation::FormatIsoDateTime;
using Zephyr::Sdk::Foundation::FractionDigits;
using Zephyr::Sdk::Foundation::kTicksPerSecond;
using Zephyr::Sdk::Foundation::ParsedDateTime;
using Zephyr::Sdk::Foundation::ParseIsoDateTime;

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

// The JSON value, quotes included, written at the date-time's own offset.
std::string ToJsonDateTime(const LocalDateTime& value);
// The JSON value (quotes required, surrounding blanks allowed), turned into an
// instant seen at `currentOffset`, the zone the game runs in now.
std::optional<LocalDateTime> FromJsonDateTime(std::string_view json, std::int64_t currentOffset);

}  // namespace Core::Utils
