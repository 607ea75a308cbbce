#pragma once
// LevelMapPartModel: one venue's spot on the levels map. Today only what the
// level scenes read of it: the node bought to open the venue and its CafeData.

#include "core/mvvm/AViewModel.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "meta/levelsmap/CafeData.h"

namespace Modules::LevelsMap {

class LevelMapPartModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(LevelMapPartModel, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<::Core::Progression::ProgressionNode> _progressionNode;
  engine::Ref<Modules::LevelsMap::CafeData> _cafeData;
  BRIO_FIELDS(_progressionNode, _cafeData)

  ::Core::Progression::ProgressionNode* Node() const { return _progressionNode.TryGet(); }
  // None when the spot has no venue data.
  Modules::LevelsMap::CafeData* CafeData() const { return _cafeData.TryGet(); }
  // The venue is open once its node has been bought at least once.
  bool IsUnlocked() const {
    const auto* n = Node();
    return n != nullptr && n->IsUnlocked.Value() && n->Progress.Value() > 0;
  }
};

}  // namespace Modules::LevelsMap
