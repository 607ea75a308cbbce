#pragma once
// ModelUpgradeTriggerRewarded: the rewarded zone. Standing still fills it like
// the ordinary zone (no tick command); a full fill shows a rewarded video with
// the placement "Upgrade_{node analyticsName}_{level before}", and the earned
// reward raises the node one level, marked rewarded. It works while the node's
// level is below `maxLevel`; CanPay mirrors the video service's Ready.
//
// The reward is granted once per show, and only while the node is still below
// `maxLevel`: a repeated or late reward event never raises it past its end.

#include <string>

#include "core/mvvm/AViewModel.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "world/triggers/SignalTrigger.h"

namespace Modules::Progression::UpgradeTrigger {

class ModelUpgradeTriggerRewarded : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelUpgradeTriggerRewarded, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<::Core::Progression::ProgressionNode> node;
  float duration = 3.f;
  float vibrationStep = 0.5f;
  int maxLevel = 1;
  BRIO_FIELDS(node, duration, vibrationStep, maxLevel)

  ::Core::MVVM::ObservableData<float> Accumulation{0.f};
  ::Core::MVVM::ObservableData<bool> UpgradeVisible{false};
  ::Core::MVVM::ObservableData<bool> CanUpgrade{false};
  ::Core::MVVM::ObservableCommand<::World::Triggers::SignalTrigger> ChannelTrigger;

  ModelUpgradeTriggerRewarded();

  std::string Placement() const;

  void OnSignal(const ::World::Triggers::SignalTrigger& signal);
  void OnLevel(const int& level);

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  int Level() const { return node ? node->Progress.Value() : -1; }
  void Stay(const ::World::Triggers::SignalTrigger& signal);

  engine::Vector3 activatorPos_{0, 0, 0};
  float hapticTimer_ = 0.f;
  engine::Ref<::Core::Progression::ProgressionNode> listened_;
};

}  // namespace Modules::Progression::UpgradeTrigger
