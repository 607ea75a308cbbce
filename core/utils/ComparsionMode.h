#pragma once
// How a value is compared with a threshold. The spelling is the one content and
// bindings refer to.

#include <array>

#include "core/utils/EnumValues.h"

namespace Core::Utils {

enum class ComparsionMode {
  Exact = 0,  // equal to the threshold
  Min = 1,    // at least the threshold
  Max = 2,    // at most the threshold
};

template <>
struct EnumValues<ComparsionMode> {
  static constexpr std::array values{ComparsionMode::Exact, ComparsionMode::Min, ComparsionMode::Max};
};

}  // namespace Core::Utils
