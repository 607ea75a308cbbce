/*
 * Finds an area's collider and warns at most once per flag; the flag belongs to the caller, and
 * the lookup itself runs on every call.
 */
#include "world/triggers/Hitbox.h"

#include <string>

#include "engine/Console.h"
#include "engine/Object.h"

namespace World::Triggers {

engine::Ref<engine::Collider> FindHitbox(Core::MVVM::BrioBehaviour& area, const char* kind, bool& checked) {
  engine::Ref<engine::Collider> box = area.ResolveChild<engine::Collider>();
  if (!checked) {
    checked = true;
    if (box.IsNull())
      engine::Console::LogWarning(std::string(kind) + " " + area.Owner().Path() + " has no collider.", &area);
  }
  return box;
}

}  // namespace World::Triggers
