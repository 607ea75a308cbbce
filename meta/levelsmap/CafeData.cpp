/*
 * Turns the prestige node's progress into a row of the passive-income table. With three entries,
 * progress 5 asks for index 4 and gets entry 2.
 */
#include "meta/levelsmap/CafeData.h"

#include "core/utils/Helper.h"

namespace Modules::LevelsMap {

int CafeData::PrestigeLevel() const {
  const auto* node = _prestigeNode.TryGet();
  return node != nullptr ? node->Progress.Value() : 0;
}

PassiveIncome::Core::PassiveIncomeData CafeData::EntryAt(int index) const {
  return ::Core::Utils::Helper::ElementAtClamped(_passiveIncomeLevels, index);
}

}  // namespace Modules::LevelsMap
