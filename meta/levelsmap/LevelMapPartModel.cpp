#include "meta/levelsmap/LevelMapPartModel.h"

#include "engine/Animator.h"
#include "engine/Object.h"
#include "meta/levelsmap/ILevelPartModelAssignable.h"

namespace Modules::LevelsMap {

void LevelMapPartModel::Initialize(LevelsMapFloorModel* floor) {
  if (auto* marker = MarkerPoint()) {
    // The marker point leaves the spot (whose floor may be inactive) for the root of its hierarchy.
    engine::Object* root = &Owner();
    while (root->Parent() != nullptr) root = root->Parent();
    if (&marker->Owner() != root) marker->Owner().SetParent(root, true);
  }
  AnimationTriggerKey = engine::Animator::StringToHash(_animationTriggerKey);
  RootFloor.SetValue(floor);
  for (auto* a : Owner().GetComponents<ILevelPartModelAssignable>()) a->Assign(*this);
}

}  // namespace Modules::LevelsMap
