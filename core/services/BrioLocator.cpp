/*
 * Registers the given callback with the engine's world as a reset hook.
 */
#include "core/services/BrioLocator.h"

#include "engine/World.h"

namespace Core::DependencyManagement::detail {

void OnWorldEnd(std::function<void()> clear) { engine::World::AddResetHook(std::move(clear)); }

}  // namespace Core::DependencyManagement::detail
