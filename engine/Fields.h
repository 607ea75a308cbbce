/*
 * Copies a component's authored fields onto a clone and redirects refs that point inside the
 * copied tree. BRIO_FIELDS generates a CopySettingsFrom override that runs the base class's
 * version, then calls CloneField for each listed field; the field's type selects a FieldCloner,
 * and nested types recurse. The CloneMap must be filled before fields are copied, because a ref
 * whose target is missing from it keeps pointing at the source. The other component is static_cast
 * to BrioSelf unchecked, so it must really be of that class.
 */
#pragma once
// Authored settings of components: the fields that Instantiate copies from a
// template (or a live object) to the copy. Runtime state is never copied.
//
//   class Spinner : public engine::Component {
//     BRIO_COMPONENT(Spinner, engine::Component)
//    public:
//     float speed = 90;
//     Ref<Object> target;
//     BRIO_FIELDS(speed, target)
//   };
//
// Refs that point into the copied tree are remapped to their copies; refs to
// anything outside it are kept as they are (as are shared assets).

#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Ref.h"

namespace engine {

class Component;

// Source instance id -> its copy, filled while a tree is cloned.
struct CloneMap {
  // Keyed by slot and generation together: slot 5 of generation 2 has key 2 * 2^32 + 5 =
  // 8589934597, so a later user of that slot gets another key. The pointers are not owned.
  std::map<std::uint64_t, Instance*> map;

  Instance* Find(InstanceId id) const {
    auto it = map.find(id.Packed());
    return it == map.end() ? nullptr : it->second;
  }
};

// Fallback for types without a specialization below: a plain copy that ignores the map. Refs
// inside such a type, for instance as std::map values, are copied without remapping.
template <class T>
struct FieldCloner {
  static T Clone(const T& v, const CloneMap&) { return v; }
};

template <class T>
struct FieldCloner<Ref<T>> {
  static Ref<T> Clone(const Ref<T>& v, const CloneMap& m) {
    if (Instance* copy = m.Find(v.Id())) {
      // is_base_of needs T to be a complete class here. The cast down is unchecked and relies on
      // the copy having the source's type.
      if constexpr (std::is_base_of_v<Instance, T>) {
        return Ref<T>(static_cast<T*>(copy));
      } else {
        // T is an interface outside the Instance hierarchy, so only a run-time cross-cast can
        // reach it; the result is null if the copy does not implement T.
        return Ref<T>(dynamic_cast<T*>(copy));
      }
    }
    return v;
  }
};

// Clones element by element, so refs nested in pairs, optionals or inner vectors are remapped too;
// order and size are kept.
template <class T, class A>
struct FieldCloner<std::vector<T, A>> {
  static std::vector<T, A> Clone(const std::vector<T, A>& v, const CloneMap& m) {
    std::vector<T, A> out;
    out.reserve(v.size());
    for (const auto& e : v) out.push_back(FieldCloner<T>::Clone(e, m));
    return out;
  }
};

template <class T>
struct FieldCloner<std::optional<T>> {
  static std::optional<T> Clone(const std::optional<T>& v, const CloneMap& m) {
    if (!v) return std::nullopt;
    return FieldCloner<T>::Clone(*v, m);
  }
};

template <class A, class B>
struct FieldCloner<std::pair<A, B>> {
  static std::pair<A, B> Clone(const std::pair<A, B>& v, const CloneMap& m) {
    return {FieldCloner<A>::Clone(v.first, m), FieldCloner<B>::Clone(v.second, m)};
  }
};

// Authored records that hold refs opt in with `void CloneRefs(const CloneMap&)`.
template <class T>
  requires requires(T& t, const CloneMap& m) { t.CloneRefs(m); }
// The constraint makes this more specialized than the fallback, so it wins for a T with a callable
// CloneRefs. CloneRefs runs on the fresh copy, whose refs still point at source objects, and the
// source stays untouched.
struct FieldCloner<T> {
  static T Clone(const T& v, const CloneMap& m) {
    T out = v;
    out.CloneRefs(m);
    return out;
  }
};

// The field type must be returnable by value, which rules out raw arrays.
template <class T>
void CloneField(T& dst, const T& src, const CloneMap& m) {
  dst = FieldCloner<T>::Clone(src, m);
}

}  // namespace engine

