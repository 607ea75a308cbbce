#pragma once
// Listener<Args...>: a callable with an identity, for observables, commands and
// entity sets.
//  - MakeListener<&C::OnValue>(owner): owner plus member function. Two listeners
//    built separately from the same owner and member are the same listener, so a
//    component removes in OnDestroy what it added in OnCreate. Virtual members
//    dispatch to the override.
//  - Listener<T>(closure): every closure made anew is a new listener; keep the
//    Listener (copies share its identity) to remove it later.
//  - Listener<T>(ownerInstance, closure): a closure tied to an engine instance.
// When the owner is an engine instance (a component) that has been destroyed,
// the listener is skipped instead of called: a component that dies without
// removing itself never has its freed memory touched.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Instance.h"

namespace Core::MVVM {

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
    if (auto* inst = dynamic_cast<const engine::Instance*>(p)) return inst->Id();
    return {};
  } else {
    return {};
  }
}

bool OwnerAlive(engine::InstanceId id);
// Reports an exception thrown by a listener during a notification pass.
void LogListenerException(const std::exception& e, engine::InstanceId owner);
void LogUnknownListenerException(engine::InstanceId owner);

template <class M>
struct MethodTraits;

}  // namespace detail

template <class... Args>
class Listener {
 public:
  Listener() = default;
  Listener(std::nullptr_t) {}  // NOLINT: a null listener, ignored by AddListener

  // A closure: a new listener each time one is made.
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Listener> &&
             !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> &&
             std::invocable<std::remove_cvref_t<F>&, const Args&...>)
  Listener(F&& f) {  // NOLINT: implicit, so AddListener([](int v) {...}) reads naturally
    InitClosure(std::forward<F>(f));
  }

  // A closure that is skipped once `owner` has been destroyed.
  template <class F>
    requires std::invocable<std::remove_cvref_t<F>&, const Args&...>
  Listener(const engine::Instance* owner, F&& f) {
    InitClosure(std::forward<F>(f));
    if (call_ != nullptr && owner != nullptr) owner_ = owner->Id();
  }

  // Owner plus member function; see MakeListener.
  template <auto Method, class C>
  static Listener Member(C* owner) {
    Listener l;
    if (owner == nullptr) return l;
    l.target_ = const_cast<void*>(static_cast<const void*>(owner));
    l.tag_ = &detail::MethodTag<Method>::id;
    l.call_ = [](void* target, const Args&... args) { (static_cast<C*>(target)->*Method)(args...); };
    l.owner_ = detail::InstanceIdOf(owner);
    return l;
  }

  explicit operator bool() const { return call_ != nullptr; }
  // False once an engine instance that owns the listener has been destroyed.
  bool OwnerAlive() const { return !owner_ || detail::OwnerAlive(owner_); }
  engine::InstanceId OwnerId() const { return owner_; }

  void operator()(const Args&... args) const { call_(target_, args...); }

  friend bool operator==(const Listener& a, const Listener& b) { return a.target_ == b.target_ && a.tag_ == b.tag_; }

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
  using Type = Listener<std::remove_cvref_t<A>...>;
};
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...) const> {
  using Class = const C;
  using Type = Listener<std::remove_cvref_t<A>...>;
};
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...) noexcept> : MethodTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...) const noexcept> : MethodTraits<R (C::*)(A...) const> {};
}  // namespace detail

// The listener "owner.*Method". The owner is taken as the method's own class,
// so the same pair always yields the same identity.
template <auto Method, class C>
auto MakeListener(C* owner) {
  using Traits = detail::MethodTraits<decltype(Method)>;
  using Owner = typename Traits::Class;
  Owner* o = owner;
  return Traits::Type::template Member<Method>(o);
}

// Listener list with the shared discipline: each listener at most once (adding
// again moves it to the end), called in order of addition, and a pass works on
// the list as it stood when the pass began. The list is copy-on-write, so a pass
// never copies it and changes during a pass never disturb it.
template <class... Args>
class ListenerList {
 public:
  using Item = Listener<Args...>;
  using Snapshot = std::shared_ptr<const std::vector<Item>>;

  bool Empty() const { return !items_ || items_->empty(); }
  std::size_t Size() const { return items_ ? items_->size() : 0; }
  Snapshot Take() const { return items_; }

  void Add(const Item& l) {
    if (!l) return;
    auto next = std::make_shared<std::vector<Item>>();
    if (items_) {
      next->reserve(items_->size() + 1);
      for (const auto& x : *items_)
        if (!(x == l)) next->push_back(x);
    }
    next->push_back(l);
    items_ = std::move(next);
  }

  bool Remove(const Item& l) {
    if (!l || !items_) return false;
    auto it = std::find(items_->begin(), items_->end(), l);
    if (it == items_->end()) return false;
    if (items_->size() == 1) {
      items_.reset();
      return true;
    }
    auto next = std::make_shared<std::vector<Item>>();
    next->reserve(items_->size() - 1);
    for (const auto& x : *items_)
      if (!(x == l)) next->push_back(x);
    items_ = std::move(next);
    return true;
  }

  void Clear() { items_.reset(); }

  // A pass in which a throwing listener is logged and ends the pass.
  // The list must outlive its own passes (only a dead owner touches it).
  void RunContained(const std::vector<Item>& items, const Args&... args) {
    const Item* current = nullptr;
    try {
      for (const auto& l : items) {
        if (!l.OwnerAlive()) {
          Remove(l);
          continue;
        }
        current = &l;
        l(args...);
      }
    } catch (const std::exception& e) {
      detail::LogListenerException(e, current ? current->OwnerId() : engine::InstanceId{});
    } catch (...) {
      detail::LogUnknownListenerException(current ? current->OwnerId() : engine::InstanceId{});
    }
  }

  // A pass whose exceptions reach the caller.
  void RunUncaught(const std::vector<Item>& items, const Args&... args) {
    for (const auto& l : items) {
      if (!l.OwnerAlive()) {
        Remove(l);
        continue;
      }
      l(args...);
    }
  }

 private:
  Snapshot items_;
};

}  // namespace Core::MVVM
