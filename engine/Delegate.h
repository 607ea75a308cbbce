#pragma once
// Delegate<Args...>: a callable with an identity, for every listener list of
// the game and the SDK (observables, commands, entity sets, remote-variable
// cells, SDK events).
//  - Delegate<A...>::Member<&C::OnValue>(owner): owner plus member function.
//    Two made separately from the same owner and member are the same delegate,
//    so a component removes in OnDestroy what it added in OnCreate. Virtual
//    members dispatch to the override.
//  - Delegate<A...>(closure): every closure made anew is a new delegate; keep
//    it (copies share its identity) to remove it later.
//  - Delegate<A...>(ownerInstance, closure): a closure tied to an engine instance.
// When the owner is an engine instance that has been destroyed, OwnerAlive()
// is false: lists skip it instead of calling into freed memory.

#include <concepts>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/Cast.h"
#include "engine/Instance.h"

namespace engine {

namespace detail {

// One address per member pointer. Writable on purpose: the linker never folds
// distinct writable objects, unlike identical functions.
template <auto Method>
struct MethodTag {
  static inline char id = 0;
};
inline char closureTag = 0;

template <class C>
engine::InstanceId InstanceIdOf(const C* p) {
  if (p == nullptr) return {};
  if constexpr (std::is_base_of_v<engine::Instance, C>) {
    return static_cast<const engine::Instance*>(p)->Id();
  } else if constexpr (std::is_polymorphic_v<C>) {
    if (auto* inst = engine::FastCast<const engine::Instance>(p)) return inst->Id();
    return {};
  } else {
    return {};
  }
}

template <class M>
struct MethodTraits;

}  // namespace detail

template <class... Args>
class Delegate {
 public:
  Delegate() = default;
  Delegate(std::nullptr_t) {}  // NOLINT: a null listener, ignored by the lists

  // A closure: a new delegate each time one is made.
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Delegate> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
             std::invocable<std::remove_cvref_t<F>&, const Args&...>)
  Delegate(F&& f) {  // NOLINT: implicit, so AddListener([](int v) {...}) reads naturally
    InitClosure(std::forward<F>(f));
  }

  // A closure that is skipped once `owner` has been destroyed.
  template <class F>
    requires std::invocable<std::remove_cvref_t<F>&, const Args&...>
  Delegate(const engine::Instance* owner, F&& f) {
    InitClosure(std::forward<F>(f));
    if (call_ != nullptr && owner != nullptr) owner_ = owner->Id();
  }

  // Owner plus member function; see MakeDelegate.
  template <auto Method, class C>
  static Delegate Member(C* owner) {
    Delegate l;
    if (owner == nullptr) return l;
    l.target_ = const_cast<void*>(static_cast<const void*>(owner));
    l.tag_ = &detail::MethodTag<Method>::id;
    l.call_ = [](void* target, const Args&... args) { (static_cast<C*>(target)->*Method)(args...); };
    l.owner_ = detail::InstanceIdOf(owner);
    return l;
  }

  explicit operator bool() const { return call_ != nullptr; }
  // False once an engine instance that owns the delegate has been destroyed.
  bool OwnerAlive() const { return !owner_ || detail::IsAlive(owner_); }
  engine::InstanceId OwnerId() const { return owner_; }

  void operator()(const Args&... args) const { call_(target_, args...); }

  friend bool operator==(const Delegate& a, const Delegate& b) { return a.target_ == b.target_ && a.tag_ == b.tag_; }

 private:
  using Call = void (*)(void*, const Args&...);

  template <class F>
  void InitClosure(F&& f) {
    using Fn = std::remove_cvref_t<F>;
    if constexpr (std::is_pointer_v<Fn> || std::is_member_pointer_v<Fn>) {
      if (f == nullptr) return;
    } else if constexpr (std::is_constructible_v<bool, const Fn&>) {
      if (!static_cast<bool>(f)) return;  // an empty std::function
    }
    auto holder = std::make_shared<Fn>(std::forward<F>(f));
    target_ = holder.get();
    tag_ = &detail::closureTag;
    call_ = [](void* target, const Args&... args) { (*static_cast<Fn*>(target))(args...); };
    closure_ = std::move(holder);
  }

  void* target_ = nullptr;
  const void* tag_ = nullptr;
  Call call_ = nullptr;
  engine::InstanceId owner_;
  std::shared_ptr<void> closure_;  // keeps a closure alive while any copy exists
};

namespace detail {
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...)> {
  using Class = C;
  using Type = Delegate<std::remove_cvref_t<A>...>;
};
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...) const> {
  using Class = const C;
  using Type = Delegate<std::remove_cvref_t<A>...>;
};
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...) noexcept> : MethodTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...) const noexcept> : MethodTraits<R (C::*)(A...) const> {};
}  // namespace detail

// The delegate "owner.*Method". The owner is taken as the method's own class,
// so the same pair always yields the same identity.
template <auto Method, class C>
auto MakeDelegate(C* owner) {
  using Traits = detail::MethodTraits<decltype(Method)>;
  using Owner = typename Traits::Class;
  Owner* o = owner;
  return Traits::Type::template Member<Method>(o);
}

}  // namespace engine
