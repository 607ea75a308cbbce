/*
 * Stores a reading as one count of seconds and derives each calendar part from it on demand. Dates
 * pass through day numbers in years that start in March, which puts the leap day last. Rounding is
 * downwards throughout, so readings before 1970 also land on the right day.
 */
#include "core/utils/DateTime.h"

#include <cmath>

#include "engine/Time.h"

namespace Core::Utils {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted first: year -1 gives era -1 and
  // year 399 within it.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Days since 1 March: 1 April gives 31 and 1 January gives 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days; the last constant makes 1970-01-01 come out as 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365; the era's last day, 146096, thus gives year
  // 399, not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the next calendar year, hence the added 1.
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

std::int64_t SecondOfDay(double seconds) {
  // For -1 second the day is -1 and the result 86399, which reads as 23:59:59.
  const double day = std::floor(seconds / 86400.0);
  return static_cast<std::int64_t>(std::floor(seconds - day * 86400.0));
}

}  // namespace

DateTime DateTime::FromCivil(int year, int month, int day, int hour, int minute, double second) {
  const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return FromSecondsSinceEpoch(static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second);
}

DateTime DateTime::FromSecondsSinceEpoch(double seconds) {
  DateTime t;
  t.seconds_ = seconds;
  return t;
}

DateTime DateTime::LocalNow() { return FromSecondsSinceEpoch(engine::WallClock::LocalNowSeconds()); }
DateTime DateTime::UtcNow() { return FromSecondsSinceEpoch(engine::WallClock::UtcNowSeconds()); }

void DateTime::Civil(int& y, int& m, int& d) const {
  CivilFromDays(static_cast<std::int64_t>(std::floor(seconds_ / 86400.0)), y, m, d);
}

int DateTime::Year() const {
  int y, m, d;
  Civil(y, m, d);
  return y;
}
int DateTime::Month() const {
  int y, m, d;
  Civil(y, m, d);
  return m;
}
int DateTime::Day() const {
  int y, m, d;
  Civil(y, m, d);
  return d;
}
int DateTime::Hour() const { return static_cast<int>(SecondOfDay(seconds_) / 3600); }
int DateTime::Minute() const { return static_cast<int>(SecondOfDay(seconds_) / 60 % 60); }
int DateTime::Second() const { return static_cast<int>(SecondOfDay(seconds_) % 60); }

}  // namespace Core::Utils
