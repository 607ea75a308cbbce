#pragma once
// A cast of a state object to one of its kinds, for the report's looks every
// frame: a failed dynamic_cast walks the type's bases and compares their
// names, so its answer is kept per dynamic type (it depends on nothing else).

#include <typeinfo>
#include <utility>
#include <vector>

namespace brio::app {

template <class T, class Base>
T* StateAs(Base& state) {
  static std::vector<std::pair<const std::type_info*, bool>> kinds;  // main thread only
  const std::type_info* type = &typeid(state);
  for (const auto& [known, is] : kinds) {
    if (known != type) continue;
    if (!is) return nullptr;
    // A type known to be a T: a plain downcast finds it, where T has Base as
    // its one plain base (a successful cast walks the bases too).
    if constexpr (requires(Base* b) { static_cast<T*>(b); }) return static_cast<T*>(&state);
    else return dynamic_cast<T*>(&state);
  }
  T* cast = dynamic_cast<T*>(&state);
  kinds.emplace_back(type, cast != nullptr);
  return cast;
}

}  // namespace brio::app
