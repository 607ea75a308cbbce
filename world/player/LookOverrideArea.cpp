/*
 * Keeps the shared set of look-override areas current: an area joins when it is enabled and leaves
 * when disabled.
 */
#include "world/player/LookOverrideArea.h"

#include "core/services/locator/BrioLocator.h"

namespace World::Player {

Core::DependencyManagement::EntitySet<LookOverrideArea>& LookOverrideArea::Set() {
  return Core::DependencyManagement::BrioLocator::Set<LookOverrideArea>();
}

void LookOverrideArea::OnEnable() { Set().Add(this); }

void LookOverrideArea::OnDisable() { Set().Remove(this); }

}  // namespace World::Player
