#include "core/services/locator/BrioLocator.h"

#include <vector>

#include "engine/World.h"

namespace Core::DependencyManagement::detail {
namespace {

std::vector<std::function<void()>>& Clearers() {
  static auto* clearers = new std::vector<std::function<void()>>();
  return *clearers;
}

void ClearAll() {
  // By index: a clearer may touch a type for the first time and add one.
  auto& all = Clearers();
  for (std::size_t i = 0; i < all.size(); ++i) all[i]();
}

// Registered before main, so no type's first touch (from inside another reset
// hook, say) ever adds to the engine's hook list while it runs.
const bool registered = [] {
  engine::World::AddResetHook(&ClearAll);
  return true;
}();

}  // namespace

void OnWorldEnd(std::function<void()> clear) {
  (void)registered;
  Clearers().push_back(std::move(clear));
}

}  // namespace Core::DependencyManagement::detail
