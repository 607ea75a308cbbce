#pragma once
// Short type names for messages ("Service ServiceInventory not registered").
// A type may pin its name with `static constexpr std::string_view kTypeName`;
// otherwise the demangled name without namespaces is used.

#include <string>
#include <string_view>
#include <typeinfo>

namespace engine {

std::string ShortTypeName(const std::type_info& info);
// Drops every namespace qualifier, also inside template arguments.
std::string StripNamespaces(std::string_view qualified);

template <class T>
std::string_view TypeName() {
  if constexpr (requires { T::kTypeName; }) {
    return T::kTypeName;
  } else {
    static const std::string name = ShortTypeName(typeid(T));
    return name;
  }
}

}  // namespace engine
