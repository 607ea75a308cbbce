// The catalogue and the grant flow: order of a grant, ownership and hidden
// bundles, set-up from stored ownership, and the faults it must survive.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/monetisation/shop/ShopFixture.h"

namespace shop_test {
namespace {

using ShopServiceTest = ShopFixture;

// Checks what start-up has done by the time Services returns, with no frame run in between.
TEST_F(ShopServiceTest, StartUpRegistersBindsAndSetsUpTheProductsAndShowsTheShopButton) {
  Content();
  Services();
  EXPECT_EQ(InAppPurchaseService::Container().Resolve(true), shop);
  EXPECT_TRUE(shop->IsDataLoaded());
  EXPECT_TRUE(holderObject->ActiveSelf()) << "the shop button's holder is activated";
  EXPECT_EQ(shop->CanvasShopButton(), holderObject->GetComponent<StubShopButton>());
  // Set-up publishes the configured type in ProductType, and binding writes an ownership key even
  // for a product nobody owns, hence HasKey rather than Stored.
  for (auto* d : {coinsPack, gemsPack, noAds, endless, bundle}) {
    EXPECT_EQ(d->ProductType.Value(), d->DebugProductType()) << d->Id();
    EXPECT_TRUE(engine::Prefs::HasKey(d->ActivePrefKey())) << d->Id() << ": bound at once";
  }
  EXPECT_EQ(catalog->DefaultDefinitionsList(), (std::vector<PurchaseDefinition*>{coinsPack, gemsPack, noAds, endless}));
  EXPECT_EQ(catalog->BundlesList(), (std::vector<PurchaseDefinition*>{bundle}));
  EXPECT_EQ(catalog->Find("no_ads"), noAds);

  World().Destroy(shopObject);
  World().Flush();
  EXPECT_EQ(InAppPurchaseService::Container().Resolve(true), nullptr) << "unregistered when destroyed";
  ExpectNoErrors();
}

// Records one bundle grant as a list of events. No grant components are added, so the log shows
// the order kept by the service and the products themselves.
TEST_F(ShopServiceTest, ABundleGrantRunsMembersThenItselfThenRefreshAnnouncementAndFinishes) {
  Content();
  Services();
  std::vector<std::string> log;
  for (auto* d : {noAds, endless, coinsPack, bundle}) {
    d->Active.AddListener(engine::Delegate<bool>([&log, d](const bool& v) {
      if (v) log.push_back(d->Id() + " owned");
    }));
    d->Completed.AddListener(engine::Delegate<>([&log, d] { log.push_back(d->Id() + " completed"); }));
    d->Finished.AddListener(engine::Delegate<>([&log, d] { log.push_back(d->Id() + " finished"); }));
  }
  window->onTouch = [&] { log.push_back("window refreshed"); };
  shop->PurchaseCompleted.AddListener(
      engine::Delegate<PurchaseDefinition*>([&](PurchaseDefinition* const& d) { log.push_back("announced " + d->Id()); }));
  shop->InitiatePurchase(bundle);
  // Completing no_ads makes the bundle owned at once, so its "owned" comes before "no_ads
  // completed" and does not come again when the bundle itself completes: the value is already
  // true. Finished waits until the window and the listeners of PurchaseCompleted have had their
  // turn, then goes through the members in order and ends with the bundle.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "no_ads owned", "starter_bundle owned", "no_ads completed",  // no_ads hides the bundle
                     "endless_speed owned", "endless_speed completed",
                     "coins_pack completed",                                      // consumable: never owned
                     "starter_bundle completed", "window refreshed", "announced starter_bundle",
                     "no_ads finished", "endless_speed finished", "coins_pack finished", "starter_bundle finished"}));
  for (auto* d : {noAds, endless, bundle}) EXPECT_TRUE(Stored(d)) << d->Id();
  EXPECT_FALSE(coinsPack->Active.Value());
  EXPECT_FALSE(Stored(coinsPack));
}

