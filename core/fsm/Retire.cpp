#include "core/fsm/Retire.h"

#include <vector>

#include "engine/World.h"

namespace Core::Fsm::detail {

namespace {

struct Kept {
  std::vector<std::shared_ptr<void>> items;
  std::vector<std::shared_ptr<void>> releasing;
  engine::World* world = nullptr;
  bool resetHookAdded = false;
};

Kept& K() {
  static Kept* k = new Kept();
  return *k;
}

void Release() {
  Kept& k = K();
  // Destructors may retire more; those wait for the next frame.
  k.releasing.swap(k.items);
  k.releasing.clear();
}

}  // namespace

void KeepUntilFrameEnd(std::shared_ptr<void> object) {
  if (!object) return;
  Kept& k = K();
  engine::World* w = engine::World::Current();
  if (w != nullptr && k.world != w) {
    if (!k.resetHookAdded) {
      engine::World::AddResetHook([] {
        K().world = nullptr;
        Release();
      });
      k.resetHookAdded = true;
    }
    k.world = w;
    w->AddStageHook(engine::Stage::End, [] { Release(); });
  }
  k.items.push_back(std::move(object));
}

std::size_t KeptCount() { return K().items.size(); }

}  // namespace Core::Fsm::detail
