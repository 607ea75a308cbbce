#pragma once
// Asynchronous tasks on the main thread.
//
// Task<T> is an eager C++20 coroutine: it runs until its first suspension when
// called. Every resumption happens on the main thread at a stated frame stage:
//   Delay / NextFrame / WaitUntil   per-frame stage, before OnUpdate (F4)
//   AfterLate                       after the late stage, where tween queues tick (F7)
//   scene loads                     creation stage (F1), after the new scene has started
//   RunOnWorker / PostToMain        the main-thread queue (F4, or World::Pump between frames)
// A Task dropped without being awaited keeps running; an exception that nobody
// observes is logged on the console when the task ends (cancellation is not).
// Capture Ref<> across awaits and re-check them: the world may have destroyed
// what you were working on.

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Cancel.h"
#include "engine/Errors.h"

namespace engine {

enum class TimeKind { Scaled, Unscaled, Real };

template <class T = void>
class Task;

namespace detail {

bool IsCancellation(const std::exception_ptr& e);
void LogUnobserved(const std::exception_ptr& e);

struct TaskStateBase {
  std::coroutine_handle<> continuation;
  std::exception_ptr exception;
  bool done = false;
  bool observed = false;

  TaskStateBase() = default;
  TaskStateBase(const TaskStateBase&) = delete;
  ~TaskStateBase() {
    if (exception && !observed && !IsCancellation(exception)) LogUnobserved(exception);
  }
};

template <class T>
struct TaskState : TaskStateBase {
  std::optional<T> value;
};
template <>
struct TaskState<void> : TaskStateBase {};

template <class T>
struct PromiseBase {
  std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

  std::suspend_never initial_suspend() noexcept { return {}; }

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    template <class P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
      std::shared_ptr<TaskState<T>> st = h.promise().state;  // keep alive past destroy
      st->done = true;
      std::coroutine_handle<> next = std::exchange(st->continuation, nullptr);
      h.destroy();
      return next ? next : std::noop_coroutine();
    }
    void await_resume() noexcept {}
  };
  FinalAwaiter final_suspend() noexcept { return {}; }
  void unhandled_exception() { state->exception = std::current_exception(); }

  PromiseBase() = default;
  PromiseBase(const PromiseBase&) = delete;
  // A frame destroyed while suspended (world shutdown) takes its awaiter with it,
  // so that no coroutine frame is left behind.
  ~PromiseBase() {
    if (state && !state->done) {
      if (auto c = std::exchange(state->continuation, nullptr)) c.destroy();
    }
  }
};

}  // namespace detail

template <class T>
class [[nodiscard]] Task {
  struct ValuePromise : detail::PromiseBase<T> {
    template <class U>
    void return_value(U&& v) {
      this->state->value.emplace(std::forward<U>(v));
    }
  };
  struct VoidPromise : detail::PromiseBase<T> {
    void return_void() {}
  };

 public:
  struct promise_type : std::conditional_t<std::is_void_v<T>, VoidPromise, ValuePromise> {
    Task get_return_object() { return Task(this->state); }
  };

  Task() = default;
  explicit Task(std::shared_ptr<detail::TaskState<T>> s) : state_(std::move(s)) {}

  bool IsValid() const { return state_ != nullptr; }
  bool IsCompleted() const { return state_ && state_->done; }
  bool IsFaulted() const { return IsCompleted() && state_->exception != nullptr; }
  bool IsCancelled() const { return IsFaulted() && detail::IsCancellation(state_->exception); }
  bool IsCompletedSuccessfully() const { return IsCompleted() && !state_->exception; }
  std::exception_ptr Exception() const {
    if (state_) state_->observed = true;
    return state_ ? state_->exception : nullptr;
  }
  // The value; rethrows the task's exception. Fails when not completed.
  T Result() const {
    if (!IsCompleted()) throw InvalidOperationError("The task has not completed.");
    state_->observed = true;
    if (state_->exception) std::rethrow_exception(state_->exception);
    if constexpr (!std::is_void_v<T>) return *state_->value;
  }

  struct Awaiter {
    std::shared_ptr<detail::TaskState<T>> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->continuation = h; }
    T await_resume() {
      state->observed = true;
      if (state->exception) std::rethrow_exception(state->exception);
      if constexpr (!std::is_void_v<T>) return std::move(*state->value);
    }
    ~Awaiter() {
      if (state && !state->done) state->continuation = nullptr;
    }
  };
  Awaiter operator co_await() const {
    if (!state_) throw InvalidOperationError("Awaiting an empty task.");
    if (state_->continuation) throw InvalidOperationError("The task is already awaited.");
    return Awaiter{state_};
  }

 private:
  std::shared_ptr<detail::TaskState<T>> state_;
};

// Lets a task run on with nobody awaiting it (its failure is logged).
template <class T>
void Spawn(Task<T>&& task) {
  (void)std::move(task);
}

