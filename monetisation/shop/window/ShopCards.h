#pragma once
// The cards that fill the shop window's tabs: a product card, a daily-action
// card and an exchange card (a fixed amount of one currency for the current
// venue's money), with their presenters and views, and two small components
// that follow the current level index.
//
// The exchange pays nothing while its reward is unknown (no venue yet, or a
// reward table it cannot read): no cost without the reward. It follows the
// reward-level node it subscribed to at its start and leaves that very node at
// its end, whatever the current venue is by then.

#include <optional>
#include <string>
#include <vector>

#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/UI.h"
#include "meta/rechargeable/RechargeableActions.h"
#include "monetisation/shop/IMoneyReceivedEvent.h"
#include "monetisation/shop/InAppPurchaseService.h"
#include "monetisation/shop/LootReward.h"
#include "monetisation/shop/PurchaseDefinition.h"
#include "monetisation/shop/window/ShopWindow.h"
#include "world/looting/LootEntry.h"

namespace Modules::InAppPurchases {

class PurchaseProductCard : public ShopCardModel {
  BRIO_COMPONENT(PurchaseProductCard, ShopCardModel)

 public:
  int _minNodeLevel = 0;
  engine::Ref<PurchaseDefinition> _definition;
  BRIO_FIELDS(_minNodeLevel, _definition)

  PurchaseDefinition* Definition() const { return _definition.TryGet(); }
  ::Core::Progression::ProgressionNode* Node() const;
  int UnlockedNodeLevel() const;
  // The product's node is unlocked and at least at _minNodeLevel.
  bool IsUnlocked() const override;
  // The product is owned.
  bool IsPerformed() const override;
};

class RechargeableShopCard : public ShopCardModel {
  BRIO_COMPONENT(RechargeableShopCard, ShopCardModel)

 public:
  int _minNodeLevel = 1;
  engine::Ref<RechargeableActions::RechargeableActionModel> _rechargeableActionModel;
  BRIO_FIELDS(_minNodeLevel, _rechargeableActionModel)

  int UnlockedNodeLevel() const;
  bool IsUnlocked() const override;
  // Never: a daily card keeps its tab usable, in cooldown too.
  bool IsPerformed() const override { return false; }
};

struct RewardLootablePair {
  int _rewardAmount = 0;
  int RewardAmount() const { return _rewardAmount; }
};

// One amount per reward level of the venue.
struct RewardLootablePairs {
  std::vector<RewardLootablePair> _rewards;
  const std::vector<RewardLootablePair>& Rewards() const { return _rewards; }
};

class LootForLootCardModel : public ShopCardModel {
  BRIO_COMPONENT(LootForLootCardModel, ShopCardModel)

 public:
  engine::Ref<::Core::Progression::ProgressionNode> _node;
  World::Looting::LootEntry _cost;
  // One entry per level index.
  std::vector<RewardLootablePairs> _levels;
  BRIO_FIELDS(_node, _cost, _levels)

  ::Core::MVVM::ObservableData<std::optional<World::Looting::LootEntry>> RewardLootData;
  ::Core::MVVM::ObservableData<std::optional<World::Looting::LootEntry>> CostLootData;

  const World::Looting::LootEntry& Cost() const { return _cost; }
  const std::vector<RewardLootablePairs>& Levels() const { return _levels; }
  ::Core::Progression::ProgressionNode* Node() const { return _node.TryGet(); }
  int NodeLevel() const;
  bool IsUnlocked() const override;
  bool IsPerformed() const override { return false; }
};

class PurchaseProductView : public engine::Component {
  BRIO_COMPONENT(PurchaseProductView, engine::Component)

 public:
  engine::Ref<engine::Button> _purchaseButton;
  BRIO_FIELDS(_purchaseButton)

  ::Core::MVVM::ObservableCommand<> ButtonClicked;

