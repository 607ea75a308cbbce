/*
 * Gives each Instance a slot in one process-wide table and retires it in two steps: MarkDead makes
 * its id fail while the memory remains, and the destructor frees the slot for reuse.
 */
#include "engine/Instance.h"

#include <vector>

namespace engine {
namespace {

using detail::SlotEntry;

struct Slots {
  std::vector<SlotEntry> entries{SlotEntry{}};  // slot 0 is none
  std::vector<std::uint32_t> free;
  std::size_t live = 0;
};

Slots& Table() {
  static Slots* s = [] {
    // Never deleted, so instances destroyed during static teardown still find the table.
    auto* t = new Slots();
    detail::g_slotView = {t->entries.data(), t->entries.size()};
    return t;
  }();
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
    // Growth may move the entries, and the inline IsAlive reads them through this raw pointer.
    detail::g_slotView = {t.entries.data(), t.entries.size()};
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
  // A repeated call stops here, so MarkDead followed by the destructor bumps the generation and
  // lowers the live count just once.
  if (!e.alive || e.generation != id_.generation) return;
  e.alive = false;
  ++e.generation;  // every old handle now fails the generation check
  --Table().live;
}

bool Instance::IsAlive() const { return detail::IsAlive(id_); }

std::string Instance::DebugName() const { return "Instance"; }

Instance* detail::Lookup(InstanceId id) { return IsAlive(id) ? Table().entries[id.slot].ptr : nullptr; }

std::size_t detail::LiveInstanceCount() { return Table().live; }

}  // namespace engine