// --- macro plumbing -------------------------------------------------------
#define BRIO_PP_EXPAND(x) x
// Each BRIO_PP_FE_n applies M to its first argument and hands the rest to the step below, ending
// here. BRIO_PP_EXPAND forces another scan for preprocessors that pass __VA_ARGS__ on as a single
// argument.
#define BRIO_PP_FE_1(M, x) M(x)
#define BRIO_PP_FE_2(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_1(M, __VA_ARGS__))
#define BRIO_PP_FE_3(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_2(M, __VA_ARGS__))
#define BRIO_PP_FE_4(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_3(M, __VA_ARGS__))
#define BRIO_PP_FE_5(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_4(M, __VA_ARGS__))
#define BRIO_PP_FE_6(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_5(M, __VA_ARGS__))
#define BRIO_PP_FE_7(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_6(M, __VA_ARGS__))
#define BRIO_PP_FE_8(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_7(M, __VA_ARGS__))
#define BRIO_PP_FE_9(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_8(M, __VA_ARGS__))
#define BRIO_PP_FE_10(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_9(M, __VA_ARGS__))
#define BRIO_PP_FE_11(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_10(M, __VA_ARGS__))
#define BRIO_PP_FE_12(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_11(M, __VA_ARGS__))
#define BRIO_PP_FE_13(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_12(M, __VA_ARGS__))
#define BRIO_PP_FE_14(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_13(M, __VA_ARGS__))
#define BRIO_PP_FE_15(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_14(M, __VA_ARGS__))
#define BRIO_PP_FE_16(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_15(M, __VA_ARGS__))
#define BRIO_PP_FE_17(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_16(M, __VA_ARGS__))
#define BRIO_PP_FE_18(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_17(M, __VA_ARGS__))
#define BRIO_PP_FE_19(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_18(M, __VA_ARGS__))
#define BRIO_PP_FE_20(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_19(M, __VA_ARGS__))
#define BRIO_PP_FE_21(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_20(M, __VA_ARGS__))
#define BRIO_PP_FE_22(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_21(M, __VA_ARGS__))
#define BRIO_PP_FE_23(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_22(M, __VA_ARGS__))
#define BRIO_PP_FE_24(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_23(M, __VA_ARGS__))
#define BRIO_PP_FE_25(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_24(M, __VA_ARGS__))
#define BRIO_PP_FE_26(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_25(M, __VA_ARGS__))
#define BRIO_PP_FE_27(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_26(M, __VA_ARGS__))
#define BRIO_PP_FE_28(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_27(M, __VA_ARGS__))
#define BRIO_PP_FE_29(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_28(M, __VA_ARGS__))
#define BRIO_PP_FE_30(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_29(M, __VA_ARGS__))
#define BRIO_PP_FE_31(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_30(M, __VA_ARGS__))
#define BRIO_PP_FE_32(M, x, ...) M(x) BRIO_PP_EXPAND(BRIO_PP_FE_31(M, __VA_ARGS__))
// Yields its 33rd argument, whatever stands there.
#define BRIO_PP_GET_FE(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, \
                       _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, NAME, ...)                        \
  NAME
// The field names push the descending list to the right, so the 33rd argument is the step matching
// their number: with speed and target, two names plus the 31st list entry select BRIO_PP_FE_2.
#define BRIO_PP_FOR_EACH(M, ...)                                                                                  \
  BRIO_PP_EXPAND(BRIO_PP_GET_FE(__VA_ARGS__, BRIO_PP_FE_32, BRIO_PP_FE_31, BRIO_PP_FE_30, BRIO_PP_FE_29,          \
                                BRIO_PP_FE_28, BRIO_PP_FE_27, BRIO_PP_FE_26, BRIO_PP_FE_25, BRIO_PP_FE_24,         \
                                BRIO_PP_FE_23, BRIO_PP_FE_22, BRIO_PP_FE_21, BRIO_PP_FE_20, BRIO_PP_FE_19,         \
                                BRIO_PP_FE_18, BRIO_PP_FE_17, BRIO_PP_FE_16, BRIO_PP_FE_15, BRIO_PP_FE_14,         \
                                BRIO_PP_FE_13, BRIO_PP_FE_12, BRIO_PP_FE_11, BRIO_PP_FE_10, BRIO_PP_FE_9,          \
                                BRIO_PP_FE_8, BRIO_PP_FE_7, BRIO_PP_FE_6, BRIO_PP_FE_5, BRIO_PP_FE_4, BRIO_PP_FE_3, \
                                BRIO_PP_FE_2, BRIO_PP_FE_1)(M, __VA_ARGS__))

// For speed this gives CloneField(this->speed, brio_src_.speed, brio_map_), so f must be a bare
// member name. The semicolon belongs here because the steps put no separator between fields.
#define BRIO_PP_COPY_FIELD(f) ::engine::CloneField(this->f, brio_src_.f, brio_map_);

// Declares the authored fields of a component (up to 32 per macro; a class may
// use BRIO_FIELDS once). Chains to the base class's fields first.
#define BRIO_FIELDS(...)                                                                       \
 public:                                                                                       \
  void CopySettingsFrom(const ::engine::Component& brio_other_, const ::engine::CloneMap& brio_map_) override { \
    BrioBase::CopySettingsFrom(brio_other_, brio_map_);                                        \
    const auto& brio_src_ = static_cast<const BrioSelf&>(brio_other_);                         \
    BRIO_PP_FOR_EACH(BRIO_PP_COPY_FIELD, __VA_ARGS__)                                          \
  }