  void Show() { Owner().SetActive(true); }
  void Hide() { Owner().SetActive(false); }
  void UpdateButtonActive(bool interactable);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  engine::UiEvent::ListenerId _click = 0;
};

class PurchaseProductPresenter : public engine::Component {
  BRIO_COMPONENT(PurchaseProductPresenter, engine::Component)

 public:
  engine::Ref<PurchaseProductCard> _purchaseProductCard;
  engine::Ref<PurchaseProductView> _productView;
  BRIO_FIELDS(_purchaseProductCard, _productView)

  PurchaseDefinition* Definition() const;

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void FullRefresh();
  void UpdateButton();
  void UpdateVisibility();
  void OnPurchaseCompleted(PurchaseDefinition* const&) { UpdateVisibility(); }
  void OnActive(const bool&) {
    UpdateButton();
    UpdateVisibility();
  }
  void OnProgress(const int&) { UpdateVisibility(); }
  void OnClicked();

  engine::Ref<InAppPurchaseService> _inAppPurchaseService;
  // What it subscribed to, kept so that it leaves the very same.
  engine::Ref<PurchaseDefinition> _subscribedDefinition;
  engine::Ref<::Core::Progression::ProgressionNode> _subscribedNode;
};

class LootForLootCardView : public engine::Component {
  BRIO_COMPONENT(LootForLootCardView, engine::Component)

 public:
  engine::Ref<engine::Button> _button;
  engine::Ref<engine::TextLabel> _rewardLootText;
  engine::Ref<engine::TextLabel> _costLootText;
  BRIO_FIELDS(_button, _rewardLootText, _costLootText)

  ::Core::MVVM::ObservableCommand<> ButtonClicked;

  void UpdateView(const std::string& rewardText, const std::string& costText);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  engine::UiEvent::ListenerId _click = 0;
};

class LootForLootCardPresenter : public engine::Component, public Interfaces::IMoneyReceivedEvent {
  BRIO_COMPONENT(LootForLootCardPresenter, engine::Component)

 public:
  engine::Ref<LootForLootCardModel> _model;
  engine::Ref<LootForLootCardView> _view;
  BRIO_FIELDS(_model, _view)

  ::Core::MVVM::ObservableCommand<World::Looting::LootableDefinition*>& MoneyReceived() override {
    return _moneyReceived;
  }

  // Pays the cost and gives the reward; nothing while the reward is unknown
  // or the balance does not cover the cost.
  void Exchange();

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void RefreshReward();
  void RefreshView();
  void OnLootData(const std::optional<World::Looting::LootEntry>&) { RefreshView(); }
  void OnLevelIndex(const int&) { OnRewardLevel(); }
  void OnRewardLevel() {
    RefreshReward();
    RefreshView();
  }
  int LevelIndex() const;

  std::vector<World::Looting::LootEntry> _lootEntries{World::Looting::LootEntry{}};
  ::Core::MVVM::ObservableCommand<World::Looting::LootableDefinition*> _moneyReceived;
  engine::Ref<::Core::Services::ServiceSceneManager> _sceneManager;
  engine::Ref<::Core::Progression::ProgressionNode> _rewardLevelNode;
};

class SetImageSpriteByLevelIndex : public engine::Component {
  BRIO_COMPONENT(SetImageSpriteByLevelIndex, engine::Component)

 public:
  std::vector<engine::Ref<engine::Sprite>> _sprites;
  BRIO_FIELDS(_sprites)

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void OnLevelIndex(const int& index);
  engine::Ref<engine::Image> _image;
  engine::Ref<::Core::Services::ServiceSceneManager> _sceneManager;
};

class SetLootRewardTextByLevelIndex : public engine::Component {
  BRIO_COMPONENT(SetLootRewardTextByLevelIndex, engine::Component)

 public:
  engine::Ref<LootReward> _lootReward;
  BRIO_FIELDS(_lootReward)

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void OnLevelIndex(const int& index);
  engine::Ref<engine::TextLabel> _text;
  engine::Ref<::Core::Services::ServiceSceneManager> _sceneManager;
};

}  // namespace Modules::InAppPurchases
