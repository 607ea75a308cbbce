#pragma once
// A result that any thread may complete once, awaited by main-thread tasks.
// Whoever completes it, the awaiting coroutine resumes on the main thread at a
// main-queue pass, never inline on the completing thread: a callback thread
// that completes it runs none of the awaiter's code. Awaiting an already
// completed one goes on at once (the awaiter is on the main thread already).
// Copies share one state.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Errors.h"
#include "engine/Task.h"

namespace engine {

namespace detail {
// Releases parked waits: at once on the main thread, else through the main queue.
void ReleaseParkedFromAnyThread(std::vector<std::pair<std::uint32_t, std::uint32_t>> waiters);
}  // namespace detail

template <class T = void>
class Completion {
  using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
  struct State {
    std::mutex mutex;
    bool done = false;
    std::optional<Stored> value;
    std::exception_ptr error;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> waiters;  // parked slots
  };

 public:
  Completion() : state_(std::make_shared<State>()) {}

  // False when it was completed already (the first completion stays).
  template <class U = T>
    requires(!std::is_void_v<U>)
  bool TrySetResult(U value) {
    return Finish([&](State& s) { s.value.emplace(std::move(value)); });
  }
  template <class U = T>
    requires std::is_void_v<U>
  bool TrySetResult() {
    return Finish([](State& s) { s.value.emplace(true); });
  }
  bool TrySetException(std::exception_ptr error) {
    return Finish([&](State& s) { s.error = std::move(error); });
  }
  bool IsCompleted() const {
    std::lock_guard lock(state_->mutex);
    return state_->done;
  }

  struct Awaiter {
    std::shared_ptr<State> state;
    detail::WaitNode node{detail::WaitKind::Parked, TimeKind::Real, 0, {}, {}};
    bool await_ready() {
      std::lock_guard lock(state->mutex);
      return state->done;
    }
    bool await_suspend(std::coroutine_handle<> h) {
      detail::Suspend(node, h);
      std::lock_guard lock(state->mutex);
      if (state->done) {
        // Completed between the check and the park: resume through the queue.
        detail::ReleaseParked(node.slot, node.generation, false);
        return true;
      }
      state->waiters.emplace_back(node.slot, node.generation);
      return true;
    }
    T await_resume() {
      std::lock_guard lock(state->mutex);
      if (state->error) std::rethrow_exception(state->error);
      if constexpr (!std::is_void_v<T>) return *state->value;
    }
  };
  // Main thread only.
  Awaiter operator co_await() const { return Awaiter{state_}; }

  // The completion as a task (main thread).
  Task<T> AsTask() const {
    Completion self = *this;
    co_return co_await self;
  }

 private:
  template <class F>
  bool Finish(F&& set) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> waiters;
    {
      std::lock_guard lock(state_->mutex);
      if (state_->done) return false;
      set(*state_);
      state_->done = true;
      waiters.swap(state_->waiters);
    }
    if (!waiters.empty()) detail::ReleaseParkedFromAnyThread(std::move(waiters));
    return true;
  }

  std::shared_ptr<State> state_;
};

}  // namespace engine
