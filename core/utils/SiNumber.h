#pragma once
// Short number labels: k from ten thousand (9999 stays 9999, 12345 is 12.3k),
// M from a million, G from 10^9, T from 10^12; at most one decimal, rounded,
// no trailing zero. Negative numbers never get a suffix.

#include <string>

namespace Core::Utils {

class SiNumber {
 public:
  static std::string ToSiNumber(float n);
  static std::string ToSiNumber(int n);  // as a float
};

}  // namespace Core::Utils
