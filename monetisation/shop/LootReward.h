#pragma once
// LootReward: money amounts by venue level index. An index past either end
// takes the nearest entry; an empty table is logged and gives 0.

#include <vector>

#include "engine/Asset.h"
#include "engine/Fields.h"

namespace Modules::InAppPurchases {

class LootReward : public engine::Asset {
  BRIO_ASSET(LootReward)

 public:
  std::vector<int> _rewards;

  int GetReward(int level) const;
};

}  // namespace Modules::InAppPurchases
