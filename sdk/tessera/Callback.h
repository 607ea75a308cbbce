#pragma once
// Callback<T>: a function taking T, with an identity, for the event of a
// remote-variable cell.
//  - Callback<T>(closure): every closure made anew is a new callback; keep the
//    Callback (copies share its identity) to unsubscribe it later.
//  - Callback<T>::Member<&C::OnValue>(owner): owner plus member function; two
//    made separately from the same pair are the same callback, so a component
//    unsubscribes in OnDestroy what it subscribed when it started.
// When the owner is an engine instance that has been destroyed, the callback is
// skipped instead of called (its memory may be gone).

#include <concepts>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/Instance.h"

namespace ZephyrGames::Tessera {

namespace detail {
template <auto Method>
struct CallbackTag {
  static inline char id = 0;  // writable, so identical code folding never merges two
};
inline char closureTag = 0;

template <class C>
engine::InstanceId OwnerIdOf(const C* p) {
  if constexpr (std::is_base_of_v<engine::Instance, C>) {
    return static_cast<const engine::Instance*>(p)->Id();
  } else if constexpr (std::is_polymorphic_v<C>) {
    if (auto* inst = dynamic_cast<const engine::Instance*>(p)) return inst->Id();
    return {};
  } else {
    return {};
  }
}
}  // namespace detail

template <class T>
class Callback {
 public:
  Callback() = default;
  Callback(std::nullptr_t) {}  // NOLINT: a null callback, ignored by Subscribe

  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Callback> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
             std::invocable<std::remove_cvref_t<F>&, const T&>)
  Callback(F&& f) {  // NOLINT: implicit, so Subscribe([](int v) {...}, true) reads naturally
    using Fn = std::remove_cvref_t<F>;
    if constexpr (std::is_pointer_v<Fn>) {
      if (f == nullptr) return;
    } else if constexpr (std::is_constructible_v<bool, const Fn&>) {
      if (!static_cast<bool>(f)) return;
    }
    auto holder = std::make_shared<Fn>(std::forward<F>(f));
    target_ = holder.get();
    tag_ = &detail::closureTag;
    call_ = [](void* target, const T& v) { (*static_cast<Fn*>(target))(v); };
    closure_ = std::move(holder);
  }

  template <auto Method, class C>
  static Callback Member(C* owner) {
    Callback c;
    if (owner == nullptr) return c;
    c.target_ = const_cast<void*>(static_cast<const void*>(owner));
    c.tag_ = &detail::CallbackTag<Method>::id;
    c.call_ = [](void* target, const T& v) { (static_cast<C*>(target)->*Method)(v); };
    c.owner_ = detail::OwnerIdOf(owner);
    return c;
  }

  explicit operator bool() const { return call_ != nullptr; }
  bool OwnerAlive() const { return !owner_ || engine::detail::IsAlive(owner_); }

  void operator()(const T& v) const { call_(target_, v); }

  friend bool operator==(const Callback& a, const Callback& b) { return a.target_ == b.target_ && a.tag_ == b.tag_; }

 private:
  using Call = void (*)(void*, const T&);
  void* target_ = nullptr;
  const void* tag_ = nullptr;
  Call call_ = nullptr;
  engine::InstanceId owner_;
  std::shared_ptr<void> closure_;
};

}  // namespace ZephyrGames::Tessera
