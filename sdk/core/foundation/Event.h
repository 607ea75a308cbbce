#pragma once
// A multicast event with subscription ids. Raising walks a snapshot of the
// subscribers, so a handler may subscribe or unsubscribe while it runs. Not
// thread-safe: every SDK event is raised and subscribed on the main thread.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Zephyr::Sdk::Foundation {

using SubscriptionId = std::uint64_t;

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  SubscriptionId Subscribe(Handler handler) {
    if (!handler) return 0;
    SubscriptionId id = next_++;
    handlers_.push_back({id, std::make_shared<Handler>(std::move(handler))});
    return id;
  }

  bool Unsubscribe(SubscriptionId id) {
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
      if (it->first == id) {
        handlers_.erase(it);
        return true;
      }
    }
    return false;
  }

  // Each failing handler goes to onError (with std::current_exception() set)
  // and the remaining handlers still run.
  template <class OnError>
  void InvokeContained(OnError&& onError, Args... args) const {
    auto snapshot = handlers_;
    for (auto& [id, handler] : snapshot) {
      try {
        (*handler)(args...);
      } catch (...) {
        onError(std::current_exception());
      }
    }
  }

  // The first failing handler's exception propagates; the rest are skipped.
  void Invoke(Args... args) const {
    auto snapshot = handlers_;
    for (auto& [id, handler] : snapshot) (*handler)(args...);
  }

  std::size_t Count() const { return handlers_.size(); }
  void Clear() { handlers_.clear(); }

 private:
  std::vector<std::pair<SubscriptionId, std::shared_ptr<Handler>>> handlers_;
  SubscriptionId next_ = 1;
};

}  // namespace Zephyr::Sdk::Foundation
