/*
 * Shares a one-way cancelled flag between tokens, guarded by a mutex. A callback is either queued
 * before the flag flips, and run by Cancel, or run directly by Register afterwards, so none falls
 * between.
 */
#include "engine/Cancel.h"

#include <chrono>
#include <thread>

namespace engine {

void detail::CancelState::Cancel() {
  std::vector<std::pair<std::uint64_t, std::function<void()>>> run;
  {
    std::lock_guard lock(mutex);
    if (cancelled) return;
    cancelled = true;
    run.swap(callbacks);
  }
  cv.notify_all();
  // Runs unlocked: the mutex is not recursive, so a callback that used this token again would
  // deadlock.
  for (auto& [id, fn] : run)
    if (fn) fn();
}

bool CancelToken::IsCancelled() const {
  if (!state_) return false;
  std::lock_guard lock(state_->mutex);
  return state_->cancelled;
}

CancelToken::RegistrationId CancelToken::Register(std::function<void()> fn) const {
  if (!state_) return 0;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->cancelled) {
      auto id = state_->nextId++;
      state_->callbacks.emplace_back(id, std::move(fn));
      return id;
    }
  }
  if (fn) fn();
  return 0;
}

void CancelToken::Unregister(RegistrationId id) const {
  if (!state_ || id == 0) return;
  std::lock_guard lock(state_->mutex);
  std::erase_if(state_->callbacks, [id](auto& p) { return p.first == id; });
}

bool CancelToken::WaitFor(double seconds) const {
  if (!state_) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    return false;
  }
  std::unique_lock lock(state_->mutex);
  // The predicate ignores spurious wake-ups and returns at once when already cancelled.
  return state_->cv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return state_->cancelled; });
}

CancelToken CancelToken::Linked(const CancelToken& a, const CancelToken& b) {
  if (!a.state_) return b;
  if (!b.state_) return a;
  auto linked = std::make_shared<detail::CancelState>();
  // Held weakly, so callbacks left in the parents do not keep the linked state alive.
  std::weak_ptr<detail::CancelState> weak = linked;
  auto fire = [weak] {
    if (auto s = weak.lock()) s->Cancel();
  };
  a.Register(fire);
  b.Register(fire);
  return CancelToken(linked);
}

}  // namespace engine
