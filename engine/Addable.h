#pragma once
// Whether game code may add a component type at run time (for "look it up, add
// it when missing" helpers). Abstract types cannot be made; a type may also say
// `static constexpr bool kAddableAtRunTime = false;` (text labels, layout group
// bases), in which case authoring code can still add it but the game must not.

#include <type_traits>

namespace engine {

template <class T>
constexpr bool CanAddAtRunTime() {
  if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) {
    return false;
  } else if constexpr (requires { T::kAddableAtRunTime; }) {
    return T::kAddableAtRunTime;
  } else {
    return true;
  }
}

}  // namespace engine