// Grants a product under different types and looks at it and at three bundles that hold it. A
// bundle is hidden by becoming owned, so its Active value shows whether the hide flag took effect.
TEST_F(ShopServiceTest, OwnershipAndHiddenBundlesFollowTheProductType) {
  struct Case {
    ProductType type;
    bool hides;
    bool owned;
    bool bundleOwned;
  };
  // A consumable hides nothing even with the flag set. With {Subscription, true} two grants leave
  // the product unowned but make pair and trio owned, in memory and in the store.
  const std::vector<Case> cases{
      {ProductType::Consumable, true, false, false},
      {ProductType::NonConsumable, true, true, true},
      {ProductType::NonConsumable, false, true, false},
      {ProductType::Subscription, true, false, true},  // hides without becoming owned
      {ProductType::Unknown, true, false, true},
      {ProductType::Unknown, false, false, false},
  };
  for (const auto& c : cases) {
    Fresh();
    Content();
    auto* product = Product("p", c.type, [&](PurchaseDefinition& d) { d._hideBundlesOnComplete = c.hides; });
    auto* pair = Product("pair", ProductType::NonConsumable, [&](PurchaseDefinition& d) {
      d._isBundle = true;
      d._bundleDefinitions = {product, endless};
    });
    // Here the product sits between two others, so the result cannot depend on its being the first
    // member.
    auto* trio = Product("trio", ProductType::NonConsumable, [&](PurchaseDefinition& d) {
      d._isBundle = true;
      d._bundleDefinitions = {noAds, product, endless};
    });
    auto* consumableBundle = Product("cheap", ProductType::Consumable, [&](PurchaseDefinition& d) {
      d._isBundle = true;
      d._bundleDefinitions = {product};
    });
    // Replaces the whole catalogue, so the shop set up by Services knows these products and no
    // others.
    catalog->_purchaseAllDefinitions = {product, endless, noAds, pair, trio, consumableBundle};
    Services();
    int completed = 0;
    product->Completed.AddListener(engine::Delegate<>([&] { ++completed; }));
    // The service does not refuse a product that is already owned: Completed fires on both calls,
    // and its listeners see the grant twice.
    for (int i = 0; i < 2; ++i) shop->InitiatePurchase(product);
    const std::string name = std::to_string(static_cast<int>(c.type)) + (c.hides ? " hiding" : "");
    EXPECT_EQ(completed, 2) << name << ": granted again when asked again";
    EXPECT_EQ(product->Active.Value(), c.owned) << name;
    EXPECT_EQ(Stored(product), c.owned) << name;
    for (auto* b : {pair, trio}) {
      EXPECT_EQ(b->Active.Value(), c.bundleOwned) << name << " " << b->Id();
      EXPECT_EQ(Stored(b), c.bundleOwned) << name << " " << b->Id();
    }
    EXPECT_FALSE(consumableBundle->Active.Value()) << name << ": a consumable bundle is never owned";
    EXPECT_FALSE(endless->Active.Value()) << name << ": other members stay as they were";
  }
}

// The bundle flag alone is not enough: with no members IsBundle is false, and the product is
// listed, granted and owned like a single one.
TEST_F(ShopServiceTest, ABundleWithoutMembersIsAnOrdinaryProduct) {
  Content();
  auto* empty = Product("empty", ProductType::NonConsumable, [](PurchaseDefinition& d) { d._isBundle = true; });
  catalog->_purchaseAllDefinitions.push_back(empty);
  Services();
  EXPECT_FALSE(empty->IsBundle());
  EXPECT_EQ(catalog->DefaultDefinitionsList().back(), empty);
  int completed = 0;
  empty->Completed.AddListener(engine::Delegate<>([&] { ++completed; }));
  shop->InitiatePurchase(empty);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(empty->Active.Value());
}

