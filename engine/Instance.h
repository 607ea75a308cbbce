#pragma once
// Identity and liveness of everything a Ref can point to (objects, components).
// Each instance owns a slot in a process-wide table; destroying it bumps the
// slot's generation so that every old handle reads as none, even after the
// slot is reused.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

struct InstanceId {
  std::uint32_t slot = 0;  // 0 is none
  std::uint32_t generation = 0;

  std::uint64_t Packed() const { return (std::uint64_t{generation} << 32) | slot; }
  explicit operator bool() const { return slot != 0; }
  friend bool operator==(InstanceId, InstanceId) = default;
};

class Instance {
 public:
  Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  virtual ~Instance();

  InstanceId Id() const { return id_; }
  // False once destroyed (refs read none); the memory may still exist until freed.
  bool IsAlive() const;
  // For log messages: "Name (Type)".
  virtual std::string DebugName() const;

 protected:
  // Called by the world when destruction takes effect.
  void MarkDead();
  friend class World;

 private:
  InstanceId id_;
};

namespace detail {
struct SlotEntry {
  std::uint32_t generation = 1;
  Instance* ptr = nullptr;
  bool alive = false;
};
// The slot table's entries as last grown; every Ref test reads it, so the
// test is inline rather than a call into the table's owner.
struct SlotView {
  const SlotEntry* entries = nullptr;
  std::size_t size = 0;
};
inline SlotView g_slotView;

// Slot table. Main thread only, except IsAlive which is a plain read.
inline bool IsAlive(InstanceId id) {
  const SlotView v = g_slotView;
  if (id.slot == 0 || id.slot >= v.size) return false;
  const SlotEntry& e = v.entries[id.slot];
  return e.alive && e.generation == id.generation;
}
Instance* Lookup(InstanceId id);  // nullptr when dead
std::size_t LiveInstanceCount();
}  // namespace detail

}  // namespace engine
