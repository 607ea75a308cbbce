#pragma once
// Workers: the pool that runs RunOnWorker jobs off the main thread.
//
// Jobs run in submission order on `threads` threads, started on the first
// submission. Manual: no threads; jobs wait until RunQueued runs them on the
// calling thread (tests step them). No lock of the pool is held while a job
// runs, and the pool shares none with the main-thread queue, so a job that
// blocks holds up only its own thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class Workers {
 public:
  Workers(int threads, bool manual);
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;
  ~Workers();

  void Submit(std::function<void()> job);
  // Runs every queued job on this thread, including those they submit.
  void RunQueued();
  // Joins the threads once the queue has drained, then runs what is left here.
  void Stop();
  int ThreadCount() const { return threadCount_; }

 private:
  bool Take(std::function<void()>& job);
  void Start();
  void Loop();

  const int threadCount_;
  const bool manual_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool started_ = false;
  bool stop_ = false;
};

}  // namespace engine
