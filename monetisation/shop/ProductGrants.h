#pragma once
// What a product gives: scene components, each pointing at one product, that
// grant something while enabled whenever that product's `Completed` fires.
// They run in the order they subscribed, and none of them throws, so one
// grant that cannot pay never skips the product's later grants.
//
//   GetMoneyOnPurchaseCompleted        a fixed currency entry (no levels map
//        needed), else the current venue's money by its level index; without
//        a current venue it logs and grants nothing. Reason Iap, reference
//        "transactionId"; MoneyReceived follows the payment.
//   ExecuteInfiniteBoosterOnPurchaseCompleted   an endless run of the booster.
//   UpgradeNodeOnPurchaseCompleted     one level of its node, once: the
//        product becomes owned and "NodeUpgradePerformed_" + product guid is
//        stored only when the level really rose. While the node is locked the
//        purchase stays pending and is caught up (once) when the component is
//        enabled, the product is set up, or the node unlocks.
//   GetSuperMinionOnPurchaseCompleted  has no grant yet: logs and does nothing.

#include <string>

#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "meta/boosters/BoosterDefinition.h"
#include "monetisation/shop/IMoneyReceivedEvent.h"
#include "monetisation/shop/LootReward.h"
#include "monetisation/shop/PurchaseDefinition.h"
#include "world/looting/LootEntry.h"
#include "world/looting/LootableDefinition.h"

namespace Modules::InAppPurchases {

class GetMoneyOnPurchaseCompleted : public engine::Component, public Interfaces::IMoneyReceivedEvent {
  BRIO_COMPONENT(GetMoneyOnPurchaseCompleted, engine::Component)

 public:
  static constexpr const char* kReasonReference = "transactionId";

  engine::Ref<PurchaseDefinition> _purchaseDefinition;
  engine::Ref<LootReward> _lootReward;
  bool _isHardCurrency = false;
  World::Looting::LootEntry _hardLootEntry;
  BRIO_FIELDS(_purchaseDefinition, _lootReward, _isHardCurrency, _hardLootEntry)

  PurchaseDefinition* ProductDefinition() const { return _purchaseDefinition.TryGet(); }
  ::Core::MVVM::ObservableCommand<World::Looting::LootableDefinition*>& MoneyReceived() override { return _moneyReceived; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnCompleted();
  ::Core::MVVM::ObservableCommand<World::Looting::LootableDefinition*> _moneyReceived;
  engine::Ref<PurchaseDefinition> _subscribed;
};

class ExecuteInfiniteBoosterOnPurchaseCompleted : public engine::Component {
  BRIO_COMPONENT(ExecuteInfiniteBoosterOnPurchaseCompleted, engine::Component)

 public:
  engine::Ref<PurchaseDefinition> _purchaseDefinition;
  engine::Ref<::Modules::Boosters::Core::BoosterDefinition> _boosterDefinition;
  BRIO_FIELDS(_purchaseDefinition, _boosterDefinition)

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnCompleted();
  engine::Ref<PurchaseDefinition> _subscribed;
};

class UpgradeNodeOnPurchaseCompleted : public engine::Component {
  BRIO_COMPONENT(UpgradeNodeOnPurchaseCompleted, engine::Component)

 public:
  static constexpr const char* kPrefPrefix = "NodeUpgradePerformed_";

  engine::Ref<PurchaseDefinition> _purchaseDefinition;
  engine::Ref<::Core::Progression::ProgressionNode> _progressionNode;
  BRIO_FIELDS(_purchaseDefinition, _progressionNode)

  ::Core::MVVM::ObservableData<bool> NodeWasUpgraded{false};

  PurchaseDefinition* ProductDefinition() const { return _purchaseDefinition.TryGet(); }
  // The grant: one level of the node unless already given.
  void UpgradeNode();

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ConnectPrefs();
  void OnDataInstalled();
  void OnNodeUnlocked();
  bool _werePrefsConnected = false;
  engine::Ref<PurchaseDefinition> _subscribed;
  engine::Ref<::Core::Progression::ProgressionNode> _subscribedNode;
};

class GetSuperMinionOnPurchaseCompleted : public engine::Component {
  BRIO_COMPONENT(GetSuperMinionOnPurchaseCompleted, engine::Component)

 public:
  engine::Ref<PurchaseDefinition> _purchaseDefinition;
  BRIO_FIELDS(_purchaseDefinition)

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnCompleted();
  engine::Ref<PurchaseDefinition> _subscribed;
};

}  // namespace Modules::InAppPurchases
