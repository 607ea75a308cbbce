#pragma once
// The name of T as the lookup warnings write it: the type's own short name,
// "string" for std::string, and the pointee for pointers, Refs and shared_ptr.

#include <memory>
#include <string>
#include <string_view>

#include "engine/Ref.h"
#include "engine/TypeName.h"

namespace Core::MVVM {

template <class T>
struct ObservableTypeNameOf {
  static std::string Get() { return std::string(engine::TypeName<T>()); }
};
template <>
struct ObservableTypeNameOf<std::string> {
  static std::string Get() { return "string"; }
};
template <class T>
struct ObservableTypeNameOf<T*> : ObservableTypeNameOf<T> {};
template <class T>
struct ObservableTypeNameOf<const T*> : ObservableTypeNameOf<T> {};
template <class T>
struct ObservableTypeNameOf<engine::Ref<T>> : ObservableTypeNameOf<T> {};
template <class T>
struct ObservableTypeNameOf<std::shared_ptr<T>> : ObservableTypeNameOf<T> {};

template <class T>
std::string ObservableTypeName() {
  return ObservableTypeNameOf<T>::Get();
}

}  // namespace Core::MVVM
