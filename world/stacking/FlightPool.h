#pragma once
// FlightPool<Flight>: reusable records of items in flight, each tweened on a
// queue of its own (`std::shared_ptr<Core::Tween::EZQueue> queue` member).
// Acquire hands out a free record, a new one only when none is free; Release
// takes it back. A record keeps its address for the pool's life, so a tween's
// closure can hold a plain pointer to it, and once the pool has grown to the
// most flights at once, flying allocates nothing.
//
//   FlightPool<PushFlight>& pool = engine::WorldLocal<FlightPool<PushFlight>>::Get();
//   PushFlight& f = pool.Acquire();   // ... f.queue->Tween(...).Call([&f] { ...; pool.Release(f); });

#include <cstddef>
#include <memory>
#include <vector>

#include "core/tween/EZQueue.h"

namespace World::Stacking {

template <class Flight>
class FlightPool {
 public:
  Flight& Acquire() {
    Flight* f = nullptr;
    if (!free_.empty()) {
      // Newest first, past records whose queue is still on its last step (a
      // few: a burst of landings would make every acquire walk them all).
      std::size_t i = free_.size() - 1;
      const std::size_t stop = free_.size() > kLook ? free_.size() - kLook : 0;
      for (std::size_t j = free_.size(); j-- > stop;)
        if (!free_[j]->queue || !free_[j]->queue->IsRunning()) {
          i = j;
          break;
        }
      f = free_[i];
      free_[i] = free_.back();
      free_.pop_back();
    } else {
      all_.push_back(std::make_unique<Flight>());
      f = all_.back().get();
      // Release never allocates: there is room for every record.
      free_.reserve(all_.size());
    }
    // A record freed by its landing call is still on its queue's last step
    // until the tick moves on; appending there would time the new flight from
    // the old one's end, so such a record, when no other is free, gets a queue
    // of its own.
    if (!f->queue || f->queue->IsRunning()) f->queue = Core::Tween::EZ::Spawn();
    return *f;
  }

  // `f` must come from this pool's Acquire and not be released yet.
  void Release(Flight& f) { free_.push_back(&f); }

  // Every record made so far, free or in flight, oldest first.
  template <class F>
  void ForEach(F&& visit) {
    for (auto& f : all_) visit(*f);
  }

  // Drops every record (their queues with them, unless a tween still holds one).
  void Clear() {
    free_.clear();
    all_.clear();
  }

  std::size_t Size() const { return all_.size(); }

 private:
  static constexpr std::size_t kLook = 16;
  std::vector<std::unique_ptr<Flight>> all_;
  std::vector<Flight*> free_;
};

}  // namespace World::Stacking
