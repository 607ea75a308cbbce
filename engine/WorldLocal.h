#pragma once
// State of an engine system that lives as long as the current world: made on
// first use (its constructor attaches its stage hooks to that world) and
// dropped when the world ends, so every test starts from nothing.
//
//   struct AgentSystem { explicit AgentSystem(World& w); ... };
//   WorldLocal<AgentSystem>::Get().agents.push_back(this);
//
// Find() never creates: use it on paths that also run during teardown.

#include <memory>

#include "engine/World.h"

namespace engine {

template <class T>
class WorldLocal {
 public:
  static T& Get() {
    World& w = World::Get();
    if (!state_ || owner_ != &w) {
      HookReset();
      state_.reset();
      owner_ = &w;
      state_ = std::make_unique<T>(w);
    }
    return *state_;
  }
  static T* Find() {
    World* w = World::Current();
    return w != nullptr && owner_ == w ? state_.get() : nullptr;
  }

 private:
  static void HookReset() {
    if (hooked_) return;
    hooked_ = true;
    World::AddResetHook([] {
      state_.reset();
      owner_ = nullptr;
    });
  }
  static inline std::unique_ptr<T> state_;
  static inline World* owner_ = nullptr;
  static inline bool hooked_ = false;
};

}  // namespace engine