// Start-up can meet a stored bundle in two states: taken as a whole, or owned because a member was
// taken alone and hid it. A stored member tells them apart, and just the first state hands the
// members out.
TEST_F(ShopServiceTest, StoredBundlesHandOutTheirMembersOnlyWhenTheBundleItselfWasTaken) {
  struct Case {
    const char* name;
    // Member pointers, since Content makes new products for each case: plain pointers put in the
    // table now would still be null.
    std::vector<PurchaseDefinition* ShopFixture::*> storedOwned;
    std::vector<PurchaseDefinition* ShopFixture::*> ownedAfter;
    std::vector<PurchaseDefinition* ShopFixture::*> installedTwice;
  };
  // With the bundle alone stored, no_ads and endless_speed are handed out; the consumable
  // coins_pack is not. With no_ads stored too, endless_speed stays unowned. The last row shows
  // that a stored member does not make the bundle owned at start-up; that happens during a grant.
  const std::vector<Case> cases{
      {"bundle taken", {&ShopFixture::bundle}, {&ShopFixture::bundle, &ShopFixture::noAds, &ShopFixture::endless},
       {&ShopFixture::noAds, &ShopFixture::endless}},
      {"owned through a member taken alone", {&ShopFixture::bundle, &ShopFixture::noAds},
       {&ShopFixture::bundle, &ShopFixture::noAds}, {}},
      {"bundle not owned", {&ShopFixture::endless}, {&ShopFixture::endless}, {}},
  };
  for (const auto& c : cases) {
    Fresh();
    Content();
    for (auto m : c.storedOwned) engine::Prefs::SetInt((this->*m)->ActivePrefKey(), 1);
    std::vector<PurchaseDefinition*> installed;
    // The listeners must be in place before Services, because DataInstalled fires during start-up.
    for (auto* d : {noAds, endless, coinsPack, bundle})
      d->DataInstalled.AddListener(engine::Delegate<>([&installed, d] { installed.push_back(d); }));
    Services();
    for (auto* d : {noAds, endless, coinsPack, bundle}) {
      bool expected = false;
      for (auto m : c.ownedAfter) expected = expected || this->*m == d;
      EXPECT_EQ(d->Active.Value(), expected) << c.name << ": " << d->Id();
      EXPECT_EQ(Stored(d), expected) << c.name << ": " << d->Id();
      int times = 0;
      for (auto* i : installed) times += i == d;
      bool twice = false;
      for (auto m : c.installedTwice) twice = twice || this->*m == d;
      // A handed-out member is set up twice, once from its own stored value and once when the
      // bundle gives it; other products are set up once.
      EXPECT_EQ(times, twice ? 2 : 1) << c.name << ": " << d->Id() << " set up, then handed out";
    }
  }
}

// Faulty entries must not stop the rest of the list: endless comes last, so its binding and set-up
// show that the work got to the end.
TEST_F(ShopServiceTest, ADuplicateIdIsLoggedAndSkippedAndSetUpCompletes) {
  Content();
  auto* twin = Product("no_ads", ProductType::NonConsumable);
  // Two kinds of repeat: twin is another asset with the same id, and the second noAds is the same
  // asset listed again. Each logs the error, giving 2, and the null at zero-based index 4 gives
  // "entry 4 is empty".
  catalog->_purchaseAllDefinitions = {coinsPack, noAds, twin, noAds, nullptr, endless};
  engine::Prefs::SetInt(endless->ActivePrefKey(), 1);
  Services();
  EXPECT_TRUE(shop->IsDataLoaded());
  EXPECT_EQ(catalog->Find("no_ads"), noAds) << "the first entry wins";
  EXPECT_EQ(catalog->DefaultDefinitionsList(), (std::vector<PurchaseDefinition*>{coinsPack, noAds, endless}));
  EXPECT_EQ(Count(engine::LogType::Error, "\"no_ads\" is used twice"), 2);
  EXPECT_EQ(Count(engine::LogType::Error, "entry 4 is empty"), 1);
  EXPECT_TRUE(endless->Active.Value()) << "entries after the duplicate are bound to their stored ownership";
  EXPECT_EQ(endless->ProductType.Value(), ProductType::NonConsumable) << "and set up";
  shop->InitiatePurchase(noAds);
  EXPECT_TRUE(Stored(noAds));
}

TEST_F(ShopServiceTest, StartUpCommandsFollowEachOther) {
  Content();
  auto* o = World().CreateObject("Shop");
  // An inactive object holds start-up back until SetActive(true), which leaves time to attach the
  // listeners; through Services the events would be over before a test could listen.
  o->SetActive(false);
  auto& s = o->AddComponent<ZephyrInAppPurchasesService>([&](auto& z) { z._catalog = catalog; });
  std::vector<std::string> steps;
  s.DataLoaded.AddListener(engine::Delegate<>([&] { steps.push_back("loaded"); }));
  s.DefinitionsConfigured.AddListener(engine::Delegate<>([&] { steps.push_back("configured"); }));
  s.Initialized.AddListener(engine::Delegate<>([&] { steps.push_back("initialized"); }));
  o->SetActive(true);
  EXPECT_EQ(steps, (std::vector<std::string>{"loaded", "configured", "initialized"}));
}

