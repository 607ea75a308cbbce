/*
 * Converts between ISO 8601 texts and 64-bit counts of 100 ns ticks from 1970. Formatting shifts
 * the ticks by the offset, splits them into days and a time of day, and turns the day number into
 * a calendar date; parsing checks fixed positions and runs the same steps backwards. The JSON pair
 * wraps both for times held as seconds in a double. No state is kept between calls.
 */
#include "sdk/core/foundation/DateTimeText.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Zephyr::Sdk::Foundation {
namespace {

constexpr std::int64_t kTicksPerDay = 86400 * kTicksPerSecond;
// The widest offset a zone text may carry.
constexpr int kMaxOffsetHours = 18;

// Day number of a Gregorian date, with 1970-01-01 as 0. That date becomes year 1969, era 4, year
// of era 369, day of year 306, and 4 * 146097 + 135080 - 719468 = 0.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // keeps it out of the month formula below.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted first to round the era down and
  // keep the year of era within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Months count from March as 0, and (153 * month + 2) / 5 gives the days before each: 31 for
  // April, 61 for May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, through the same March-based year and 400-year eras of 146097
// days.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. On the last day of an era, 146096 - 100 + 4 -
  // 1 = 145999 gives year 399, where a plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, since it indexes the table; the parser tests that earlier in the same
// condition.
unsigned DaysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads exactly n ASCII digits, without sign or space. On failure the output may hold a partial
// value, so callers use it only after a true result.
bool Digits(std::string_view t, std::size_t at, std::size_t n, int& out) {
  if (at + n > t.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    out = out * 10 + (t[i] - '0');
  }
  return true;
}

}  // namespace

std::int64_t TicksFromSeconds(double seconds) {
  const long double ticks = static_cast<long double>(seconds) * kTicksPerSecond;
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // NaN fails both comparisons below, and converting it or an out-of-range value to an integer has
  // no defined result, so these tests come before the rounding.
  if (std::isnan(ticks)) return 0;
  // Where long double is no wider than double, the maximum rounds up to 2^63, which does not fit;
  // hence >= rather than >.
  if (ticks >= static_cast<long double>(kMax)) return kMax;
  if (ticks <= static_cast<long double>(kMin)) return kMin;
  return static_cast<std::int64_t>(std::llroundl(ticks));
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  // A sum can overflow only when both operands have the same sign, so the sign of b alone picks
  // the end.
  if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<std::int64_t>::max()
                                                     : std::numeric_limits<std::int64_t>::min();
  return r;
}

std::string FormatIsoDateTime(std::int64_t utcTicks, std::optional<std::int64_t> offsetSeconds,
                              FractionDigits digits) {
  const std::int64_t offset = offsetSeconds.value_or(0);
  const std::int64_t local = SaturatingAdd(utcTicks, offset * kTicksPerSecond);
  std::int64_t days = local / kTicksPerDay;
  std::int64_t rest = local % kTicksPerDay;
  // Rounds down for times before 1970. Tick -1 gives day 0 and rest -1, which become day -1 and
  // 863999999999, written as 1969-12-31T23:59:59.9999999.
  if (rest < 0) {
    rest += kTicksPerDay;
    --days;
  }
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  const std::int64_t secs = rest / kTicksPerSecond;
  std::int64_t frac = rest % kTicksPerSecond;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                static_cast<long long>(secs % 60));
  std::string out = buf;
  int width = 7;
  // A fraction of 1200000 shrinks to 12 with width 2 and is written ".12"; zero shrinks to width 0
  // and gets no point at all.
  if (digits == FractionDigits::Trimmed)
    while (width > 0 && frac % 10 == 0) {
      frac /= 10;
      --width;
    }
  if (width > 0) {
    std::string f(static_cast<std::size_t>(width), '0');
    // Filling from the right keeps leading zeros: 50000 ticks trim to 5 with width 3, giving
    // ".005".
    for (int i = width - 1; i >= 0; --i, frac /= 10) f[static_cast<std::size_t>(i)] = static_cast<char>('0' + frac % 10);
    out += "." + f;
  }
  // No offset and an offset of zero differ: the first writes "Z", the second "+00:00".
  if (!offsetSeconds) return out + "Z";
  // The sign is written separately, so hours and minutes are split from the absolute value: -5400
  // gives "-01:30".
  const std::int64_t a = offset < 0 ? -offset : offset;
  std::snprintf(buf, sizeof buf, "%c%02lld:%02lld", offset < 0 ? '-' : '+', static_cast<long long>(a / 3600),
                static_cast<long long>(a / 60 % 60));
  return out + buf;
}

