#pragma once
// Step records of tween queues and the pool they are recycled through, so that
// per-frame animations allocate nothing once the pool has reached its peak.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/tween/EZData.h"

namespace Core::Tween {

using EZAction = std::function<void(const EZData&)>;

struct EZStep {
  float Duration = 0;
  EZAction Action;  // may be none: the step only waits

  // Internal steps built by the queue itself.
  enum class Kind : std::uint8_t { Plain, Loop, Wait };
  Kind kind = Kind::Plain;
  std::function<bool()> predicate;  // Wait

  bool HasAction() const { return kind != Kind::Plain || static_cast<bool>(Action); }

 private:
  friend class EZQueue;
  friend class EZStepPool;
  // An action still running when its step is dropped (a Clear from inside it)
  // keeps the record, and its closure, until the call returns.
  int busy_ = 0;
  bool releasePending_ = false;
  bool free_ = false;
};

namespace detail {

// FIFO ring of step pointers: pop at the head and push at the tail without
// allocating once the capacity has been reached (a looped queue does both
// every cycle).
class StepRing {
 public:
  explicit StepRing(std::size_t initialCapacity) { buf_.resize(initialCapacity == 0 ? 1 : initialCapacity); }
  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  EZStep* Front() const { return buf_[head_]; }
  EZStep* At(std::size_t i) const { return buf_[Wrap(head_ + i)]; }
  void PushBack(EZStep* s) {
    if (size_ == buf_.size()) Grow();
    buf_[Wrap(head_ + size_)] = s;
    ++size_;
  }
  EZStep* PopFront() {
    EZStep* s = buf_[head_];
    buf_[head_] = nullptr;
    head_ = Wrap(head_ + 1);
    --size_;
    return s;
  }

 private:
  // i < 2 x capacity here (head and offset are each below it): one compare
  // rather than a division on every push and pop.
  std::size_t Wrap(std::size_t i) const { return i >= buf_.size() ? i - buf_.size() : i; }
  void Grow() {
    std::vector<EZStep*> next(buf_.size() * 2, nullptr);
    for (std::size_t i = 0; i < size_; ++i) next[i] = At(i);
    buf_.swap(next);
    head_ = 0;
  }
  std::vector<EZStep*> buf_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace detail

// Process-wide, unbounded: 127 is only the initial capacity of the free queue.
// Main thread only.
class EZStepPool {
 public:
  // A free record with both fields overwritten, or a new one when none is free.
  static EZStep* Get(EZAction action, float duration);
  // Back to the free queue; the action is dropped so that its captures die now.
  static void Remove(EZStep* step);

  static std::size_t FreeCount();
  static std::size_t CreatedCount();  // every record made so far, free or in use
};

}  // namespace Core::Tween
