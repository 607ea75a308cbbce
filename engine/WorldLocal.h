#pragma once
// State that lives as long as the current world: made on first use, in the
// world's WorldLocalStore, and destroyed when the world ends (newest first), so
// every world starts from nothing. This is the one place per-world state lives;
// a subsystem adds some by declaring its struct and reaching it here:
//
//   struct AgentSystem { explicit AgentSystem(World& w); ... };  // attaches stage hooks
//   WorldLocal<AgentSystem>::Get().agents.push_back(this);
//
// T is made with the world (T(World&)) when it has such a constructor, else
// T(). With no world current, Get() uses the detached store (engine/WorldLocalStore.h)
// for a type that can be made without one, and throws for one that cannot.
// Key by a type of your own: two subsystems naming one type share one object.
// Find() never creates: use it on paths that also run during teardown.

#include <memory>
#include <type_traits>

#include "engine/World.h"
#include "engine/WorldLocalStore.h"

namespace engine {

template <class T>
class WorldLocal {
 public:
  static T& Get() {
    World* w = World::Current();
    if constexpr (!std::is_default_constructible_v<T>) {
      if (w == nullptr) w = &World::Get();  // throws
    }
    WorldLocalStore& store = w != nullptr ? w->Locals() : WorldLocalStore::Detached();
    const std::size_t index = Index();
    if (void* p = store.Find(index)) return *static_cast<T*>(p);
    return store.template FindOrMake<T>(index, [w] { return Make(w); });
  }

  static T* Find() {
    World* w = World::Current();
    if constexpr (!std::is_default_constructible_v<T>) {
      if (w == nullptr) return nullptr;
    }
    WorldLocalStore& store = w != nullptr ? w->Locals() : WorldLocalStore::Detached();
    return static_cast<T*>(store.Find(Index()));
  }

 private:
  static std::size_t Index() {
    static const std::size_t index = WorldLocalStore::NewIndex();
    return index;
  }
  static std::unique_ptr<T> Make([[maybe_unused]] World* w) {
    if constexpr (std::is_constructible_v<T, World&>) {
      if constexpr (std::is_default_constructible_v<T>) {
        if (w == nullptr) return std::make_unique<T>();
      }
      return std::make_unique<T>(*w);
    } else {
      return std::make_unique<T>();
    }
  }
};

}  // namespace engine
