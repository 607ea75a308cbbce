#pragma once
// ModelUpgradeTriggerPartial: the instalment zone. While the invoker stands
// still, one currency per frame moves from the inventory into the zone's own
// account ("upgrade_" + node guid, stored per currency), by a step that grows
// by `payAcceleration` every still frame; the level is bought, at once, on the
// frame that account covers the price, and the step starts again at 1. Paid
// instalments survive leaving and restarting. A surplus over the price stays
// in the account and counts towards the next level. Instalments report no loot
// transaction.

#include <memory>
#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/progression/ProgressionNode.h"
#include "core/progression/prices/NodeLevelInfo.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "world/looting/LootAccount.h"
#include "world/triggers/SignalTrigger.h"

namespace Modules::Progression::UpgradeTrigger {

class ModelUpgradeTriggerPartial : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelUpgradeTriggerPartial, ::Core::MVVM::AViewModel)

 public:
  static constexpr const char* kAccountPrefix = "upgrade_";

  engine::Ref<::Core::Progression::ProgressionNode> node;
  float payAcceleration = 0.02f;
  std::vector<::Core::Progression::Prices::NodeLevelInfo> upgrades;
  BRIO_FIELDS(node, payAcceleration, upgrades)

  ::Core::MVVM::ObservableData<bool> UpgradeVisible{false};
  ::Core::MVVM::ObservableData<bool> CanUpgrade{false};
  ::Core::MVVM::ObservableData<std::string> UpgradeLabel{std::string()};
  ::Core::MVVM::ObservableData<float> UpgradeProgress{0.f};
  ::Core::MVVM::ObservableCommand<::World::Triggers::SignalTrigger> ChannelTrigger;

  ModelUpgradeTriggerPartial();

  const ::Core::Progression::Prices::NodeLevelInfo* NextUpgrade() const;
  // The zone's account, made on first use.
  ::World::Looting::LootAccount& Account();
  float PayStep() const { return payStep_; }

  void OnSignal(const ::World::Triggers::SignalTrigger& signal);
  void OnLevel(const int& level);

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  void Stay(const ::World::Triggers::SignalTrigger& signal);
  void Tick(::World::Triggers::TriggerInvoker& invoker, const ::Core::Progression::Prices::NodeLevelInfo& next);
  void Refresh(const ::Core::Progression::Prices::NodeLevelInfo& next);

  engine::Vector3 activatorPos_{0, 0, 0};
  float payStep_ = 1.f;
  std::unique_ptr<::World::Looting::LootAccount> account_;
  engine::Ref<::Core::Progression::ProgressionNode> listened_;
  std::vector<::World::Looting::LootEntry> price_;  // reused each tick
};

}  // namespace Modules::Progression::UpgradeTrigger
