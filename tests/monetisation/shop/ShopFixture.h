/*
 * Builds a small shop world in steps and offers helpers to grant and check products in it. Content
 * makes the assets; a test may then edit the catalogue or the stored preferences; Services builds
 * the scene and ends with the shop service, which sets the products up as it is added. Grant
 * components come after that, since they hang under an object made by Services. The steps share
 * the fixture's pointer fields, so each relies on what the one before it assigned, and a new world
 * needs them run again.
 */
#pragma once
// A shop scene: coins paid by the current venue and gems as a fixed currency,
// a gate node that unlocks the products, a no-ads node, an endless booster,
// the catalogue and the shop service, a stand-in shop window that counts its
// refreshes and closes, and the analytics that record loot transactions.

#include <functional>
#include <string>
#include <vector>

#include "core/analytics/AAnalyticsProvider.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "meta/boosters/BoosterDefinition.h"
#include "meta/levelsmap/CafeData.h"
#include "meta/levelsmap/LevelMapPartModel.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "monetisation/shop/IShopWindow.h"
#include "monetisation/shop/MoneyParticles.h"
#include "monetisation/shop/ProductGrants.h"
#include "monetisation/shop/ProductsCatalog.h"
#include "monetisation/shop/ZephyrInAppPurchasesService.h"
#include "tests/support/EngineTest.h"
#include "world/looting/EventLootTransaction.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelBalanceLabel.h"
#include "world/looting/ServiceInventory.h"

namespace shop_test {

using Core::Progression::ProgressionNode;
using Modules::Boosters::Core::BoosterDefinition;
using Modules::InAppPurchases::ExecuteInfiniteBoosterOnPurchaseCompleted;
using Modules::InAppPurchases::GetMoneyOnPurchaseCompleted;
using Modules::InAppPurchases::GetSuperMinionOnPurchaseCompleted;
using Modules::InAppPurchases::InAppPurchaseService;
using Modules::InAppPurchases::IShopButtonCanvas;
using Modules::InAppPurchases::IShopWindow;
using Modules::InAppPurchases::LootReward;
using Modules::InAppPurchases::MoneyParticlesAnimation;
using Modules::InAppPurchases::MoneyParticlesOnPurchaseCompleted;
using Modules::InAppPurchases::ProductsCatalog;
using Modules::InAppPurchases::ProductType;
using Modules::InAppPurchases::PurchaseDefinition;
using Modules::InAppPurchases::UpgradeNodeOnPurchaseCompleted;
using Modules::InAppPurchases::ZephyrInAppPurchasesService;
using ::World::Looting::EventLootTransaction;
using ::World::Looting::LootableDefinition;
using ::World::Looting::ServiceInventory;

// Stays registered in the window container for as long as its object lives, so the service finds
// it there. The counters let a test tell refreshes from closes without any UI.
class StubShopWindow : public engine::Component, public IShopWindow {
  BRIO_COMPONENT(StubShopWindow, engine::Component)

 public:
  int touched = 0;
  int closed = 0;
  // Optional hook, run after the count has gone up; left empty, a refresh is just counted.
  std::function<void()> onTouch;
  void TouchVisible() override {
    ++touched;
    if (onTouch) onTouch();
  }
  void CloseWindow() override { ++closed; }

 protected:
  void OnCreate() override { IShopWindow::Container().Attach(this); }
  void OnDestroy() override { IShopWindow::Container().Detach(this); }
};

// Has no behaviour: the service looks for an IShopButtonCanvas below its own object, and the
// presence of this one is enough.
class StubShopButton : public engine::Component, public IShopButtonCanvas {
  BRIO_COMPONENT(StubShopButton, engine::Component)
};

class LootRecorder : public Core::Analytics::AAnalyticsProvider {
  BRIO_COMPONENT(LootRecorder, Core::Analytics::AAnalyticsProvider)

 public:
  std::vector<EventLootTransaction> records;
  void Send(const Core::Analytics::AnalyticsRecord& payload) override {
    // Other records give a null cast and are dropped. A match is copied, because the payload is a
    // reference that need not outlive the call.
    if (auto* r = dynamic_cast<const EventLootTransaction*>(&payload)) records.push_back(*r);
  }
};

class ShopFixture : public brio::testing::EngineTest {
 protected:
  // Far below the usual indices, so that a small negative venue such as -2 still builds a map
  // instead of meaning none.
  static constexpr int kNoMap = -1000;

  // The next case of a table: a new world on an empty store and a clear console.
  void Fresh() {
    // The old world goes first, so anything it stores while closing is wiped by DeleteAll as well;
    // the console is cleared last to drop messages from both steps.
    RestartWorld();
    engine::Prefs::DeleteAll();
    engine::Console::Clear();
  }

