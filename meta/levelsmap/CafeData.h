#pragma once
// CafeData: one venue of the chain, an authored asset. Its money at a prestige
// level comes from the passive-income entry of that level: entry 0 serves
// prestige level 1, clamped at both ends, so a locked node (-1) and level 0
// read the first entry and a level past the table the last. Without entries the
// answers are an empty record (no currency).

#include <string>
#include <vector>

#include "core/progression/ProgressionNode.h"
#include "engine/Asset.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "world/looting/LootableDefinition.h"

namespace Modules::PassiveIncome::Core {

struct PassiveIncomeData {
  engine::Ref<World::Looting::LootableDefinition> currencyDefinition;
  float incomePerSecond = 0.f;
  int capacity = 0;
  int minGet = 0;
  friend bool operator==(const PassiveIncomeData&, const PassiveIncomeData&) = default;
};

}  // namespace Modules::PassiveIncome::Core

namespace Modules::LevelsMap {

class CafeData : public engine::Asset {
  BRIO_ASSET(CafeData)

 public:
  std::string _name;
  engine::Ref<engine::Sprite> _icon;
  int _requiredLevel = 0;
  int _levelIndex = 0;
  engine::Ref<::Core::Progression::ProgressionNode> _prestigeNode;
  engine::Ref<::Core::Progression::ProgressionNode> _rewardLevelNode;
  std::vector<PassiveIncome::Core::PassiveIncomeData> _passiveIncomeLevels;

  // The venue's title (it hides the asset's own name, which DebugName still shows).
  const std::string& Name() const { return _name; }
  engine::Ref<engine::Sprite> Icon() const { return _icon; }
  int RequiredLevel() const { return _requiredLevel; }
  int LevelIndex() const { return _levelIndex; }
  ::Core::Progression::ProgressionNode* PrestigeNode() const { return _prestigeNode.TryGet(); }
  ::Core::Progression::ProgressionNode* RewardLevelNode() const { return _rewardLevelNode.TryGet(); }

  PassiveIncome::Core::PassiveIncomeData GetPassiveIncomeData() const { return EntryAt(PrestigeLevel() - 1); }
  PassiveIncome::Core::PassiveIncomeData GetPreviousPassiveIncomeData() const { return EntryAt(PrestigeLevel() - 2); }
  // The venue's money at its current prestige level; none without entries.
  World::Looting::LootableDefinition* GetCurrencyDefinition() const {
    return GetPassiveIncomeData().currencyDefinition.TryGet();
  }

 private:
  // A venue without a prestige node counts as prestige level 0.
  int PrestigeLevel() const;
  PassiveIncome::Core::PassiveIncomeData EntryAt(int index) const;
};

}  // namespace Modules::LevelsMap
