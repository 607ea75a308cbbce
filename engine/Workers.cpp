/*
 * Passes jobs through one mutex-guarded queue to threads started on demand or to a RunQueued
 * caller. Jobs run with the lock released, so a job may itself call Submit.
 */
#include "engine/Workers.h"

#include <algorithm>

namespace engine {

Workers::Workers(int threads, bool manual) : threadCount_(std::max(1, threads)), manual_(manual) {}

Workers::~Workers() { Stop(); }

void Workers::Start() {
  for (int i = 0; i < threadCount_; ++i) threads_.emplace_back([this] { Loop(); });
}

void Workers::Loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      // The predicate is checked before sleeping, so a job queued before this thread got here is
      // not missed.
      cv_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and everything queued ran
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

void Workers::Submit(std::function<void()> job) {
  bool start = false;
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // Set under the lock, so of several concurrent first submissions only one starts the threads;
    // after Stop none does.
    if (!manual_ && !started_ && !stop_) start = started_ = true;
  }
  if (start) Start();
  cv_.notify_one();
}

bool Workers::Take(std::function<void()>& job) {
  std::lock_guard lock(mutex_);
  if (jobs_.empty()) return false;
  job = std::move(jobs_.front());
  jobs_.pop_front();
  return true;
}

void Workers::RunQueued() {
  std::function<void()> job;
  while (Take(job)) job();
}

void Workers::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_)
    if (t.joinable()) t.join();
  // Emptied so a repeated Stop, such as the destructor's, has nothing to join.
  threads_.clear();
  RunQueued();  // manual mode leftovers: run them so their awaiters can be released
}

}  // namespace engine