// --- scheduler plumbing ------------------------------------------------------
namespace detail {

enum class WaitKind : std::uint8_t { Delay, NextFrame, WaitUntil, AfterLate, Parked };

// One suspended await. Lives in the awaiting coroutine frame.
struct WaitNode {
  WaitKind kind = WaitKind::Parked;
  TimeKind clock = TimeKind::Scaled;
  double seconds = 0;
  std::function<bool()> predicate;  // WaitUntil: resume when true
  CancelToken token;
  bool cancelled = false;
  std::uint32_t slot = 0;  // in the scheduler, while suspended
  std::uint32_t generation = 0;
};

// Registers a suspended await with the current world's scheduler.
void Suspend(WaitNode& node, std::coroutine_handle<> h);
// Resumes a parked await at the next main-queue pass. Safe from any thread;
// false when the wait is gone already.
bool ReleaseParked(std::uint32_t slot, std::uint32_t generation, bool cancelled = false);
void PostResume(std::coroutine_handle<> h);  // resume via the main queue (thread-safe)

struct WaitAwaiter {
  WaitNode node;
  bool await_ready() {
    if (node.token.IsCancelled()) {
      node.cancelled = true;
      return true;
    }
    if (node.kind == WaitKind::WaitUntil) return node.predicate();
    return false;
  }
  void await_suspend(std::coroutine_handle<> h) { Suspend(node, h); }
  void await_resume() const {
    if (node.cancelled) throw OperationCancelledError();
  }
};

}  // namespace detail

// Resumes at the first per-frame stage where `clock` moved at least `seconds`
// since the await; one check per frame, never inline. seconds <= 0: next frame.
detail::WaitAwaiter Delay(double seconds, TimeKind clock = TimeKind::Scaled, CancelToken token = {});
detail::WaitAwaiter DelayMs(int milliseconds, TimeKind clock = TimeKind::Scaled, CancelToken token = {});
detail::WaitAwaiter NextFrame(CancelToken token = {});
// Checked at the await, then at each per-frame stage.
detail::WaitAwaiter WaitUntil(std::function<bool()> predicate, CancelToken token = {});
detail::WaitAwaiter WaitWhile(std::function<bool()> predicate, CancelToken token = {});
// Resumes in the after-late stage (F7) of this frame, or of the next one when awaited later.
detail::WaitAwaiter AfterLate(CancelToken token = {});

// Waits for every task, then rethrows the first failure in list order.
Task<> WhenAll(std::vector<Task<>> tasks);
template <class T>
Task<std::vector<T>> WhenAll(std::vector<Task<T>> tasks) {
  std::exception_ptr first;
  std::vector<T> out;
  out.reserve(tasks.size());
  for (auto& t : tasks) {
    try {
      out.push_back(co_await t);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
  co_return out;
}

// --- threads ------------------------------------------------------------------
bool IsMainThread();
std::thread::id MainThreadId();
// Runs fn on the main thread at the next main-queue pass. Safe from any thread.
void PostToMain(std::function<void()> fn);

namespace detail {
void SubmitToWorker(std::function<void()> job);

template <class R>
struct WorkerAwaiter {
  std::function<R()> fn;
  std::optional<std::conditional_t<std::is_void_v<R>, int, R>> result;
  std::exception_ptr error;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) {
    SubmitToWorker([this, h] {
      try {
        if constexpr (std::is_void_v<R>) {
          fn();
          result.emplace(0);
        } else {
          result.emplace(fn());
        }
      } catch (...) {
        error = std::current_exception();
      }
      PostResume(h);
    });
  }
  R await_resume() {
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<R>) return std::move(*result);
  }
};
}  // namespace detail

// Runs fn on a worker thread; the awaiting coroutine resumes on the main thread.
template <class F, class R = std::invoke_result_t<F>>
Task<R> RunOnWorker(F fn) {
  if constexpr (std::is_void_v<R>) {
    // Named awaiters: GCC 12 mishandles braced temporaries in co_await.
    detail::WorkerAwaiter<void> awaiter{std::function<void()>(std::move(fn)), {}, {}};
    co_await awaiter;
  } else {
    detail::WorkerAwaiter<R> awaiter{std::function<R()>(std::move(fn)), {}, {}};
    co_return co_await awaiter;
  }
}

// --- asynchronous semaphore ---------------------------------------------------
// FIFO. Waiters resume through the main queue. Main thread only except Release.
class AsyncSemaphore {
 public:
  explicit AsyncSemaphore(int initialCount = 1) : count_(initialCount) {}
  AsyncSemaphore(const AsyncSemaphore&) = delete;

  struct Awaiter {
    AsyncSemaphore* sem;
    detail::WaitNode node;
    bool await_ready();
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() const {
      if (node.cancelled) throw OperationCancelledError();
    }
  };
  Awaiter WaitAsync(CancelToken token = {}) { return Awaiter{this, detail::WaitNode{detail::WaitKind::Parked, TimeKind::Real, 0, {}, std::move(token)}}; }
  void Release(int count = 1);
  int CurrentCount() const;

 private:
  mutable std::mutex mutex_;
  int count_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> waiters_;  // parked slots, FIFO
};

}  // namespace engine
