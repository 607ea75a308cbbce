#pragma once
// LevelsMapFloorModel: a floor of the levels map, holding its venue spots in
// authored order. Its object is active exactly while one of them is open.

#include <vector>

#include "core/mvvm/AViewModel.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "meta/levelsmap/LevelMapPartModel.h"

namespace Modules::LevelsMap {

class LevelsMapFloorModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(LevelsMapFloorModel, ::Core::MVVM::AViewModel)

 public:
  std::vector<engine::Ref<LevelMapPartModel>> _parts;
  BRIO_FIELDS(_parts)

  engine::Vector3 DefaultPosition{0, 0, 0};

  // Spots still alive, in authored order.
  std::vector<LevelMapPartModel*> PartModels() const;
  void Initialize();
  bool IsAnyPartUnlocked() const { return UnlockedPartsCount() > 0; }
  bool IsAllPartsUnlocked() const;
  int UnlockedPartsCount() const;
};

}  // namespace Modules::LevelsMap
