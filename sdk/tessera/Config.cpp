#include "sdk/tessera/Config.h"

#include "engine/World.h"

namespace ZephyrGames::Tessera {

namespace {

// Never destroyed: cells may be touched while other statics are torn down.
class DvrDatabase* Store() {
  static auto* store = new class DvrDatabase();
  return store;
}

// Registered before main, so a first touch from inside another reset hook never
// adds to the engine's hook list while it runs.
const bool registered = [] {
  engine::World::AddResetHook([] { Store()->Clear(); });
  return true;
}();

}  // namespace

class DvrDatabase& Config::DvrDatabase() {
  (void)registered;
  return *Store();
}

}  // namespace ZephyrGames::Tessera
