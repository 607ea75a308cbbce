#pragma once
// ModelSkinSelectionTrigger: the look chooser of the machine above it (its
// ISkinnable). Behind the remote switch `visualChoiceEnabled`: an upgrade of
// the node inside `unlockCondition` opens the window (or, switched off, only
// reports the suggested video), and a player standing at the machine gets a
// button that opens it. Looks 1 and 2 apply at once; look 3 after a rewarded
// video, granted once per show and only while the machine still exists.
//
// While a window is open the level bar is blocked. The block is counted across
// every open chooser, so one closing does not unblock the bar under another.

#include <memory>
#include <string>

#include "core/mvvm/AViewModel.h"
#include "core/progression/NodeCondition.h"
#include "core/remote/DvrReference.h"
#include "engine/Ref.h"
#include "meta/skins/ISkinnable.h"
#include "world/triggers/SignalTrigger.h"
#include "world/triggers/TriggerInvoker.h"

namespace Modules::Skins {

class ModelSkinSelectionTrigger : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelSkinSelectionTrigger, ::Core::MVVM::AViewModel)

 public:
  static constexpr const char* kPlacementPrefix = "RewardedSkin_";

  ::Core::Progression::NodeCondition unlockCondition;
  ::Core::Remote::DvrReferenceBool visualChoiceEnabled;
  BRIO_FIELDS(unlockCondition, visualChoiceEnabled)

  ::Core::MVVM::ObservableData<bool> UpgradeWindowVisible{false};
  ::Core::MVVM::ObservableData<bool> UpgradeButtonVisible{false};
  ::Core::MVVM::ObservableCommand<::World::Triggers::SignalTrigger> TriggerUpgrade;
  ::Core::MVVM::ObservableCommand<int> BtnBuy;
  ::Core::MVVM::ObservableCommand<> BtnUpgrade;
  ::Core::MVVM::ObservableCommand<> BtnClose;
  engine::Ref<::World::Triggers::TriggerInvoker> Invoker;

  ModelSkinSelectionTrigger() { BRIO_EXPOSE(UpgradeWindowVisible, UpgradeButtonVisible, TriggerUpgrade, BtnBuy, BtnUpgrade, BtnClose); }

  ISkinnable* Skinnable();
  std::string Placement();

  void OnNodeUpgraded();
  void OnTrigger(const ::World::Triggers::SignalTrigger& signal);
  void OnBuy(const int& look);
  void OnUpgradeButton();
  void OnPreview(const int& look);
  void Close();

  // How many choosers hold the level bar blocked.
  static int Blocks();

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void Open();
  void Block(bool blocked);
  void Suggest();
  bool Enabled() const { return visualChoiceEnabled.Value(); }

  engine::Ref<engine::Component> skinnableOwner_;
  ISkinnable* skinnable_ = nullptr;
  ::Core::Progression::ProgressionNode* listened_ = nullptr;
  bool blocking_ = false;
};

}  // namespace Modules::Skins
