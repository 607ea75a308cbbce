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

#include "engine/Delegate.h"

namespace ZephyrGames::ZephyrKit {

// Handler<Args...>: the engine's Delegate (see engine/Delegate.h).
template <class... Args>
using Handler = engine::Delegate<Args...>;

namespace detail {
void LogHandlerFailure(std::exception_ptr error);
}  // namespace detail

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
      if (!h.OwnerAlive()) continue;  // its owner was destroyed without removing it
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
