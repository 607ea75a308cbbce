/*
 * Keeps one world reset hook that runs every registered clear function and then forgets it.
 */
#include "core/pooling/PrefabPool.h"

#include <vector>

namespace Core::Pooling::detail {

namespace {
std::vector<void (*)()>& Clears() {
  static auto* clears = new std::vector<void (*)()>();
  return *clears;
}
}  // namespace

void OnWorldEnd(void (*clear)()) {
  static bool hooked = false;
  if (!hooked) {
    engine::World::AddResetHook([] {
      // Emptied before the loop, so a clear that registers again joins the next reset.
      auto clears = std::move(Clears());
      Clears().clear();
      for (auto* c : clears) c();
    });
    hooked = true;
  }
  Clears().push_back(clear);
}

}  // namespace Core::Pooling::detail
