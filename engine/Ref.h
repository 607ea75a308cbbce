#pragma once
// Ref<T>: a liveness handle to an object, a component or an interface of one.
//  - `if (ref)` / `ref == nullptr` test liveness: a destroyed target reads as none.
//  - `ref == other` is identity (slot and generation), so a dead ref still differs
//    from a null one; two interface refs of one component compare equal.
//  - `->`, `*` and Get() on a dead ref throw DeadObjectError, which every
//    containment point catches; they never touch freed memory.

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>

#include "engine/Cast.h"
#include "engine/Errors.h"
#include "engine/Instance.h"
#include "engine/TypeName.h"

namespace engine {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Assign(p); }  // NOLINT: implicit from a live pointer
  Ref(T& p) { Assign(&p); }  // NOLINT

  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  Ref(const Ref<U>& other) : id_(other.Id()), ptr_(other.RawUnchecked()) {}  // NOLINT

  explicit operator bool() const { return ptr_ != nullptr && detail::IsAlive(id_); }
  bool Alive() const { return static_cast<bool>(*this); }
  bool IsNull() const { return !id_; }

  // Pointer when alive, nullptr when none or dead.
  T* TryGet() const { return *this ? ptr_ : nullptr; }
  // Pointer when alive, nullptr when null; throws when the target was destroyed.
  T* Get() const {
    if (!id_) return nullptr;
    if (!detail::IsAlive(id_)) ThrowDead();
    return ptr_;
  }
  T* operator->() const {
    if (!*this) ThrowDead();
    return ptr_;
  }
  T& operator*() const { return *operator->(); }

  InstanceId Id() const { return id_; }
  T* RawUnchecked() const { return ptr_; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }
  // Liveness: a destroyed target equals null.
  friend bool operator==(const Ref& a, std::nullptr_t) { return !a; }

  void Reset() { *this = Ref(); }

 private:
  void Assign(T* p) {
    if (p == nullptr) return;
    const Instance* inst = nullptr;
    if constexpr (std::is_base_of_v<Instance, T>) {
      inst = static_cast<const Instance*>(p);
    } else {
      inst = FastCast<const Instance>(p);
    }
    if (inst == nullptr) throw InvalidOperationError("Ref to something that is not an engine instance");
    id_ = inst->Id();
    ptr_ = p;
  }
  [[noreturn]] void ThrowDead() const {
    throw DeadObjectError(!id_ ? "The reference to " + std::string(TypeName<T>()) + " is none."
                               : "The " + std::string(TypeName<T>()) +
                                     " has been destroyed but you are still trying to access it.");
  }

  InstanceId id_;
  T* ptr_ = nullptr;
};

// Ref to U when the target is alive and is a U, else none.
template <class U, class T>
Ref<U> RefCast(const Ref<T>& r) {
  if (T* p = r.TryGet()) {
    if constexpr (std::is_convertible_v<T*, U*>) {
      return Ref<U>(static_cast<U*>(p));
    } else {
      return Ref<U>(FastCast<U>(p));
    }
  }
  return {};
}

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
  std::size_t operator()(const engine::Ref<T>& r) const noexcept { return std::hash<std::uint64_t>{}(r.Id().Packed()); }
};