std::optional<ParsedDateTime> ParseIsoDateTime(std::string_view t, std::int64_t offsetIfNone) {
  int y, mo, d, h, mi, s;
  if (t.size() < 19 || !Digits(t, 0, 4, y) || t[4] != '-' || !Digits(t, 5, 2, mo) || t[7] != '-' ||
      !Digits(t, 8, 2, d) || t[10] != 'T' || !Digits(t, 11, 2, h) || t[13] != ':' || !Digits(t, 14, 2, mi) ||
      t[16] != ':' || !Digits(t, 17, 2, s))
    return std::nullopt;
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || static_cast<unsigned>(d) > DaysInMonth(y, static_cast<unsigned>(mo)) ||
      h > 23 || mi > 59 || s > 59)
    return std::nullopt;
  std::size_t at = 19;
  std::int64_t frac = 0;
  if (at < t.size() && t[at] == '.') {
    ++at;
    int n = 0;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
      // Digits past the seventh are counted but dropped, not rounded. Shorter fractions are scaled
      // up afterwards, so ".5" becomes 5000000 ticks.
      if (n < 7) frac = frac * 10 + (t[at] - '0');
      ++n, ++at;
    }
    if (n == 0 || n > 9) return std::nullopt;
    for (int k = n; k < 7; ++k) frac *= 10;
  }
  ParsedDateTime r;
  std::int64_t offset = offsetIfNone;
  if (at < t.size() && t[at] == 'Z') {
    ++at;
    offset = 0;
    r.offsetSeconds = 0;
  } else if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
    int oh, om;
    if (!Digits(t, at + 1, 2, oh) || at + 3 >= t.size() || t[at + 3] != ':' || !Digits(t, at + 4, 2, om) ||
        oh > kMaxOffsetHours || om > 59 || (oh == kMaxOffsetHours && om > 0))
      return std::nullopt;
    offset = (t[at] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    r.offsetSeconds = offset;
    at += 6;
  }
  // The whole text must be consumed; anything after the zone or fraction makes it invalid.
  if (at != t.size()) return std::nullopt;
  const std::int64_t days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  // The fields are local time, so the offset is subtracted: 12:00 at +02:00 is 10:00 UTC.
  // Four-digit years keep the tick count well inside 64 bits.
  const std::int64_t secs = days * 86400 + h * 3600 + mi * 60 + s - offset;
  r.utcTicks = secs * kTicksPerSecond + frac;
  return r;
}

std::string ToJsonDateTime(double utcSeconds, std::optional<std::int64_t> offsetSeconds) {
  return FormatIsoDateTime(TicksFromSeconds(utcSeconds), offsetSeconds, FractionDigits::Seven);
}

std::optional<double> ParseJsonDateTime(std::string_view text) {
  const auto parsed = ParseIsoDateTime(text, 0);
  // The 0 passed above is never used for a result, because a text without a zone is refused here.
  if (!parsed || !parsed->offsetSeconds) return std::nullopt;
  // Near 1.7 billion seconds a double steps by about 0.24 microseconds, so the seventh digit may
  // change on a round trip.
  return static_cast<double>(parsed->utcTicks) / kTicksPerSecond;
}

}  // namespace Zephyr::Sdk::Foundation
