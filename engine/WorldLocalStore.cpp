/*
 * Keeps one published pointer per type index in chunks allocated on demand, beside a
 * creation-ordered list that teardown pops from the back. FindOrMake holds the mutex from Reserve
 * through Publish: Reserve does the allocating, so Publish can append and store without throwing.
 * Chunks are freed only by the destructor, so a chunk pointer loaded by a lock-free reader stays
 * valid across Clear().
 */
#include "engine/WorldLocalStore.h"

#include <stdexcept>

namespace engine {

WorldLocalStore::~WorldLocalStore() {
  Clear();
  for (auto& chunk : chunks_) delete[] chunk.load(std::memory_order_relaxed);
}

std::size_t WorldLocalStore::NewIndex() {
  static std::atomic<std::size_t> next{0};
  const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
  if (index >= kChunk * kChunks) throw std::length_error("WorldLocalStore: too many per-world types");
  return index;
}

WorldLocalStore& WorldLocalStore::Detached() {
  // Never destroyed: state may be touched while other statics are torn down.
  static auto* detached = new WorldLocalStore();
  return *detached;
}

void WorldLocalStore::Reserve(std::size_t index) {
  // With 64 cells to a chunk, index 130 falls in chunk 2, cell 2.
  auto& chunk = chunks_[index / kChunk];
  if (chunk.load(std::memory_order_relaxed) == nullptr)
    chunk.store(new std::atomic<void*>[kChunk]{}, std::memory_order_release);
  if (order_.size() == order_.capacity()) order_.reserve(order_.empty() ? 16 : order_.size() * 2);
}

void WorldLocalStore::Publish(std::size_t index, void* object, Destroy destroy) noexcept {
  order_.push_back(Slot{index, object, destroy});
  Cell(index).store(object, std::memory_order_release);
}

void WorldLocalStore::Clear() {
  for (;;) {
    Slot slot{};
    {
      std::lock_guard lock(mutex_);
      if (order_.empty()) return;
      slot = order_.back();
      order_.pop_back();
      Cell(slot.index).store(nullptr, std::memory_order_release);
    }
    // Unlocked: the destructor may reach other state, or make some.
    slot.destroy(slot.object);
  }
}

std::size_t WorldLocalStore::Size() const {
  std::lock_guard lock(mutex_);
  return order_.size();
}

}  // namespace engine
