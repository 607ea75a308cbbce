#pragma once
// Handler lists of the SDK's facades (Events, the tracker's EventTracked): a
// handler added twice runs once, removal goes by identity.
//  - Handler<Args...>(closure): a new identity per closure; keep the Handler
//    (copies share its identity) to remove it later.
//  - Handler<Args...>::Member<&C::M>(owner): owner plus member function; two
//    made separately from the same pair are the same handler.
// Raising walks a snapshot, so a handler may add or remove while it runs; a
// failing handler is logged and the others still run. Main thread only.

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace ZephyrGames::ZephyrKit {

namespace detail {
template <auto Method>
struct HandlerTag {
  static inline char id = 0;
};
inline char closureHandlerTag = 0;
void LogHandlerFailure(std::exception_ptr error);
}  // namespace detail

template <class... Args>
class Handler {
 public:
  Handler() = default;

  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, Handler> && std::is_invocable_v<std::remove_cvref_t<F>&, Args...>)
  Handler(F&& f) {  // NOLINT: implicit, so Add([](...) {...}) reads naturally
    auto fn = std::make_shared<std::function<void(Args...)>>(std::forward<F>(f));
    if (!*fn) return;
    target_ = fn.get();
    tag_ = &detail::closureHandlerTag;
    call_ = std::move(fn);
  }

  template <auto Method, class C>
  static Handler Member(C* owner) {
    Handler h;
    if (owner == nullptr) return h;
    h.target_ = owner;
    h.tag_ = &detail::HandlerTag<Method>::id;
    h.call_ = std::make_shared<std::function<void(Args...)>>([owner](Args... a) { (owner->*Method)(a...); });
    return h;
  }

  explicit operator bool() const { return call_ != nullptr; }
  void operator()(Args... a) const { (*call_)(a...); }
  friend bool operator==(const Handler& a, const Handler& b) { return a.target_ == b.target_ && a.tag_ == b.tag_; }

 private:
  const void* target_ = nullptr;
  const void* tag_ = nullptr;
  std::shared_ptr<std::function<void(Args...)>> call_;
};

template <class... Args>
class MulticastEvent {
 public:
  // An already added handler is not added again.
  void Add(const Handler<Args...>& h) {
    if (!h || std::find(items_.begin(), items_.end(), h) != items_.end()) return;
    items_.push_back(h);
  }
  void Remove(const Handler<Args...>& h) {
    auto it = std::find(items_.begin(), items_.end(), h);
    if (it != items_.end()) items_.erase(it);
  }
  MulticastEvent& operator+=(const Handler<Args...>& h) {
    Add(h);
    return *this;
  }
  MulticastEvent& operator-=(const Handler<Args...>& h) {
    Remove(h);
    return *this;
  }
  void Raise(Args... a) const {
    const auto snapshot = items_;
    for (const auto& h : snapshot) {
      try {
        h(a...);
      } catch (...) {
        detail::LogHandlerFailure(std::current_exception());
      }
    }
  }
  std::size_t Count() const { return items_.size(); }
  void Clear() { items_.clear(); }

 private:
  std::vector<Handler<Args...>> items_;
};

}  // namespace ZephyrGames::ZephyrKit
