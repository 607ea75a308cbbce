/*
 * Connects coroutine awaits to the current world's scheduler, workers and main-thread queue. The
 * delay and frame functions only fill in a wait node and hand back its awaiter. Semaphore awaits
 * are parked in the scheduler and queued here by slot and generation, so a release that arrives
 * after a wait has ended is recognised and takes no permit. Semaphore releases move to the main
 * thread before they touch the count.
 */
#include "engine/Task.h"

#include "engine/Console.h"
#include "engine/World.h"

namespace engine {
namespace detail {

bool IsCancellation(const std::exception_ptr& e) {
  if (!e) return false;
  try {
    std::rethrow_exception(e);
  } catch (const OperationCancelledError&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The pointer must hold an exception, since rethrowing a null one is undefined; IsCancellation
// checks for null, this does not.
void LogUnobserved(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    Console::LogException(ex);
  } catch (...) {
    Console::LogUnknownException();
  }
}

void Suspend(WaitNode& node, std::coroutine_handle<> h) { World::Get().GetScheduler().Suspend(node, h); }

bool ReleaseParked(std::uint32_t slot, std::uint32_t generation, bool cancelled) {
  World* w = World::Current();
  return w != nullptr && w->GetScheduler().ReleaseParked(slot, generation, cancelled);
}

void PostResume(std::coroutine_handle<> h) {
  // The handle goes in twice: the lambda resumes it, and the second is the one to destroy if the
  // item is dropped without running.
  World::Get().PostToMain([h] { h.resume(); }, h);
}

void SubmitToWorker(std::function<void()> job) { World::Get().GetWorkers().Submit(std::move(job)); }

}  // namespace detail

detail::WaitAwaiter Delay(double seconds, TimeKind clock, CancelToken token) {
  return detail::WaitAwaiter{detail::WaitNode{detail::WaitKind::Delay, clock, seconds, {}, std::move(token)}};
}

detail::WaitAwaiter DelayMs(int milliseconds, TimeKind clock, CancelToken token) {
  // Dividing by a double keeps the fraction: 250 ms becomes 0.25 s, where integer division would
  // give 0.
  return Delay(milliseconds / 1000.0, clock, std::move(token));
}

detail::WaitAwaiter NextFrame(CancelToken token) {
  return detail::WaitAwaiter{detail::WaitNode{detail::WaitKind::NextFrame, TimeKind::Real, 0, {}, std::move(token)}};
}

detail::WaitAwaiter WaitUntil(std::function<bool()> predicate, CancelToken token) {
  return detail::WaitAwaiter{
      detail::WaitNode{detail::WaitKind::WaitUntil, TimeKind::Real, 0, std::move(predicate), std::move(token)}};
}

detail::WaitAwaiter WaitWhile(std::function<bool()> predicate, CancelToken token) {
  return WaitUntil([p = std::move(predicate)] { return !p(); }, std::move(token));
}

detail::WaitAwaiter AfterLate(CancelToken token) {
  return detail::WaitAwaiter{detail::WaitNode{detail::WaitKind::AfterLate, TimeKind::Real, 0, {}, std::move(token)}};
}

// Awaits the tasks in list order, and a failure does not stop the wait for the rest. The exception
// rethrown is the first by position in the list, not by time; later ones are discarded.
Task<> WhenAll(std::vector<Task<>> tasks) {
  std::exception_ptr first;
  for (auto& t : tasks) {
    try {
      co_await t;
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

bool IsMainThread() {
  World* w = World::Current();
  return w != nullptr && std::this_thread::get_id() == w->MainThread();
}

std::thread::id MainThreadId() {
  World* w = World::Current();
  return w != nullptr ? w->MainThread() : std::thread::id{};
}

void PostToMain(std::function<void()> fn) {
  if (World* w = World::Current()) w->PostToMain(std::move(fn));
}

// --- AsyncSemaphore -------------------------------------------------------------

bool AsyncSemaphore::Awaiter::await_ready() {
  if (node.token.IsCancelled()) {
    node.cancelled = true;
    return true;
  }
  std::lock_guard lock(sem->mutex_);
  // A newcomer takes a permit only when nobody is queued, so it cannot overtake earlier waiters.
  if (sem->count_ > 0 && sem->waiters_.empty()) {
    --sem->count_;
    return true;
  }
  return false;
}

void AsyncSemaphore::Awaiter::await_suspend(std::coroutine_handle<> h) {
  // Must come first: the slot and generation queued below identify this suspension.
  detail::Suspend(node, h);  // parked
  std::lock_guard lock(sem->mutex_);
  sem->waiters_.emplace_back(node.slot, node.generation);
}

void AsyncSemaphore::Release(int count) {
  if (!IsMainThread()) {
    PostToMain([this, count] { Release(count); });
    return;
  }
  std::lock_guard lock(mutex_);
  count_ += count;
  while (count_ > 0 && !waiters_.empty()) {
    auto [slot, gen] = waiters_.front();
    waiters_.erase(waiters_.begin());
    // From a count of 0, Release(2) with A cancelled and B and C waiting skips A, then spends one
    // permit each on B and C. Released waits resume at a later main-queue pass, so none runs while
    // the mutex is held.
    if (detail::ReleaseParked(slot, gen, false)) --count_;  // a cancelled waiter takes nothing
  }
}

int AsyncSemaphore::CurrentCount() const {
  std::lock_guard lock(mutex_);
  return count_;
}

}  // namespace engine

namespace engine::detail {

void ReleaseParkedFromAnyThread(std::vector<std::pair<std::uint32_t, std::uint32_t>> waiters) {
  auto release = [waiters = std::move(waiters)] {
    for (auto [slot, generation] : waiters) ReleaseParked(slot, generation, false);
  };
  if (IsMainThread()) {
    release();
  } else if (World::Current() != nullptr) {
    PostToMain(std::move(release));
  }
}

}  // namespace engine::detail
