/*
 * Gathers a floor's surviving spots, initialises them and switches the floor's object by whether
 * one of them is open.
 */
#include "meta/levelsmap/LevelsMapFloorModel.h"

#include "engine/Object.h"
#include "engine/Transform.h"

namespace Modules::LevelsMap {

std::vector<LevelMapPartModel*> LevelsMapFloorModel::PartModels() const {
  std::vector<LevelMapPartModel*> out;
  for (const auto& p : _parts)
    if (auto* part = p.TryGet()) out.push_back(part);
  return out;
}

void LevelsMapFloorModel::Initialize() {
  DefaultPosition = Owner().Tf().Position();
  for (auto* part : PartModels()) part->Initialize(this);
  // Done last, when the spots' Initialize has already moved their marker points out to the root of
  // the hierarchy.
  Owner().SetActive(IsAnyPartUnlocked());
}

// A floor without spots gives true here, though IsAnyPartUnlocked gives false for it.
bool LevelsMapFloorModel::IsAllPartsUnlocked() const {
  for (auto* part : PartModels())
    if (!part->IsUnlocked()) return false;
  return true;
}

int LevelsMapFloorModel::UnlockedPartsCount() const {
  int n = 0;
  for (auto* part : PartModels()) n += part->IsUnlocked() ? 1 : 0;
  return n;
}

}  // namespace Modules::LevelsMap
