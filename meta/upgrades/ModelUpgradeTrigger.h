#pragma once
// ModelUpgradeTrigger: the ordinary upgrade zone. Whoever its trigger area
// reports drives it: entering with a next level offers it (CanPay is judged
// then and only then), standing still fills Accumulation over `duration`
// seconds of scaled time with a tick every `vibrationStep`, and a full fill
// pays the whole price from the inventory, flies the coins from the invoker to
// the zone, and 0.8 s later raises the node. `upgrades[n]` prices level n to n + 1.
//
// The raise happens even when the zone is gone by then, through the node
// captured before the wait; ChannelBuy follows only from a zone that still
// exists. A payment refused at the end of the fill ends the purchase silently.

#include <functional>
#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/progression/ProgressionNode.h"
#include "core/progression/prices/NodeLevelInfo.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "world/triggers/SignalTrigger.h"

namespace Modules::Progression::UpgradeTrigger {

// Shared by the three zones: still when closer than this on the floor plane.
inline constexpr float kStillRadius = 0.01f;

// Whether the invoker stayed within kStillRadius of last; last becomes its
// position either way, so a step and a stop are judged frame by frame.
bool StayedStill(const ::World::Triggers::TriggerInvoker& invoker, engine::Vector3& last);

// upgrades[level] for the node's level; none without a node, while locked or
// at the end.
const ::Core::Progression::Prices::NodeLevelInfo* NextLevelInfo(
    const ::Core::Progression::ProgressionNode* node, const std::vector<::Core::Progression::Prices::NodeLevelInfo>& upgrades);

// The zones' "NodeLevel" getter: the node's Progress, none without a node.
// node is the zone's own field, so the getter lives no longer than it.
std::function<::Core::MVVM::ObservableData<int>*()> NodeLevelGetter(const engine::Ref<::Core::Progression::ProgressionNode>& node);

class ModelUpgradeTrigger : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelUpgradeTrigger, ::Core::MVVM::AViewModel)

 public:
  static constexpr double kRaiseDelay = 0.8;

  engine::Ref<::Core::Progression::ProgressionNode> node;
  float duration = 3.f;
  float vibrationStep = 0.5f;
  std::vector<::Core::Progression::Prices::NodeLevelInfo> upgrades;
  BRIO_FIELDS(node, duration, vibrationStep, upgrades)

  ::Core::MVVM::ObservableData<float> Accumulation{0.f};
  ::Core::MVVM::ObservableData<bool> UpgradeVisible{false};
  ::Core::MVVM::ObservableData<bool> CanPay{false};
  ::Core::MVVM::ObservableData<bool> CanUpgrade{false};
  ::Core::MVVM::ObservableData<std::string> UpgradeLabel{std::string()};
  ::Core::MVVM::ObservableCommand<::World::Triggers::SignalTrigger> ChannelTrigger;
  ::Core::MVVM::ObservableCommand<> ChannelTick;
  ::Core::MVVM::ObservableCommand<> ChannelPay;
  ::Core::MVVM::ObservableCommand<> ChannelBuy;

  ModelUpgradeTrigger();

  // The node's next level price, none at the end or while locked.
  const ::Core::Progression::Prices::NodeLevelInfo* NextUpgrade() const;

  void OnSignal(const ::World::Triggers::SignalTrigger& signal);
  void OnLevel(const int& level);

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void Enter();
  void Stay(const ::World::Triggers::SignalTrigger& signal);
  void Exit();

  engine::Vector3 activatorPos_{0, 0, 0};
  float hapticTimer_ = 0.f;
  engine::Ref<::Core::Progression::ProgressionNode> listened_;
};

}  // namespace Modules::Progression::UpgradeTrigger
