/*
 * Connects products to what they pay out. Each component subscribes to its product's Completed in
 * OnEnable and drops that subscription in OnDisable, so a disabled component grants nothing.
 * Money, booster and the empty grant simply act on each Completed, while the node upgrade also
 * keeps a stored mark, because its level may be given later than the purchase and must not be
 * given twice. Missing references are logged and end that one grant without disturbing the others.
 */
#include "monetisation/shop/ProductGrants.h"

#include "core/mvvm/Listener.h"
#include "core/mvvm/ObservableUtils.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "meta/levelsmap/CafeData.h"
#include "meta/levelsmap/LevelMapPartModel.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "world/looting/ServiceInventory.h"

namespace Modules::InAppPurchases {

using ::Core::MVVM::MakeListener;
using World::Looting::LootTransactionReason;

namespace {
// Subscribes `listener` to the product's Completed and remembers the product,
// so that the same one is left even if the field changes meanwhile.
template <class L>
void Subscribe(engine::Ref<PurchaseDefinition>& subscribed, const engine::Ref<PurchaseDefinition>& field, const L& listener) {
  // An empty field leaves nothing subscribed, and Unsubscribe then has nothing to remove.
  subscribed = field;
  if (auto* d = subscribed.TryGet()) d->Completed.AddListener(listener);
}
template <class L>
void Unsubscribe(engine::Ref<PurchaseDefinition>& subscribed, const L& listener) {
  // The listener is built anew from the same method and object, which is what matches it to the
  // one added earlier.
  if (auto* d = subscribed.TryGet()) d->Completed.RemoveListener(listener);
  subscribed = nullptr;
}
}  // namespace

// --- money -------------------------------------------------------------------

void GetMoneyOnPurchaseCompleted::OnEnable() {
  Component::OnEnable();
  Subscribe(_subscribed, _purchaseDefinition, MakeListener<&GetMoneyOnPurchaseCompleted::OnCompleted>(this));
}

void GetMoneyOnPurchaseCompleted::OnDisable() {
  Unsubscribe(_subscribed, MakeListener<&GetMoneyOnPurchaseCompleted::OnCompleted>(this));
  Component::OnDisable();
}

void GetMoneyOnPurchaseCompleted::OnCompleted() {
  auto* inventory = World::Looting::ServiceInventory::Container().Resolve(true);
  if (inventory == nullptr) {
    engine::Console::LogError("GetMoneyOnPurchaseCompleted " + Owner().Name() + ": no inventory; nothing granted");
    return;
  }
  // Both conditions are needed: an entry flagged as hard currency but without a type falls through
  // to the venue's money below.
  if (_isHardCurrency && _hardLootEntry.type) {
    auto* currency = _hardLootEntry.type.TryGet();
    inventory->Receive(currency, _hardLootEntry.amount, LootTransactionReason::Iap, std::string(kReasonReference));
    // Emitted after Receive, so listeners find the balance already raised. The failing paths
    // return before any emit, so no coins fly for a grant that paid nothing.
    _moneyReceived.Emit(currency);
    return;
  }
  // The venue supplies both the currency and the level index, so the same product pays differently
  // depending on where the player is.
  auto* cafe = LevelsMap::LevelsMapModel::CurrentCafe();
  auto* currency = cafe != nullptr ? cafe->GetCurrencyDefinition() : nullptr;
  if (currency == nullptr) {
    engine::Console::LogError("GetMoneyOnPurchaseCompleted " + Owner().Name() +
                              ": no current venue with a currency; nothing granted");
    return;
  }
  if (_lootReward == nullptr) {
    engine::Console::LogError("GetMoneyOnPurchaseCompleted " + Owner().Name() + ": no reward table; nothing granted");
    return;
  }
  // The amount is read at the moment of the grant: with amounts 100, 250, 600, a venue at index 1
  // pays 250 and one at index 7 pays 600.
  inventory->Receive(currency, _lootReward->GetReward(cafe->LevelIndex()), LootTransactionReason::Iap,
                     std::string(kReasonReference));
  _moneyReceived.Emit(currency);
}

// --- endless booster -----------------------------------------------------------

void ExecuteInfiniteBoosterOnPurchaseCompleted::OnEnable() {
  Component::OnEnable();
  Subscribe(_subscribed, _purchaseDefinition, MakeListener<&ExecuteInfiniteBoosterOnPurchaseCompleted::OnCompleted>(this));
}

void ExecuteInfiniteBoosterOnPurchaseCompleted::OnDisable() {
  Unsubscribe(_subscribed, MakeListener<&ExecuteInfiniteBoosterOnPurchaseCompleted::OnCompleted>(this));
  Component::OnDisable();
}

void ExecuteInfiniteBoosterOnPurchaseCompleted::OnCompleted() {
  auto* booster = _boosterDefinition.TryGet();
  if (booster == nullptr) {
    engine::Console::LogError("ExecuteInfiniteBoosterOnPurchaseCompleted " + Owner().Name() + ": no booster; nothing granted");
    return;
  }
  // Each Completed adds the endless duration again; nothing here checks for a run already going.
  booster->AddSeconds(::Modules::Boosters::Core::BoosterDefinition::kForever);
}

// --- once-only node upgrade ----------------------------------------------------

void UpgradeNodeOnPurchaseCompleted::OnCreate() {
  Component::OnCreate();
  ConnectPrefs();
}

void UpgradeNodeOnPurchaseCompleted::ConnectPrefs() {
  // Called from OnCreate and again from UpgradeNode. The flag is set only once a product exists,
  // because the key is built from its guid; until then each call tries again, and afterwards the
  // stored value is connected just once.
  if (_werePrefsConnected) return;
  auto* product = ProductDefinition();
  if (product == nullptr) return;
  _werePrefsConnected = true;
  ::Core::MVVM::ObservableUtils::ConnectPref(NodeWasUpgraded, kPrefPrefix + product->guid, false);
}

void UpgradeNodeOnPurchaseCompleted::OnEnable() {
  Component::OnEnable();
  _subscribed = _purchaseDefinition;
  if (auto* d = _subscribed.TryGet()) {
    // The two events lead to different entry points: Completed grants directly, while
    // DataInstalled grants only if the product is already owned.
    d->DataInstalled.AddListener(MakeListener<&UpgradeNodeOnPurchaseCompleted::OnDataInstalled>(this));
    d->Completed.AddListener(MakeListener<&UpgradeNodeOnPurchaseCompleted::UpgradeNode>(this));
  }
  // Catches up straight away, since the product's data may have been installed before this
  // component was enabled and that event won't come again for it.
  OnDataInstalled();
  // A pending purchase lands when the node unlocks. OnUnlocked comes after the
  // unlock has set the first level (IsUnlocked changes before it), so the
  // level given is on top of it.
  _subscribedNode = _progressionNode;
  if (auto* n = _subscribedNode.TryGet())
    n->OnUnlocked.AddListener(MakeListener<&UpgradeNodeOnPurchaseCompleted::OnNodeUnlocked>(this));
}

void UpgradeNodeOnPurchaseCompleted::OnDisable() {
  if (auto* n = _subscribedNode.TryGet())
    n->OnUnlocked.RemoveListener(MakeListener<&UpgradeNodeOnPurchaseCompleted::OnNodeUnlocked>(this));
  _subscribedNode = nullptr;
  if (auto* d = _subscribed.TryGet()) {
    d->DataInstalled.RemoveListener(MakeListener<&UpgradeNodeOnPurchaseCompleted::OnDataInstalled>(this));
    d->Completed.RemoveListener(MakeListener<&UpgradeNodeOnPurchaseCompleted::UpgradeNode>(this));
  }
  _subscribed = nullptr;
  Component::OnDisable();
}

void UpgradeNodeOnPurchaseCompleted::OnDataInstalled() {
  auto* product = ProductDefinition();
  // Active stands for ownership here, so a product that was never bought does not raise the node
  // during set-up.
  if (product != nullptr && product->Active.Value()) UpgradeNode();
}

void UpgradeNodeOnPurchaseCompleted::OnNodeUnlocked() {
  // The mark is tested first to skip products already served; OnDataInstalled then checks
  // ownership before giving the level.
  if (!NodeWasUpgraded.Value()) OnDataInstalled();
}

void UpgradeNodeOnPurchaseCompleted::UpgradeNode() {
  // The stored mark must be connected before it is read below, or a level given in an earlier
  // session would look as if it were still due.
  ConnectPrefs();
  auto* product = ProductDefinition();
  if (product == nullptr) {
    engine::Console::LogError("UpgradeNodeOnPurchaseCompleted " + Owner().Name() + ": no product; nothing granted");
    return;
  }
  // This check makes repeated calls harmless: Completed, set-up, enabling and unlocking can all
  // arrive here for the same purchase.
  if (NodeWasUpgraded.Value()) return;
  auto* node = _progressionNode.TryGet();
  // Success is judged by comparing Progress before and after, as Upgrade may leave a locked node
  // unchanged. Going from 2 to 3 stores the mark; staying at 0 leaves it unset, so the next
  // catch-up tries again.
  const int before = node != nullptr ? node->Progress.Value() : 0;
  if (node != nullptr) node->Upgrade(false);
  // Owned now even when the level could not rise yet: the purchase is kept
  // and the level given later, once.
  product->Active.SetValue(true);
  if (node != nullptr && node->Progress.Value() > before) {
    // Set after the level has risen. Marking it earlier would lose a pending level for good,
    // because line by line the later attempts stop at the mark.
    NodeWasUpgraded.SetValue(true);
    return;
  }
  // Reached with the product owned but the mark still false, which is the pending state the
  // catch-up paths look for.
  engine::Console::LogWarning("UpgradeNodeOnPurchaseCompleted " + Owner().Name() + ": " +
                              (node == nullptr ? std::string("no node") : "node " + node->DebugName() + " is locked") +
                              "; the level of \"" + product->_id + "\" is given once it can be");
}

// --- not defined yet -----------------------------------------------------------

void GetSuperMinionOnPurchaseCompleted::OnEnable() {
  Component::OnEnable();
  Subscribe(_subscribed, _purchaseDefinition, MakeListener<&GetSuperMinionOnPurchaseCompleted::OnCompleted>(this));
}

void GetSuperMinionOnPurchaseCompleted::OnDisable() {
  Unsubscribe(_subscribed, MakeListener<&GetSuperMinionOnPurchaseCompleted::OnCompleted>(this));
  Component::OnDisable();
}

void GetSuperMinionOnPurchaseCompleted::OnCompleted() {
  // The subscription is real, so a purchase leaves a trace in the log.
  engine::Console::LogWarning("GetSuperMinionOnPurchaseCompleted " + Owner().Name() + ": this grant gives nothing yet");
}

}  // namespace Modules::InAppPurchases
