#pragma once
// The per-world state of one world: at most one object of each type, made on
// first use through WorldLocal<T> (engine/WorldLocal.h) and destroyed in
// reverse order of creation when the world ends, so a new world starts from
// nothing without any reset code.
//
// Lookups take no lock, so workers may reach state too; making an object takes
// the store's (recursive) lock, so a constructor may reach other state.
// Clear() unpublishes each object before destroying it: while it runs, lookups
// see only the objects not torn down yet, and an object made meanwhile (a
// destructor that calls Get) is torn down in the same pass.

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class WorldLocalStore {
 public:
  WorldLocalStore() = default;
  ~WorldLocalStore();
  WorldLocalStore(const WorldLocalStore&) = delete;
  WorldLocalStore& operator=(const WorldLocalStore&) = delete;

  // A small number per type, the same in every store; see WorldLocal<T>.
  static std::size_t NewIndex();

  // State made while no world is current (a tool, a test without a world, code
  // that runs after a world ended). Never destroyed with the process; torn
  // down when the next world starts, so no world inherits it.
  static WorldLocalStore& Detached();

  // The object at `index`, or null.
  void* Find(std::size_t index) const noexcept {
    const auto* chunk = chunks_[index / kChunk].load(std::memory_order_acquire);
    return chunk != nullptr ? chunk[index % kChunk].load(std::memory_order_acquire) : nullptr;
  }

  // The object at `index`, made by make() (a std::unique_ptr<T>) when there is none.
  template <class T, class Make>
  T& FindOrMake(std::size_t index, Make&& make) {
    std::lock_guard lock(mutex_);
    if (void* p = Find(index)) return *static_cast<T*>(p);
    std::unique_ptr<T> made = make();
    // After make(): the constructor may have made other objects, which then
    // come first in creation order and go after this one at teardown.
    Reserve(index);
    T& object = *made;
    Publish(index, made.release(), [](void* p) noexcept { delete static_cast<T*>(p); });
    return object;
  }

  // Destroys every object, newest first.
  void Clear();
  // Objects alive now.
  std::size_t Size() const;

 private:
  using Destroy = void (*)(void*) noexcept;
  struct Slot {
    std::size_t index;
    void* object;
    Destroy destroy;
  };
  static constexpr std::size_t kChunk = 64;
  static constexpr std::size_t kChunks = 256;  // room for 16384 types

  std::atomic<void*>& Cell(std::size_t index) const {
    return chunks_[index / kChunk].load(std::memory_order_relaxed)[index % kChunk];
  }
  // Everything Publish needs, allocated up front so that it cannot fail.
  void Reserve(std::size_t index);
  void Publish(std::size_t index, void* object, Destroy destroy) noexcept;

  mutable std::recursive_mutex mutex_;
  std::array<std::atomic<std::atomic<void*>*>, kChunks> chunks_{};
  std::vector<Slot> order_;  // creation order
};

}  // namespace engine
