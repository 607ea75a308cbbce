#include "engine/Instance.h"

#include <vector>

namespace engine {
namespace {

struct SlotEntry {
  std::uint32_t generation = 1;
  Instance* ptr = nullptr;
  bool alive = false;
};

struct Slots {
  std::vector<SlotEntry> entries{SlotEntry{}};  // slot 0 is none
  std::vector<std::uint32_t> free;
  std::size_t live = 0;
};

Slots& Table() {
  static Slots* s = new Slots();
  return *s;
}

}  // namespace

Instance::Instance() {
  auto& t = Table();
  std::uint32_t slot;
  if (!t.free.empty()) {
    slot = t.free.back();
    t.free.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(t.entries.size());
    t.entries.emplace_back();
  }
  auto& e = t.entries[slot];
  e.ptr = this;
  e.alive = true;
  ++t.live;
  id_ = InstanceId{slot, e.generation};
}

Instance::~Instance() {
  MarkDead();
  auto& t = Table();
  t.entries[id_.slot].ptr = nullptr;
  t.free.push_back(id_.slot);
}

void Instance::MarkDead() {
  auto& e = Table().entries[id_.slot];
  if (!e.alive || e.generation != id_.generation) return;
  e.alive = false;
  ++e.generation;  // every old handle now fails the generation check
  --Table().live;
}

bool Instance::IsAlive() const { return detail::IsAlive(id_); }

std::string Instance::DebugName() const { return "Instance"; }

bool detail::IsAlive(InstanceId id) {
  auto& t = Table();
  if (id.slot == 0 || id.slot >= t.entries.size()) return false;
  const auto& e = t.entries[id.slot];
  return e.alive && e.generation == id.generation;
}

Instance* detail::Lookup(InstanceId id) { return IsAlive(id) ? Table().entries[id.slot].ptr : nullptr; }

std::size_t detail::LiveInstanceCount() { return Table().live; }

}  // namespace engine
