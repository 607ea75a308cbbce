#pragma once
// Identity and liveness of everything a Ref can point to (objects, components).
// Each instance owns a slot in a process-wide table; destroying it bumps the
// slot's generation so that every old handle reads as none, even after the
// slot is reused.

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
// Slot table. Main thread only, except IsAlive which is a plain read.
bool IsAlive(InstanceId id);
Instance* Lookup(InstanceId id);  // nullptr when dead
std::size_t LiveInstanceCount();
}  // namespace detail

}  // namespace engine
