#pragma once
// Scheduler: where suspended coroutines wait and when they resume.
//
// Delays on the three clocks, next-frame and wait-until awaits resume in the
// per-frame stage (RunDue); after-late awaits in the after-late stage;
// parked awaits (semaphores, scene loads) when their owner releases them.
// The main-thread queue takes work from any thread (Post) and runs it on the
// main thread (RunPosted); checking it for work takes no lock.
//
// Main thread only, except Post and ReleaseParked.

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <vector>

#include "engine/Clock.h"
#include "engine/Task.h"

namespace engine {

class Scheduler {
 public:
  explicit Scheduler(const WorldClock& clock);
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  // Registers a suspended await of any kind.
  void Suspend(detail::WaitNode& node, std::coroutine_handle<> h);
  // Registers an await its owner resumes by hand (Resume / ReleaseParked).
  void Park(detail::WaitNode& node, std::coroutine_handle<> h);
  // True while the await (slot, generation) is still suspended.
  bool IsWaiting(std::uint32_t slot, std::uint32_t generation) const {
    return slot < slots_.size() && slots_[slot].live && slots_[slot].generation == generation;
  }
  // Resumes the await now (it must be waiting).
  void Resume(std::uint32_t slot);
  // Resumes a parked await at the next main-queue pass; false when it is gone.
  bool ReleaseParked(std::uint32_t slot, std::uint32_t generation, bool cancelled);

  // Main-thread queue. `dropHandle` is destroyed when the item never runs.
  void Post(std::function<void()> fn, std::coroutine_handle<> dropHandle = nullptr);
  bool HasPosted() const { return posted_.load(std::memory_order_acquire); }
  void RunPosted();

  // Per-frame stage: due delays, next-frame and wait-until awaits, in await order.
  void RunDue();
  void RunAfterLate();
  // Between frames: due real-time delays move to the main-thread queue.
  void PostDueRealDelays();

  std::size_t PendingCount() const { return liveWaits_; }
  // World end: queued items are dropped and every suspended frame destroyed.
  void DestroyAll();

 private:
  struct Alive {};
  struct WaitRef {
    std::uint32_t slot;
    std::uint32_t generation;
  };
  struct WaitSlot {
    detail::WaitNode* node = nullptr;
    std::coroutine_handle<> handle;
    std::uint32_t generation = 1;
    std::uint64_t seq = 0;
    std::int64_t frame = 0;  // frame of the await
    double due = 0;
    CancelToken::RegistrationId cancelReg = 0;
    bool live = false;
    bool scheduled = false;  // already queued to resume
  };
  struct DueEntry {
    double due;
    std::uint64_t seq;
    std::uint32_t slot;
    std::uint32_t generation;
    bool operator>(const DueEntry& o) const { return due != o.due ? due > o.due : seq > o.seq; }
  };
  struct MainItem {
    std::function<void()> fn;
    std::coroutine_handle<> dropHandle;
  };

  std::uint32_t Alloc(detail::WaitNode& node, std::coroutine_handle<> h);
  void Cancel(std::uint32_t slot, std::uint32_t generation);
  void CollectDueDelays();
  void CollectFrameWaits();
  bool FrameWaitIsDue(WaitSlot& s);
  void ResumeCollected();

  const WorldClock& clock_;
  std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();
  std::vector<WaitSlot> slots_;
  std::vector<std::uint32_t> freeSlots_;
  std::size_t liveWaits_ = 0;
  std::uint64_t nextSeq_ = 1;
  std::priority_queue<DueEntry, std::vector<DueEntry>, std::greater<>> delays_[3];
  std::vector<WaitRef> frameWaits_;  // NextFrame and WaitUntil
  std::vector<WaitRef> afterLateWaits_;
  std::vector<WaitRef> scratch_;

  std::mutex mainMutex_;
  std::vector<MainItem> mainQueue_;
  std::atomic<bool> posted_{false};  // mainQueue_ is not empty
};

}  // namespace engine
