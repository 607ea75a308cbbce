#include "monetisation/shop/LootReward.h"

#include <algorithm>

#include "engine/Console.h"

namespace Modules::InAppPurchases {

int LootReward::GetReward(int level) const {
  if (_rewards.empty()) {
    engine::Console::LogError("LootReward " + DebugName() + ": no amounts; nothing is granted");
    return 0;
  }
  const int last = static_cast<int>(_rewards.size()) - 1;
  return _rewards[static_cast<std::size_t>(std::clamp(level, 0, last))];
}

}  // namespace Modules::InAppPurchases
