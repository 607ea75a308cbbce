/*
 * Suspends coroutines and resumes them once a delay, a frame, a condition or a cancellation lets
 * them go on. Each wait takes a slot with a generation, and the heaps, lists and posted functions
 * refer to it by that pair, so entries left over from a finished wait are skipped. RunDue collects
 * what is due and resumes it in order of suspension. Post is the way in from other threads: the
 * main queue has a lock, the slots and wait lists have none.
 */
#include "engine/Scheduler.h"

#include <algorithm>

#include "engine/Console.h"

namespace engine {

Scheduler::Scheduler(const WorldClock& clock) : clock_(clock) {
  slots_.resize(1);  // slot 0 is none
}

Scheduler::~Scheduler() = default;

std::uint32_t Scheduler::Alloc(detail::WaitNode& node, std::coroutine_handle<> h) {
  std::uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  WaitSlot& s = slots_[slot];
  s.node = &node;
  s.handle = h;
  // Grows with each wait across all kinds, which gives ResumeCollected one common order to sort
  // by.
  s.seq = nextSeq_++;
  s.frame = clock_.frame;
  s.live = true;
  s.scheduled = false;
  node.slot = slot;
  node.generation = s.generation;
  ++liveWaits_;
  s.cancelReg = 0;
  if (node.token.CanBeCancelled()) {
    // A weak reference does not prolong the scheduler's life; once alive_ is gone the callback
    // does nothing.
    std::weak_ptr<Alive> alive = alive_;
    Scheduler* self = this;
    std::uint32_t gen = s.generation;
    // The token may fire on any thread: the resume goes through the main queue.
    s.cancelReg = node.token.Register([alive, self, slot, gen] {
      if (alive.expired()) return;
      self->Post([self, slot, gen] { self->Cancel(slot, gen); });
    });
  }
  return slot;
}

void Scheduler::Park(detail::WaitNode& node, std::coroutine_handle<> h) { Alloc(node, h); }

void Scheduler::Resume(std::uint32_t slot) {
  WaitSlot& s = slots_[slot];
  // The handle is copied out and the slot fully released before the resume at the end, since the
  // resumed code may suspend again, take this same slot or make slots_ grow. Nothing may touch s
  // after that call.
  std::coroutine_handle<> h = s.handle;
  if (s.cancelReg != 0 && s.node != nullptr) s.node->token.Unregister(s.cancelReg);
  s.cancelReg = 0;
  s.live = false;
  s.scheduled = false;
  s.node = nullptr;
  s.handle = nullptr;
  // Makes older references stale: an entry for slot 3, generation 5 no longer matches once the
  // slot is at 6.
  ++s.generation;
  freeSlots_.push_back(slot);
  --liveWaits_;
  if (h) h.resume();
}

void Scheduler::Cancel(std::uint32_t slot, std::uint32_t generation) {
  if (!IsWaiting(slot, generation)) return;
  WaitSlot& s = slots_[slot];
  // Set before Resume, which clears the slot's pointer to the node.
  if (s.node != nullptr) s.node->cancelled = true;
  Resume(slot);
}

// Returns whether the wait still exists. A second call before the posted resume has run also
// returns true, but its cancelled value is ignored: the first call decides.
bool Scheduler::ReleaseParked(std::uint32_t slot, std::uint32_t generation, bool cancelled) {
  if (!IsWaiting(slot, generation)) return false;
  WaitSlot& s = slots_[slot];
  if (s.scheduled) return true;
  s.scheduled = true;
  // The resume goes through the main queue, so the coroutine does not run inside the caller. The
  // wait may end before then, hence the second check.
  Post([this, slot, generation, cancelled] {
    if (!IsWaiting(slot, generation)) return;
    if (cancelled && slots_[slot].node != nullptr) slots_[slot].node->cancelled = true;
    Resume(slot);
  });
  return true;
}

void Scheduler::Suspend(detail::WaitNode& node, std::coroutine_handle<> h) {
  using detail::WaitKind;
  // Written as a negation so that NaN, like zero and negative times, becomes a wait for the next
  // frame and does not enter the heap.
  if (node.kind == WaitKind::Delay && !(node.seconds > 0)) node.kind = WaitKind::NextFrame;
  std::uint32_t slot = Alloc(node, h);
  WaitSlot& s = slots_[slot];
  switch (node.kind) {
    case WaitKind::Delay:
      s.due = clock_.Now(node.clock) + node.seconds;
      delays_[static_cast<int>(node.clock)].push(DueEntry{s.due, s.seq, slot, s.generation});
      break;
    case WaitKind::NextFrame:
    case WaitKind::WaitUntil:
      frameWaits_.push_back(WaitRef{slot, s.generation});
      break;
    case WaitKind::AfterLate:
      afterLateWaits_.push_back(WaitRef{slot, s.generation});
      break;
    case WaitKind::Parked:
      break;
  }
}

// Takes due real-time delays out of the heap and posts their resumes, so they run with the posted
// work; CollectDueDelays does not meet them again.
void Scheduler::PostDueRealDelays() {
  auto& heap = delays_[static_cast<int>(TimeKind::Real)];
  while (!heap.empty() && heap.top().due <= clock_.real + kClockEpsilon) {
    DueEntry e = heap.top();
    heap.pop();
    if (!IsWaiting(e.slot, e.generation)) continue;
    Post([this, slot = e.slot, gen = e.generation] {
      if (IsWaiting(slot, gen)) Resume(slot);
    });
  }
}

void Scheduler::CollectDueDelays() {
  for (int k = 0; k < 3; ++k) {
    auto& heap = delays_[k];
    const double now = clock_.Now(static_cast<TimeKind>(k));
    // The tolerance lets a delay that misses its time by a rounding error finish now instead of a
    // pass later.
    while (!heap.empty() && heap.top().due <= now + kClockEpsilon) {
      DueEntry e = heap.top();
      heap.pop();
      // Ending a wait early leaves its heap entry behind; it is thrown away here when its time
      // comes.
      if (!IsWaiting(e.slot, e.generation)) continue;
      WaitSlot& s = slots_[e.slot];
      if (s.scheduled) continue;
      s.scheduled = true;
      scratch_.push_back(WaitRef{e.slot, e.generation});
    }
  }
}

bool Scheduler::FrameWaitIsDue(WaitSlot& s) {
  // A wait begun in frame 10 is not due in frame 10, however often this runs, but is in frame 11.
  if (s.node->kind == detail::WaitKind::NextFrame) return s.frame < clock_.frame;
  try {
    return s.node->predicate();
  } catch (const std::exception& e) {
    Console::LogException(e);
    return true;  // a throwing condition must not hold its task forever
  }
}

void Scheduler::CollectFrameWaits() {
  // Fixed before predicates run, so waits they add are not tested in this pass. The list is
  // compacted in place: of four waits with the second due, entries 0, 2 and 3 move to 0, 1 and 2,
  // and one added at 4 moves to 3.
  const std::size_t n = frameWaits_.size();
  std::size_t keep = 0;
  for (std::size_t i = 0; i < n; ++i) {
    WaitRef r = frameWaits_[i];
    if (!IsWaiting(r.slot, r.generation)) continue;
    WaitSlot& s = slots_[r.slot];
    if (s.scheduled) continue;
    if (FrameWaitIsDue(s)) {
      s.scheduled = true;
      scratch_.push_back(r);
    } else {
      frameWaits_[keep++] = r;
    }
  }
  // Waits added by predicates above sit past n; keep them.
  for (std::size_t i = n; i < frameWaits_.size(); ++i) frameWaits_[keep++] = frameWaits_[i];
  frameWaits_.resize(keep);
}

void Scheduler::RunDue() {
  scratch_.clear();
  CollectDueDelays();
  if (!frameWaits_.empty()) CollectFrameWaits();
  if (!scratch_.empty()) ResumeCollected();
}

void Scheduler::ResumeCollected() {
  // Merges the clocks and the frame waits into one order: a frame wait with number 4 resumes
  // before a delay with number 7.
  std::sort(scratch_.begin(), scratch_.end(),
            [this](const WaitRef& a, const WaitRef& b) { return slots_[a.slot].seq < slots_[b.slot].seq; });
  // Resuming may suspend again and reuse scratch space: iterate a copy.
  std::vector<WaitRef> run;
  run.swap(scratch_);
  // Each wait is checked again, since a coroutine resumed earlier in the loop may have ended a
  // later one.
  for (const WaitRef& r : run)
    if (IsWaiting(r.slot, r.generation)) Resume(r.slot);
  run.clear();
  // Hands the emptied buffer back, so its capacity is reused on the next pass.
  scratch_.swap(run);
}

void Scheduler::RunAfterLate() {
  if (afterLateWaits_.empty()) return;
  std::vector<WaitRef> run;
  // Swapped out first: a coroutine that waits for this stage again lands in the fresh list and
  // runs next time, not in this loop.
  run.swap(afterLateWaits_);
  for (const WaitRef& r : run)
    if (IsWaiting(r.slot, r.generation)) Resume(r.slot);
}

// The dropHandle is destroyed by DestroyAll if the item is still queued then; RunPosted leaves it
// alone.
void Scheduler::Post(std::function<void()> fn, std::coroutine_handle<> dropHandle) {
  std::lock_guard lock(mainMutex_);
  mainQueue_.push_back(MainItem{std::move(fn), dropHandle});
  posted_.store(true, std::memory_order_release);
}

void Scheduler::RunPosted() {
  if (!HasPosted()) return;
  std::vector<MainItem> items;
  {
    // The lock is released before the items run, so they can call Post themselves; what they add
    // waits for the next RunPosted.
    std::lock_guard lock(mainMutex_);
    items.swap(mainQueue_);
    posted_.store(false, std::memory_order_relaxed);
  }
  for (auto& item : items) {
    // Caught per item, so one that throws does not keep the rest from running.
    try {
      if (item.fn) item.fn();
    } catch (const std::exception& e) {
      Console::LogException(e);
    } catch (...) {
      Console::LogUnknownException();
    }
  }
}

// Ends all waits by destroying their coroutines instead of resuming them, first those of posted
// items, then those in live slots.
void Scheduler::DestroyAll() {
  std::vector<MainItem> rest;
  {
    std::lock_guard lock(mainMutex_);
    rest.swap(mainQueue_);
    posted_.store(false, std::memory_order_relaxed);
  }
  for (auto& item : rest)
    if (item.dropHandle) item.dropHandle.destroy();
  for (std::uint32_t i = 1; i < slots_.size(); ++i) {
    WaitSlot& s = slots_[i];
    if (!s.live) continue;
    // Must precede the destroy, which ends the coroutine's frame and the node in it.
    if (s.cancelReg != 0 && s.node != nullptr) s.node->token.Unregister(s.cancelReg);
    std::coroutine_handle<> h = s.handle;
    // The slot is retired before the destroy, so destructors run by it find the wait already over.
    s.live = false;
    s.node = nullptr;
    s.handle = nullptr;
    ++s.generation;
    --liveWaits_;
    if (h) h.destroy();
  }
  for (auto& heap : delays_)
    while (!heap.empty()) heap.pop();
  frameWaits_.clear();
  afterLateWaits_.clear();
}

}  // namespace engine
