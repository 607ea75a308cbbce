#include "sdk/core/foundation/DateTimeText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Zephyr::Sdk::Foundation {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y += m <= 2;
}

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

std::string ToJsonDateTime(double utcSeconds, std::optional<std::int64_t> offsetSeconds) {
  const std::int64_t offset = offsetSeconds.value_or(0);
  const auto ticks = static_cast<std::int64_t>(std::llround(utcSeconds * kTicksPerSecond)) + offset * kTicksPerSecond;
  std::int64_t days = ticks / (86400 * kTicksPerSecond);
  std::int64_t rest = ticks % (86400 * kTicksPerSecond);
  if (rest < 0) {
    rest += 86400 * kTicksPerSecond;
    --days;
  }
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(days, y, m, d);
  const std::int64_t secs = rest / kTicksPerSecond, frac = rest % kTicksPerSecond;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%07lld", static_cast<long long>(y), m, d,
                static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                static_cast<long long>(secs % 60), static_cast<long long>(frac));
  std::string out = buf;
  if (!offsetSeconds) return out + "Z";
  const std::int64_t a = offset < 0 ? -offset : offset;
  std::snprintf(buf, sizeof buf, "%c%02lld:%02lld", offset < 0 ? '-' : '+', static_cast<long long>(a / 3600),
                static_cast<long long>(a / 60 % 60));
  return out + buf;
}

std::optional<double> ParseJsonDateTime(std::string_view t) {
  int y, mo, d, h, mi, s;
  if (!Digits(t, 0, 4, y) || t.size() < 19 || t[4] != '-' || !Digits(t, 5, 2, mo) || t[7] != '-' ||
      !Digits(t, 8, 2, d) || t[10] != 'T' || !Digits(t, 11, 2, h) || t[13] != ':' || !Digits(t, 14, 2, mi) ||
      t[16] != ':' || !Digits(t, 17, 2, s))
    return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return std::nullopt;
  std::size_t at = 19;
  std::int64_t frac = 0;
  if (at < t.size() && t[at] == '.') {
    ++at;
    int n = 0;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
      if (n < 7) frac = frac * 10 + (t[at] - '0');
      ++n, ++at;
    }
    if (n == 0) return std::nullopt;
    for (; n < 7; ++n) frac *= 10;
  }
  std::int64_t offset = 0;
  if (at < t.size() && t[at] == 'Z') {
    ++at;
  } else if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
    int oh, om;
    if (!Digits(t, at + 1, 2, oh) || at + 3 >= t.size() || t[at + 3] != ':' || !Digits(t, at + 4, 2, om) || oh > 23 ||
        om > 59)
      return std::nullopt;
    offset = (t[at] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != t.size()) return std::nullopt;
  const std::int64_t days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
  const std::int64_t secs = days * 86400 + h * 3600 + mi * 60 + s - offset;
  return static_cast<double>(secs) + static_cast<double>(frac) / kTicksPerSecond;
}

}  // namespace Zephyr::Sdk::Foundation