TEST_F(ShopServiceTest, WithoutAWindowOrAButtonHolderTheShopStillGrantsAndAnnounces) {
  Content();
  Services(1, /*window=*/false, /*buttonHolder=*/false);
  EXPECT_TRUE(shop->IsDataLoaded()) << "start-up goes on without the shop button";
  EXPECT_EQ(Count(engine::LogType::Error, "no CanvasShopButton"), 1);
  StandardGrants();
  int announced = 0;
  int finished = 0;
  shop->PurchaseCompleted.AddListener(engine::Delegate<PurchaseDefinition*>([&](PurchaseDefinition* const&) { ++announced; }));
  noAds->Finished.AddListener(engine::Delegate<>([&] { ++finished; }));
  shop->InitiatePurchase(noAds);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(noAdsNode->Progress.Value(), 1);
  // A missing window costs one warning for this one grant; the announcement and Finished still
  // come through.
  EXPECT_EQ(Count(engine::LogType::Warning, "no shop window registered"), 1);
  shop->InitiatePurchase(nullptr);
  EXPECT_EQ(Count(engine::LogType::Error, "no product to grant"), 1);
}

// The announcement handler removes the service while InitiatePurchase is still running. The
// Finished events come after the announcement, so raising them must not depend on the service
// still being there.
TEST_F(ShopServiceTest, AGrantFinishesWhenItsAnnouncementDestroysTheService) {
  Content();
  Services();
  StandardGrants();
  int finished = 0;
  endless->Finished.AddListener(engine::Delegate<>([&] { ++finished; }));
  bundle->Finished.AddListener(engine::Delegate<>([&] { ++finished; }));
  shop->PurchaseCompleted.AddListener(
      engine::Delegate<PurchaseDefinition*>([&](PurchaseDefinition* const&) { World().DestroyNow(shopObject); }));
  shop->InitiatePurchase(bundle);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(InAppPurchaseService::Container().Resolve(true), nullptr);
  EXPECT_TRUE(booster->Active());
}

TEST_F(ShopServiceTest, OffersShowOnlyUnownedProductsBehindUnlockedGates) {
  Content(/*gateLevel=*/1);
  // Needs gate level 5 while the gate stands at 1, so it stays locked for the whole test.
  auto* locked = World().CreateAsset<ProgressionNode>("Locked", [&](ProgressionNode& n) {
    n.guid = "locked";
    n.parent = gate;
    n.parentStep = 5;
  });
  auto* lockedProduct = Product("locked", ProductType::NonConsumable, [&](PurchaseDefinition& d) { d._progressionNode = locked; });
  // Its own gate is open; it stays out of the offers because one member, lockedProduct, is locked.
  auto* lockedBundle = Product("locked_bundle", ProductType::NonConsumable, [&](PurchaseDefinition& d) {
    d._isBundle = true;
    d._bundleDefinitions = {endless, lockedProduct};
  });
  // Having no gate counts as not offered, not as unlocked.
  auto* noGate = Product("no_gate", ProductType::NonConsumable, [](PurchaseDefinition& d) { d._progressionNode = nullptr; });
  catalog->_purchaseAllDefinitions = {coinsPack, noAds, endless, bundle, lockedProduct, lockedBundle, noGate};
  Services();
  struct Case {
    PurchaseDefinition* product;
    bool shown;
  };
  auto check = [&](const std::vector<Case>& cases, const char* when) {
    for (const auto& c : cases) EXPECT_EQ(c.product->CanBeShownInOffer(), c.shown) << when << ": " << c.product->Id();
  };
  check({{coinsPack, true}, {noAds, true}, {bundle, true}, {lockedProduct, false}, {lockedBundle, false}, {noGate, false}},
        "at start");
  // Taking no_ads also makes the starter bundle owned, which removes both from the offers.
  // endless, another member, can still be offered on its own.
  shop->InitiatePurchase(noAds);
  check({{noAds, false}, {bundle, false}, {endless, true}}, "no-ads owned (it hides the bundle)");
}

}  // namespace
}  // namespace shop_test
