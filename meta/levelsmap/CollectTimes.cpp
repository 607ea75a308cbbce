/*
 * Stores a venue's stamp under a key built from its level index, so index 2 writes "CollectTime2"
 * and replaces its earlier stamp.
 */
#include "meta/levelsmap/CollectTimes.h"

#include "core/utils/Helper.h"
#include "engine/Prefs.h"

namespace Modules::LevelsMap {

std::string CollectTimeKey(int levelIndex) { return "CollectTime" + std::to_string(levelIndex); }

void RegisterCollectTime(int levelIndex) {
  engine::Prefs::SetInt(CollectTimeKey(levelIndex), ::Core::Utils::Helper::ComputeIntegerTimestamp());
  engine::Prefs::Save();
}

}  // namespace Modules::LevelsMap
