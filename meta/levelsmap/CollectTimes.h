#pragma once
// The stamp a venue's passive income counts from: the preference
// "CollectTime{n}" for the venue of level index n, in the game's timestamp
// scale (local reading, whole seconds). The passive-income card owns it; the
// purchase of a venue stamps the one being left through here.

#include <string>

namespace Modules::LevelsMap {

std::string CollectTimeKey(int levelIndex);
// Stamps the venue with the local clock now and saves the store at once.
void RegisterCollectTime(int levelIndex);

}  // namespace Modules::LevelsMap
