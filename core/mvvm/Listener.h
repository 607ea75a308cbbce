#pragma once
// Listener<Args...>: the engine's Delegate (see engine/Delegate.h), and the
// listener list that observables, commands and entity sets share.

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "engine/Delegate.h"

namespace Core::MVVM {

template <class... Args>
using Listener = engine::Delegate<Args...>;

// The listener "owner.*Method"; see engine::MakeDelegate.
template <auto Method, class C>
auto MakeListener(C* owner) {
  return engine::MakeDelegate<Method>(owner);
}

namespace detail {
// Reports an exception thrown by a listener during a notification pass.
void LogListenerException(const std::exception& e, engine::InstanceId owner);
void LogUnknownListenerException(engine::InstanceId owner);
}  // namespace detail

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
