#pragma once
// Authored inclusive range of an int or a float, optionally inverted.

namespace Core::Utils {

template <class T>
struct ComparisonRange {
  T min{};
  T max{};
  bool invert = false;

  // Both ends included; inverted: true outside, ends excluded. With min > max
  // nothing is inside (everything when inverted).
  bool Contains(T v) const { return (v >= min && v <= max) != invert; }

  friend bool operator==(const ComparisonRange&, const ComparisonRange&) = default;
};

}  // namespace Core::Utils
