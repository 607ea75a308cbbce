#pragma once
// A clock reading (date and time of day) without a zone: the game keeps local
// readings and counts them as if they were universal time.

#include <compare>
#include <cstdint>

namespace Core::Utils {

class DateTime {
 public:
  DateTime() = default;  // 1970-01-01 00:00:00

  static DateTime FromCivil(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);
  static DateTime FromSecondsSinceEpoch(double seconds);
  // The phone's local clock now.
  static DateTime LocalNow();
  static DateTime UtcNow();

  // Seconds from 1970-01-01 00:00:00 to this reading.
  double SecondsSinceEpoch() const { return seconds_; }
  DateTime AddSeconds(double s) const { return FromSecondsSinceEpoch(seconds_ + s); }

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;

  friend bool operator==(const DateTime&, const DateTime&) = default;
  friend auto operator<=>(const DateTime& a, const DateTime& b) { return a.seconds_ <=> b.seconds_; }

 private:
  void Civil(int& y, int& m, int& d) const;
  double seconds_ = 0;
};

}  // namespace Core::Utils
