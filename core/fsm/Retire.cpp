/*
 * Holds shared pointers in per-world storage until a hook at the End stage drops them, one batch
 * per run.
 */
#include "core/fsm/Retire.h"

#include <vector>

#include "engine/WorldLocal.h"

namespace Core::Fsm::detail {

namespace {

struct Kept {
  std::vector<std::shared_ptr<void>> items;
  std::vector<std::shared_ptr<void>> releasing;
  bool hooked = false;
};

void Release() {
  auto* k = engine::WorldLocal<Kept>::Find();
  if (k == nullptr) return;
  // Destructors may retire more; those wait for the next frame.
  k->releasing.swap(k->items);
  // Destructors run here, while items is already a separate vector, so their push_back cannot
  // disturb this clear.
  k->releasing.clear();
}

}  // namespace

void KeepUntilFrameEnd(std::shared_ptr<void> object) {
  if (!object) return;
  Kept& k = engine::WorldLocal<Kept>::Get();
  engine::World* w = engine::World::Current();
  // With no current world, hooked stays false and a later call can still add the hook.
  if (w != nullptr && !k.hooked) {
    k.hooked = true;
    w->AddStageHook(engine::Stage::End, [] { Release(); });
  }
  k.items.push_back(std::move(object));
}

std::size_t KeptCount() {
  auto* k = engine::WorldLocal<Kept>::Find();
  return k != nullptr ? k->items.size() : 0;
}

}  // namespace Core::Fsm::detail
