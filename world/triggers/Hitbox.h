#pragma once
// The hitbox lookup that trigger and toggle areas share.

#include "core/mvvm/BrioBehaviour.h"
#include "engine/Physics.h"
#include "engine/Ref.h"

namespace World::Triggers {

// The first collider on the area's object or below it, inactive ones
// included. The first call on an area without one warns ("<kind> <path> has
// no collider."); `checked` remembers that it was made.
engine::Ref<engine::Collider> FindHitbox(Core::MVVM::BrioBehaviour& area, const char* kind, bool& checked);

}  // namespace World::Triggers
