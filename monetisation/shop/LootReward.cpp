/*
 * Looks up a money amount by level index, clamping the index to the table.
 */
#include "monetisation/shop/LootReward.h"

#include <algorithm>

#include "core/utils/Helper.h"
#include "engine/Console.h"

namespace Modules::InAppPurchases {

int LootReward::GetReward(int level) const {
  // Clamping needs at least one entry. With amounts 10, 20, 30, level 5 gives 30.
  if (_rewards.empty()) {
    engine::Console::LogError("LootReward " + DebugName() + ": no amounts; nothing is granted");
    return 0;
  }
  return ::Core::Utils::Helper::ElementAtClamped(_rewards, level);
}

}  // namespace Modules::InAppPurchases