  // Assets only: currencies, nodes, the booster, the products and the catalogue.
  void Content(int gateLevel = 1) {
    auto& w = World();
    coinTemplate = w.CreateTemplate("Coin");
    auto& coinRect = coinTemplate->AddComponent<engine::RectTransform>();
    coins = w.CreateAsset<LootableDefinition>("Coins", [&](LootableDefinition& d) {
      d.guid = "coins";
      d.iconLabel = "coin";
      d.particle = &coinRect;
    });
    gems = w.CreateAsset<LootableDefinition>("Gems", [](LootableDefinition& d) {
      d.guid = "gems";
      d.iconLabel = "gem";
    });
    gate = w.CreateAsset<ProgressionNode>("Gate", [](ProgressionNode& n) { n.guid = "gate"; });
    // Raises the gate but never lowers it: a level already reached is left alone after a restart
    // on a kept store. Content(0) adds no progress, which leaves the no-ads node locked on an
    // empty store.
    if (gateLevel > 0 && gate->Progress.Value() < gateLevel) gate->SetProgress(gateLevel);
    // Unlocks once the gate reaches level 1.
    noAdsNode = w.CreateAsset<ProgressionNode>("NoAdsNode", [&](ProgressionNode& n) {
      n.guid = "noads_node";
      n.parent = gate;
      n.parentStep = 1;
    });
    infiniteNode = w.CreateAsset<ProgressionNode>("InfiniteNode", [](ProgressionNode& n) { n.guid = "infinite"; });
    booster = w.CreateAsset<BoosterDefinition>("Speed", [&](BoosterDefinition& b) {
      b.guid = "speed";
      b.infinitePurchased = infiniteNode;
    });
    // One amount per venue index: index 1, the default of Services, pays 250.
    rewards = w.CreateAsset<LootReward>("CoinsTable", [](LootReward& r) { r._rewards = {100, 250, 600}; });
    coinsPack = Product("coins_pack", ProductType::Consumable);
    gemsPack = Product("gems_pack", ProductType::Consumable);
    noAds = Product("no_ads", ProductType::NonConsumable);
    endless = Product("endless_speed", ProductType::NonConsumable);
    // The members are plain pointers, so they have to be created first. Mixing two lasting
    // products with a consumable lets tests see that owning the bundle does not make the coins
    // pack owned.
    bundle = Product("starter_bundle", ProductType::NonConsumable, [&](PurchaseDefinition& d) {
      d._isBundle = true;
      d._bundleDefinitions = {noAds, endless, coinsPack};
    });
    catalog = w.CreateAsset<ProductsCatalog>("Catalog", [&](ProductsCatalog& c) {
      c._purchaseAllDefinitions = {coinsPack, gemsPack, noAds, endless, bundle};
    });
  }

  // Makes a product with the usual defaults; `more` runs last and can override them, as the offer
  // test does with the progression node. The gate must exist already. Guid and id both derive from
  // the argument: "no_ads" gets the guid "g_no_ads", so two products made with one id share both.
  PurchaseDefinition* Product(const std::string& id, ProductType type,
                              const std::function<void(PurchaseDefinition&)>& more = {}) {
    return World().CreateAsset<PurchaseDefinition>(id, [&](PurchaseDefinition& d) {
      d.guid = "g_" + id;
      d._id = id;
      d._productType = type;
      d._progressionNode = gate;
      if (more) more(d);
    });
  }

  // The scene: analytics, inventory, the levels map at venue `venueIndex`
  // (kNoMap: none), the window stand-in, then the shop service.
  void Services(int venueIndex = 1, bool window = true, bool buttonHolder = true) {
    // The shop service comes last because it does its start-up while being added: catalogue edits,
    // stored ownership and listeners for start-up events must be in place before this call.
    auto& w = World();
    auto* analytics = w.CreateObject("Analytics");
    analytics->AddComponent<Core::Analytics::ServiceBrioAnalytics>();
    recorder = &analytics->AddComponent<LootRecorder>();
    inventory = &w.CreateObject("Inventory")->AddComponent<ServiceInventory>();
    if (venueIndex != kNoMap) {
      auto* cafe = w.CreateAsset<Modules::LevelsMap::CafeData>("Cafe", [&](Modules::LevelsMap::CafeData& d) {
        d._levelIndex = venueIndex;
        d._passiveIncomeLevels = {{coins, 1.f, 10, 1}};
      });
      auto& part = w.CreateObject("Spot")->AddComponent<Modules::LevelsMap::LevelMapPartModel>(
          [&](Modules::LevelsMap::LevelMapPartModel& p) { p._cafeData = cafe; });
      w.CreateObject("LevelsMap")->AddComponent<Modules::LevelsMap::LevelsMapModel>().CurrentLevelPart.SetValue(&part);
    }
    if (window) this->window = &w.CreateObject("ShopWindow")->AddComponent<StubShopWindow>();
    // Tests add the grant components under this object.
    grants = w.CreateObject("Grants");
    Shop(buttonHolder);
  }

