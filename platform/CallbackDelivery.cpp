/*
 * Runs submitted callbacks in one of three ways, by the current mode: at once on the routing
 * thread, on a thread of its own, or from a queue that the caller drains. Delayed callbacks wait
 * in a separate list until a frame hook finds them due, then take the same route as immediate
 * ones. One mutex guards the mode, both lists and the flags, and is released before a callback
 * runs, so callbacks may submit more.
 */
#include "platform/CallbackDelivery.h"

#include <algorithm>
#include <utility>

#include "engine/Time.h"
#include "engine/World.h"

namespace platform {

CallbackDelivery::CallbackDelivery(engine::World& world) {
  world.AddStageHook(engine::Stage::Begin, [this] { OnFrame(); });
}

CallbackDelivery::~CallbackDelivery() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // A callback already running finishes first; those still queued are dropped, as the loop tests
  // stop_ before taking another.
  if (thread_.joinable()) thread_.join();
}

void CallbackDelivery::SetMode(Delivery mode) {
  std::lock_guard lock(mutex_);
  mode_ = mode;
  if (mode == Delivery::OwnThread && !thread_.joinable()) thread_ = std::thread([this] { Loop(); });
  // Wakes a thread started earlier to take what was queued under another mode.
  if (mode == Delivery::OwnThread) wake_.notify_all();
}

Delivery CallbackDelivery::Mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

void CallbackDelivery::Submit(std::function<void()> callback, double delaySeconds) {
  if (delaySeconds > 0) {
    std::lock_guard lock(mutex_);
    delayed_.push_back({engine::Time::RealtimeSinceStartupAsDouble() + delaySeconds, std::move(callback)});
    return;
  }
  Route(std::move(callback));
}

// The mode is read here, so a delayed callback follows the mode in force when it falls due.
void CallbackDelivery::Route(std::function<void()> callback) {
  {
    std::lock_guard lock(mutex_);
    if (mode_ != Delivery::Inline) {
      queue_.push_back(std::move(callback));
      if (mode_ == Delivery::OwnThread) wake_.notify_all();
      return;
    }
  }
  callback();
}

void CallbackDelivery::OnFrame() {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(mutex_);
    if (delayed_.empty()) return;
    const double now = engine::Time::RealtimeSinceStartupAsDouble();
    // Stable: callbacks due together keep their order.
    auto split = std::stable_partition(delayed_.begin(), delayed_.end(), [now](const Delayed& d) { return d.due > now; });
    std::vector<Delayed> ready(std::make_move_iterator(split), std::make_move_iterator(delayed_.end()));
    delayed_.erase(split, delayed_.end());
    // With now at 5 and dues 5, 3, 9, the 9 stays and the rest run as 3, 5.
    std::stable_sort(ready.begin(), ready.end(), [](const Delayed& a, const Delayed& b) { return a.due < b.due; });
    for (auto& d : ready) due.push_back(std::move(d.callback));
  }
  for (auto& c : due) Route(std::move(c));
}

bool CallbackDelivery::DeliverNext() {
  std::function<void()> next;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    next = std::move(queue_.front());
    queue_.pop_front();
  }
  next();
  return true;
}

// Also runs and counts callbacks queued meanwhile by those it delivers.
std::size_t CallbackDelivery::DeliverAll() {
  std::size_t n = 0;
  while (DeliverNext()) ++n;
  return n;
}

std::size_t CallbackDelivery::Pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + delayed_.size();
}

void CallbackDelivery::WaitIdle() {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) return;
  idle_.wait(lock, [this] { return (queue_.empty() && !busy_) || stop_; });
}

void CallbackDelivery::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || (mode_ == Delivery::OwnThread && !queue_.empty()); });
    if (stop_) return;
    auto next = std::move(queue_.front());
    queue_.pop_front();
    // Keeps WaitIdle waiting while the last callback runs with the queue already empty.
    busy_ = true;
    lock.unlock();
    next();
    lock.lock();
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

}  // namespace platform
