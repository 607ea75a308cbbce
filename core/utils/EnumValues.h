#pragma once
// The declared values of an enumeration, for uniform random choice. Specialise
// beside the enumeration:
//   template <> struct EnumValues<Mode> { static constexpr std::array values{Mode::A, Mode::B}; };

namespace Core::Utils {

template <class E>
struct EnumValues;

}  // namespace Core::Utils
