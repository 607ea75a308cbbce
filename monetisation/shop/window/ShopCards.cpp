/*
 * Decides when the shop's cards are usable and ties their models to their views. Product cards
 * turn a definition's observables into button state and visibility and hand clicks to the shop
 * service, while the exchange card works out its reward from the level index and the venue's
 * reward level, then trades through the inventory. Presenters keep references to what they
 * subscribed to and leave the same objects when destroyed. The two small level-index components
 * repaint whenever the scene manager reports a new index.
 */
#include "monetisation/shop/window/ShopCards.h"

#include <algorithm>
#include <charconv>

#include "core/mvvm/Listener.h"
#include "core/utils/Helper.h"
#include "core/utils/SiNumber.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "world/looting/EventLootTransaction.h"
#include "world/looting/ServiceInventory.h"

namespace Modules::InAppPurchases {

using ::Core::MVVM::MakeListener;
using ::Core::Progression::ProgressionNode;
using ::Core::Services::ServiceSceneManager;
using ::Core::Utils::SiNumber;
using World::Looting::LootEntry;

namespace {

// A missing node counts as locked, so a card with no node set up is not usable.
bool Unlocked(const ProgressionNode* node) { return node != nullptr && node->IsUnlocked.Value(); }

// The current venue's reward-level node; none without a map or a venue.
ProgressionNode* CurrentRewardLevelNode() {
  auto* cafe = Modules::LevelsMap::LevelsMapModel::CurrentCafe();
  return cafe != nullptr ? cafe->RewardLevelNode() : nullptr;
}

// std::to_chars writes no terminator, so the string's end comes from the returned pointer. Sixteen
// bytes are enough for a 32-bit int: the longest text, -2147483648, takes 11.
std::string Decimal(int v) {
  char buffer[16];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

}  // namespace

// --- card answers --------------------------------------------------------------

ProgressionNode* PurchaseProductCard::Node() const {
  auto* d = Definition();
  return d != nullptr ? d->ProgressionNode() : nullptr;
}

// Answers -1 without a node, which lies below any level a node can be asked to reach from 0
// upwards.
int PurchaseProductCard::UnlockedNodeLevel() const {
  auto* n = Node();
  return n != nullptr ? n->Progress.Value() : -1;
}

// Both conditions are needed: with _minNodeLevel at 2, an unlocked node at progress 1 still leaves
// the card locked, and progress 2 opens it.
bool PurchaseProductCard::IsUnlocked() const { return Unlocked(Node()) && UnlockedNodeLevel() >= _minNodeLevel; }

bool PurchaseProductCard::IsPerformed() const {
  auto* d = Definition();
  return d != nullptr && d->Active.Value();
}

int RechargeableShopCard::UnlockedNodeLevel() const {
  auto* m = _rechargeableActionModel.TryGet();
  return m != nullptr ? m->NodeLevel() : -1;
}

// The level comes from the action model, but the unlock flag comes from the node of its
// definition, and both must agree. With the default minimum of 1, an unlocked node at level 0 is
// not enough.
bool RechargeableShopCard::IsUnlocked() const {
  auto* m = _rechargeableActionModel.TryGet();
  auto* d = m != nullptr ? m->Definition() : nullptr;
  return d != nullptr && UnlockedNodeLevel() >= _minNodeLevel && Unlocked(d->_node.TryGet());
}

int LootForLootCardModel::NodeLevel() const {
  auto* n = Node();
  return n != nullptr ? n->Progress.Value() : -1;
}

// Unlike the two cards above, this one has no minimum level: the node's flag alone decides.
bool LootForLootCardModel::IsUnlocked() const { return Unlocked(Node()); }

// --- product card --------------------------------------------------------------

void PurchaseProductView::OnCreate() {
  // The handler holds a reference instead of `this`, so a click that arrives after the view is
  // gone finds null and does nothing.
  if (auto* b = _purchaseButton.TryGet())
    _click = b->OnClick.AddListener([ref = engine::Ref<PurchaseProductView>(this)] {
      if (auto* v = ref.TryGet()) v->ButtonClicked.Emit();
    });
}

void PurchaseProductView::OnDestroy() {
  // An id of 0 means that OnCreate registered no handler, so there is nothing to remove.
  if (auto* b = _purchaseButton.TryGet(); b != nullptr && _click != 0) b->OnClick.RemoveListener(_click);
}

void PurchaseProductView::UpdateButtonActive(bool interactable) {
  if (auto* b = _purchaseButton.TryGet()) b->SetInteractable(interactable);
}

PurchaseDefinition* PurchaseProductPresenter::Definition() const {
  auto* card = _purchaseProductCard.TryGet();
  return card != nullptr ? card->Definition() : nullptr;
}

// The service and the view are subscribed before the product is checked. A card without a product
// therefore still receives their signals, and UpdateVisibility and OnClicked return early on the
// null definition.
void PurchaseProductPresenter::OnCreate() {
  auto* service = InAppPurchaseService::Container().Resolve();
  _inAppPurchaseService = engine::Ref<InAppPurchaseService>(service);
  service->PurchaseCompleted.AddListener(MakeListener<&PurchaseProductPresenter::OnPurchaseCompleted>(this));
  if (auto* view = _productView.TryGet())
    view->ButtonClicked.AddListener(MakeListener<&PurchaseProductPresenter::OnClicked>(this));
  auto* definition = Definition();
  if (definition == nullptr) {
    engine::Console::LogError("PurchaseProductPresenter " + Owner().Name() + ": the card has no product", this);
    return;
  }
  _subscribedDefinition = engine::Ref<PurchaseDefinition>(definition);
  definition->DataInstalled.AddListener(MakeListener<&PurchaseProductPresenter::FullRefresh>(this));
  definition->Active.AddListener(MakeListener<&PurchaseProductPresenter::OnActive>(this));
  // A product without a node gets no progress subscription, and its card stays hidden because
  // IsUnlocked needs a node.
  if (auto* node = definition->ProgressionNode()) {
    _subscribedNode = engine::Ref<ProgressionNode>(node);
    node->Progress.AddListener(MakeListener<&PurchaseProductPresenter::OnProgress>(this));
  }
}

// Paints from the state as it is at start, so whatever changed before the listeners were attached
// still shows.
void PurchaseProductPresenter::OnStart() { FullRefresh(); }

void PurchaseProductPresenter::OnDestroy() {
  if (auto* service = _inAppPurchaseService.TryGet())
    service->PurchaseCompleted.RemoveListener(MakeListener<&PurchaseProductPresenter::OnPurchaseCompleted>(this));
  if (auto* view = _productView.TryGet())
    view->ButtonClicked.RemoveListener(MakeListener<&PurchaseProductPresenter::OnClicked>(this));
  // Both references are empty when OnCreate stopped at a missing product, and the removals are
  // then skipped.
  if (auto* d = _subscribedDefinition.TryGet()) {
    d->DataInstalled.RemoveListener(MakeListener<&PurchaseProductPresenter::FullRefresh>(this));
    d->Active.RemoveListener(MakeListener<&PurchaseProductPresenter::OnActive>(this));
  }
  if (auto* n = _subscribedNode.TryGet())
    n->Progress.RemoveListener(MakeListener<&PurchaseProductPresenter::OnProgress>(this));
}

void PurchaseProductPresenter::FullRefresh() {
  UpdateButton();
  UpdateVisibility();
}

void PurchaseProductPresenter::UpdateButton() {
  auto* d = Definition();
  auto* view = _productView.TryGet();
  if (d == nullptr || view == nullptr) return;
  switch (d->ProductType.Value()) {
    // A Consumable can be bought again, so its button does not depend on ownership.
    case ProductType::Consumable: view->UpdateButtonActive(true); break;
    case ProductType::NonConsumable:
      // A bundle's button is also disabled while an owned member hides it, even if the bundle's
      // own `Active` is still false.
      view->UpdateButtonActive(!d->Active.Value() && !d->HasActiveDefinitionInBundle());
      break;
    default: break;  // Subscription, Unknown: left as they are
  }
}

// Hiding deactivates the view's object, but the subscriptions last from creation to destruction. A
// hidden card thus still hears a progress change or a purchase and can show itself again.
void PurchaseProductPresenter::UpdateVisibility() {
  auto* view = _productView.TryGet();
  auto* card = _purchaseProductCard.TryGet();
  auto* d = Definition();
  if (view == nullptr || card == nullptr || d == nullptr) return;
  // The service sets `Active` only on NonConsumables, so for a Consumable outside any bundle role
  // the unlock state is what decides.
  if (card->IsUnlocked() && !d->HasActiveDefinitionInBundle() && !d->Active.Value()) view->Show();
  else view->Hide();
}

void PurchaseProductPresenter::OnClicked() {
  // The grant may rebuild the window and so destroy this card: nothing after it.
  auto* service = _inAppPurchaseService.TryGet();
  auto* d = Definition();
  if (service != nullptr && d != nullptr) service->InitiatePurchase(d);
}

// --- exchange card ----------------------------------------------------------------

void LootForLootCardView::OnCreate() {
  if (auto* b = _button.TryGet())
    _click = b->OnClick.AddListener([ref = engine::Ref<LootForLootCardView>(this)] {
      if (auto* v = ref.TryGet()) v->ButtonClicked.Emit();
    });
}

void LootForLootCardView::OnDestroy() {
  if (auto* b = _button.TryGet(); b != nullptr && _click != 0) b->OnClick.RemoveListener(_click);
}

void LootForLootCardView::UpdateView(const std::string& rewardText, const std::string& costText) {
  if (auto* t = _rewardLootText.TryGet()) t->SetText(rewardText);
  if (auto* t = _costLootText.TryGet()) t->SetText(costText);
}

void LootForLootCardPresenter::OnCreate() {
  auto* sceneManager = ServiceSceneManager::Container().Resolve();
  _sceneManager = engine::Ref<ServiceSceneManager>(sceneManager);
  // Computed before any listener is attached, so a reward that is already known is in the model
  // when the view is first drawn.
  RefreshReward();
  auto* model = _model.TryGet();
  if (model == nullptr) return;
  // The cost is authored and published once here. Until then the observable holds no value and
  // RefreshView draws nothing.
  model->CostLootData.SetValue(model->_cost);
  model->RewardLootData.AddListener(MakeListener<&LootForLootCardPresenter::OnLootData>(this));
  model->CostLootData.AddListener(MakeListener<&LootForLootCardPresenter::OnLootData>(this));
  if (auto* view = _view.TryGet())
    view->ButtonClicked.AddListener(MakeListener<&LootForLootCardPresenter::Exchange>(this));
  sceneManager->Current.AddListener(MakeListener<&LootForLootCardPresenter::OnLevelIndex>(this));
}

void LootForLootCardPresenter::OnStart() {
  _rewardLevelNode = engine::Ref<ProgressionNode>(CurrentRewardLevelNode());
  // Without a venue at this point there is no node to follow; a change of level index still
  // recomputes the reward.
  if (auto* node = _rewardLevelNode.TryGet())
    node->OnProgress.AddListener(MakeListener<&LootForLootCardPresenter::OnRewardLevel>(this));
}

void LootForLootCardPresenter::OnDestroy() {
  if (auto* model = _model.TryGet()) {
    model->RewardLootData.RemoveListener(MakeListener<&LootForLootCardPresenter::OnLootData>(this));
    model->CostLootData.RemoveListener(MakeListener<&LootForLootCardPresenter::OnLootData>(this));
  }
  if (auto* view = _view.TryGet())
    view->ButtonClicked.RemoveListener(MakeListener<&LootForLootCardPresenter::Exchange>(this));
  if (auto* sm = _sceneManager.TryGet())
    sm->Current.RemoveListener(MakeListener<&LootForLootCardPresenter::OnLevelIndex>(this));
  // The node subscribed at start, not the current venue's of this moment.
  if (auto* node = _rewardLevelNode.TryGet())
    node->OnProgress.RemoveListener(MakeListener<&LootForLootCardPresenter::OnRewardLevel>(this));
}

// Falls back to index 0, the first reward level, when the scene manager is gone.
int LootForLootCardPresenter::LevelIndex() const {
  auto* sm = _sceneManager.TryGet();
  return sm != nullptr ? sm->Current.Value() : 0;
}

// Picks the amount in two steps: the level index selects a reward table, then the venue's reward
// level selects an amount in it. Each early return leaves the last published reward as it was, so
// a reward that was never computed stays unknown and Exchange refuses.
void LootForLootCardPresenter::RefreshReward() {
  auto* model = _model.TryGet();
  auto* map = Modules::LevelsMap::LevelsMapModel::Container().Resolve(true);
  World::Looting::LootableDefinition* currency = nullptr;
  if (model == nullptr || map == nullptr || !map->TryGetCurrentLootableDefinition(currency) || currency == nullptr)
    return;
  // Must come before the clamp: an empty list would make `last` -1, and std::clamp is undefined
  // when the upper bound is below the lower one. The same holds for the amounts below.
  if (model->_levels.empty()) {
    engine::Console::LogError("LootForLootCardModel " + model->Owner().Name() + ": no reward levels", model);
    return;
  }
  // With three levels `last` is 2, so index 5 uses the third entry and index -1 the first.
  const long last = static_cast<long>(model->_levels.size()) - 1;
  const auto& pairs = model->_levels[static_cast<std::size_t>(std::clamp<long>(LevelIndex(), 0, last))];
  if (pairs._rewards.empty()) {
    engine::Console::LogError("LootForLootCardModel " + model->Owner().Name() + ": a reward level without amounts",
                              model);
    return;
  }
  // Without a venue node the first amount of the table is used.
  long rewardLevel = 0;
  if (auto* node = CurrentRewardLevelNode()) rewardLevel = node->Progress.Value();
  const long lastPair = static_cast<long>(pairs._rewards.size()) - 1;
  // With amounts 100 and 250, reward level 0 gives 100, and level 1 or anything higher gives 250.
  const auto& pair = pairs._rewards[static_cast<std::size_t>(std::clamp<long>(rewardLevel, 0, lastPair))];
  // Publishing the value notifies OnLootData, which redraws the view.
  model->RewardLootData.SetValue(LootEntry(engine::Ref<World::Looting::LootableDefinition>(currency), pair._rewardAmount));
}

void LootForLootCardPresenter::RefreshView() {
  auto* model = _model.TryGet();
  auto* view = _view.TryGet();
  if (model == nullptr || view == nullptr) return;
  const auto& reward = model->RewardLootData.Value();
  const auto& cost = model->CostLootData.Value();
  // Both halves are needed, so the card keeps its previous texts until the reward and the cost are
  // both published.
  if (!reward || !cost) return;
  const std::string icon = cost->type ? cost->type->RichTextIcon() : std::string();
  view->UpdateView(SiNumber::ToSiNumber(reward->amount), icon + " " + SiNumber::ToSiNumber(cost->amount));
}

void LootForLootCardPresenter::Exchange() {
  auto* model = _model.TryGet();
  if (model == nullptr) return;
  // Taken by value: if paying sets off a refresh of the model, the amount given is still the one
  // that was offered when the button was pressed.
  const auto reward = model->RewardLootData.Value();
  const auto cost = model->CostLootData.Value();
  if (!reward || !reward->type || !cost) {
    engine::Console::LogWarning("LootForLootCardPresenter " + Owner().Name() +
                                    ": the reward is not known yet; nothing is exchanged",
                                this);
    return;
  }
  // The list is created with exactly one entry and reused for each exchange, so slot 0 is there to
  // overwrite.
  _lootEntries[0] = *cost;
  auto* inventory = World::Looting::ServiceInventory::Container().Resolve();
  // Payment comes first, and a refusal ends the exchange with no reward and no event.
  if (!inventory->TryPay(_lootEntries)) return;
  inventory->Receive(reward->type, reward->amount, World::Looting::LootTransactionReason::Other, std::nullopt);
  // Sent last, so listeners run after the inventory has been told to take the cost and add the
  // reward.
  _moneyReceived.Emit(reward->type.TryGet());
}

// --- level-index visuals ----------------------------------------------------------

void SetImageSpriteByLevelIndex::OnCreate() { _image = engine::Ref<engine::Image>(Owner().GetComponent<engine::Image>()); }

void SetImageSpriteByLevelIndex::OnStart() {
  _sceneManager = engine::Ref<ServiceSceneManager>(ServiceSceneManager::Container().Resolve());
  _sceneManager->Current.AddListener(MakeListener<&SetImageSpriteByLevelIndex::OnLevelIndex>(this));
}

void SetImageSpriteByLevelIndex::OnDestroy() {
  // The reference is empty if the object is destroyed before its start, and nothing is removed
  // then.
  if (auto* sm = _sceneManager.TryGet())
    sm->Current.RemoveListener(MakeListener<&SetImageSpriteByLevelIndex::OnLevelIndex>(this));
}

void SetImageSpriteByLevelIndex::OnLevelIndex(const int& index) {
  auto* image = _image.TryGet();
  // With no sprites there is no element to clamp to, so the image keeps what it shows.
  if (image == nullptr || _sprites.empty()) return;
  image->SetSprite(::Core::Utils::Helper::ElementAtClamped(_sprites, index));
}

void SetLootRewardTextByLevelIndex::OnCreate() {
  _text = engine::Ref<engine::TextLabel>(Owner().GetComponent<engine::TextLabel>());
}

void SetLootRewardTextByLevelIndex::OnStart() {
  _sceneManager = engine::Ref<ServiceSceneManager>(ServiceSceneManager::Container().Resolve());
  _sceneManager->Current.AddListener(MakeListener<&SetLootRewardTextByLevelIndex::OnLevelIndex>(this));
}

void SetLootRewardTextByLevelIndex::OnDestroy() {
  if (auto* sm = _sceneManager.TryGet())
    sm->Current.RemoveListener(MakeListener<&SetLootRewardTextByLevelIndex::OnLevelIndex>(this));
}

void SetLootRewardTextByLevelIndex::OnLevelIndex(const int& index) {
  auto* text = _text.TryGet();
  auto* reward = _lootReward.TryGet();
  // The index is passed on as it is, any limits being left to GetReward. The number is written in
  // plain digits, not through SiNumber as on the exchange card.
  if (text != nullptr && reward != nullptr) text->SetText(Decimal(reward->GetReward(index)));
}

}  // namespace Modules::InAppPurchases
