#pragma once
// The listener list of a third-party SDK stand-in: any thread may add, remove
// and raise; a raise calls a snapshot taken under the lock, without holding it.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

template <class... Args>
class CallbackList {
 public:
  using Fn = std::function<void(Args...)>;
  std::uint64_t Add(Fn fn) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = next_++;
    auto copy = std::make_shared<std::vector<std::pair<std::uint64_t, std::shared_ptr<Fn>>>>(*list_);
    copy->emplace_back(id, std::make_shared<Fn>(std::move(fn)));
    list_ = std::move(copy);
    return id;
  }
  void Remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    auto copy = std::make_shared<std::vector<std::pair<std::uint64_t, std::shared_ptr<Fn>>>>(*list_);
    std::erase_if(*copy, [id](const auto& e) { return e.first == id; });
    list_ = std::move(copy);
  }
  void Raise(const Args&... args) const {
    std::shared_ptr<const std::vector<std::pair<std::uint64_t, std::shared_ptr<Fn>>>> snapshot;
    {
      std::lock_guard lock(mutex_);
      snapshot = list_;
    }
    for (const auto& [id, fn] : *snapshot) (*fn)(args...);
  }
  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return list_->size();
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const std::vector<std::pair<std::uint64_t, std::shared_ptr<Fn>>>> list_ =
      std::make_shared<const std::vector<std::pair<std::uint64_t, std::shared_ptr<Fn>>>>();
  std::uint64_t next_ = 1;
};

}  // namespace platform