  // The holder is created inactive and before the service, which looks for it during start-up and
  // activates it. Without one the service logs an error and carries on.
  ZephyrInAppPurchasesService* Shop(bool buttonHolder = true) {
    auto& w = World();
    shopObject = w.CreateObject("Shop");
    if (buttonHolder) {
      holderObject = w.CreateObject("ShopButtonCanvas", shopObject);
      holderObject->SetActive(false);
      holderObject->AddComponent<StubShopButton>();
    }
    // The catalogue is set in the configure step because start-up is over when AddComponent
    // returns; assigning it afterwards would be too late.
    shop = &shopObject->AddComponent<ZephyrInAppPurchasesService>([&](auto& s) { s._catalog = catalog; });
    return shop;
  }

  template <class T, class F>
  T& Grant(F&& configure) {
    // Each grant gets a child object of its own, so one product can have several, as the endless
    // booster does.
    return World().CreateObject("Grant", grants)->AddComponent<T>(std::forward<F>(configure));
  }

  GetMoneyOnPurchaseCompleted& VenueMoney(PurchaseDefinition* product) {
    return Grant<GetMoneyOnPurchaseCompleted>([&](GetMoneyOnPurchaseCompleted& g) {
      g._purchaseDefinition = product;
      g._lootReward = rewards;
    });
  }
  GetMoneyOnPurchaseCompleted& HardMoney(PurchaseDefinition* product, int amount) {
    return Grant<GetMoneyOnPurchaseCompleted>([&](GetMoneyOnPurchaseCompleted& g) {
      g._purchaseDefinition = product;
      g._lootReward = rewards;
      g._isHardCurrency = true;
      g._hardLootEntry = ::World::Looting::LootEntry(gems, amount);
    });
  }
  UpgradeNodeOnPurchaseCompleted& NodeGrant(PurchaseDefinition* product, ProgressionNode* node) {
    return Grant<UpgradeNodeOnPurchaseCompleted>([&](UpgradeNodeOnPurchaseCompleted& g) {
      g._purchaseDefinition = product;
      g._progressionNode = node;
    });
  }
  ExecuteInfiniteBoosterOnPurchaseCompleted& BoosterGrant(PurchaseDefinition* product) {
    return Grant<ExecuteInfiniteBoosterOnPurchaseCompleted>([&](ExecuteInfiniteBoosterOnPurchaseCompleted& g) {
      g._purchaseDefinition = product;
      g._boosterDefinition = booster;
    });
  }
  // The game's grants: venue coins, gems, the no-ads node and the endless
  // booster, kept across restarts by its infinite node.
  void StandardGrants() {
    // Nothing is attached to the bundle itself: its members complete during its grant, and their
    // components do the work. Buying it at venue 1 gives 250 coins, one no-ads level and one
    // infinite level.
    VenueMoney(coinsPack);
    HardMoney(gemsPack, 30);
    NodeGrant(noAds, noAdsNode);
    BoosterGrant(endless);
    NodeGrant(endless, infiniteNode);
  }

  // Reads the store, not the live value in Active, so a test can check the two separately. A
  // missing key counts as not owned.
  static bool Stored(const PurchaseDefinition* d) { return engine::Prefs::GetInt(d->ActivePrefKey(), 0) == 1; }
  static int Count(engine::LogType type, const std::string& part) {
    int n = 0;
    for (const auto& t : engine::Console::Texts(type))
      if (t.find(part) != std::string::npos) ++n;
    return n;
  }

  // Public so that tables of cases can name them as member pointers.
 public:
  // These objects belong to the world that made them; after RestartWorld the pointers must not be
  // used until they are assigned anew.
  engine::Object* coinTemplate = nullptr;
  LootableDefinition* coins = nullptr;
  LootableDefinition* gems = nullptr;
  ProgressionNode* gate = nullptr;
  ProgressionNode* noAdsNode = nullptr;
  ProgressionNode* infiniteNode = nullptr;
  BoosterDefinition* booster = nullptr;
  LootReward* rewards = nullptr;
  PurchaseDefinition* coinsPack = nullptr;
  PurchaseDefinition* gemsPack = nullptr;
  PurchaseDefinition* noAds = nullptr;
  PurchaseDefinition* endless = nullptr;
  PurchaseDefinition* bundle = nullptr;
  ProductsCatalog* catalog = nullptr;
  LootRecorder* recorder = nullptr;
  ServiceInventory* inventory = nullptr;
  StubShopWindow* window = nullptr;
  engine::Object* grants = nullptr;
  engine::Object* shopObject = nullptr;
  engine::Object* holderObject = nullptr;
  ZephyrInAppPurchasesService* shop = nullptr;
};

}  // namespace shop_test
