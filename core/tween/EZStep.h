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
// every cycle). Up to kInline pointers live in the ring itself, so that a
// queue's tick reads its head step without a trip to a separate buffer.
class StepRing {
 public:
  static constexpr std::size_t kInline = 8;

  explicit StepRing(std::size_t initialCapacity) {
    const std::size_t cap = initialCapacity == 0 ? 1 : initialCapacity;
    if (cap > kInline) {
      heap_.resize(cap, nullptr);
      data_ = heap_.data();
    }
    cap_ = cap;
  }
  // The buffer may be the ring's own storage: never copied or moved.
  StepRing(const StepRing&) = delete;
  StepRing& operator=(const StepRing&) = delete;

  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  EZStep* Front() const { return data_[head_]; }
  EZStep* At(std::size_t i) const { return data_[Wrap(head_ + i)]; }
  void PushBack(EZStep* s) {
    if (size_ == cap_) Grow();
    data_[Wrap(head_ + size_)] = s;
    ++size_;
  }
  EZStep* PopFront() {
    EZStep* s = data_[head_];
    data_[head_] = nullptr;
    head_ = Wrap(head_ + 1);
    --size_;
    return s;
  }

 private:
  // i < 2 x capacity here (head and offset are each below it): one compare
  // rather than a division on every push and pop.
  std::size_t Wrap(std::size_t i) const { return i >= cap_ ? i - cap_ : i; }
  void Grow() {
    const std::size_t cap = cap_ * 2;
    std::vector<EZStep*> next(cap, nullptr);
    for (std::size_t i = 0; i < size_; ++i) next[i] = At(i);
    if (cap <= kInline) {
      for (std::size_t i = 0; i < cap; ++i) inline_[i] = next[i];
      data_ = inline_;
    } else {
      heap_.swap(next);
      data_ = heap_.data();
    }
    cap_ = cap;
    head_ = 0;
  }
  EZStep** data_ = inline_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
  EZStep* inline_[kInline] = {};
  std::vector<EZStep*> heap_;
};

}  // namespace detail

// Process-wide, unbounded: 127 is only the initial capacity of the free list.
// Main thread only.
class EZStepPool {
 public:
  // A free record with both fields overwritten, or a new one when none is free.
  static EZStep* Get(EZAction&& action, float duration);
  // Back to the free queue; the action is dropped so that its captures die now.
  static void Remove(EZStep* step);

  static std::size_t FreeCount();
  static std::size_t CreatedCount();  // every record made so far, free or in use
};

}  // namespace Core::Tween
