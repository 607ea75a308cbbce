#pragma once
// Equality that decides whether ObservableData<T>::SetValue notifies.
//  - floating point: == except that NaN equals NaN;
//  - engine::Color and glm vectors / quaternions: exact, component by component;
//  - std::optional: two absent values are equal;
//  - std::vector: element by element (a value, not an identity);
//  - pointers, Ref and std::shared_ptr: identity (mutate a shared record in
//    place and Touch() to re-notify);
//  - anything else: its own operator==.
// Specialise ObservableEquality<T> for a type that needs another rule.

#include <cmath>
#include <concepts>
#include <optional>
#include <type_traits>
#include <vector>

#include "engine/Math.h"

namespace Core::MVVM {

template <class T>
struct ObservableEquality {
  static bool Equal(const T& a, const T& b) {
    static_assert(std::equality_comparable<T>,
                  "ObservableData<T> needs operator== on T, or a specialisation of ObservableEquality<T>");
    return a == b;
  }
};

template <std::floating_point F>
struct ObservableEquality<F> {
  static bool Equal(F a, F b) { return a == b || (std::isnan(a) && std::isnan(b)); }
};

template <>
struct ObservableEquality<engine::Color> {
  static bool Equal(const engine::Color& a, const engine::Color& b) {
    using E = ObservableEquality<float>;
    return E::Equal(a.r, b.r) && E::Equal(a.g, b.g) && E::Equal(a.b, b.b) && E::Equal(a.a, b.a);
  }
};

template <glm::length_t L, class V, glm::qualifier Q>
struct ObservableEquality<glm::vec<L, V, Q>> {
  static bool Equal(const glm::vec<L, V, Q>& a, const glm::vec<L, V, Q>& b) {
    for (glm::length_t i = 0; i < L; ++i)
      if (!ObservableEquality<V>::Equal(a[i], b[i])) return false;
    return true;
  }
};

template <class V, glm::qualifier Q>
struct ObservableEquality<glm::qua<V, Q>> {
  static bool Equal(const glm::qua<V, Q>& a, const glm::qua<V, Q>& b) {
    using E = ObservableEquality<V>;
    return E::Equal(a.w, b.w) && E::Equal(a.x, b.x) && E::Equal(a.y, b.y) && E::Equal(a.z, b.z);
  }
};

template <class V>
struct ObservableEquality<std::optional<V>> {
  static bool Equal(const std::optional<V>& a, const std::optional<V>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || ObservableEquality<V>::Equal(*a, *b);
  }
};

template <class V, class A>
struct ObservableEquality<std::vector<V, A>> {
  static bool Equal(const std::vector<V, A>& a, const std::vector<V, A>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!ObservableEquality<V>::Equal(a[i], b[i])) return false;
    return true;
  }
};

}  // namespace Core::MVVM
