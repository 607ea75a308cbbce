/*
 * Drives the shop popup from its triggers to the purchase: a closed interstitial or the end of a
 * booster run asks for an offer, a chance rule may refuse it, and a click on the view buys the
 * product shown. The base fixture joins popup, view and presenter on one object; the derived ones
 * add the trigger under test. Progression nodes carry state between the parts, such as the count
 * of offers or launches. Signals act at once, while booster runs and the button's canvas need
 * frames.
 */
#include "engine/Random.h"
#include "meta/boosters/BoosterDefinition.h"
#include "meta/boosters/ServiceBoosterStateTracker.h"
#include "monetisation/ads/ServiceInterstitial.h"
#include "monetisation/offers/PurchasePopups.h"
#include "tests/monetisation/offers/ShopFixture.h"

namespace offers_test {
namespace {

using namespace Modules::InAppPurchases;
using Core::Progression::ProgressionNode;

class PurchasePopupsTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    auto* o = World().CreateObject("Popup");
    popup = &o->AddComponent<UiPurchasesPopup>();
    view = &o->AddComponent<UiPurchasesPopupView>();
    o->AddComponent<UiPurchasesPopupPresenter>([&](auto& p) {
      p._popup = popup;
      p._popupView = view;
    });
    // Both start at 0: no ads not owned, no automatic offer made yet.
    noAdsNode = NodeAt("noads_node", 0);
    counter = NodeAt("noads_counter", 0);
    noAdsData = World().CreateAsset<PurchasePopupDataContainer>("NoAdsData", [&](auto& c) {
      c._purchasePopupData._definition = noAds;
      c._purchasePopupData._popupTitle = "No ads";
    });
  }

  ProgressionNode* NodeAt(const std::string& guid, int level) {
    auto* n = World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& p) { p.guid = guid; });
    n->SetProgress(level);
    return n;
  }

  PurchasePopupData Data(PurchaseDefinition* product) {
    PurchasePopupData d;
    d._definition = product;
    d._purchaseTitle = product->Id();
    return d;
  }

  UiPurchasesPopup* popup = nullptr;
  UiPurchasesPopupView* view = nullptr;
  ProgressionNode* noAdsNode = nullptr;
  ProgressionNode* counter = nullptr;
  PurchasePopupDataContainer* noAdsData = nullptr;
};

// EverySecond opens for a first offer, at level 0 and at odd levels, so 2 opens just when first is
// set. Custom opens when the draw is at most the chance: 0.5 against 0.5 opens, 0.51 does not. A
// type outside the enum does not open, even with chance 1.
TEST_F(PurchasePopupsTest, ChanceRulesDecideLaterOffers) {
  struct Case {
    ShowPopupChanceType type;
    float chance;
    int level;
    bool first;
    float draw;  // the generator's next [0, 1] value (Custom only)
    bool opens;
  };
  const std::vector<Case> cases = {
      {ShowPopupChanceType::EverySecond, 0.5f, 0, false, 0, true},
      {ShowPopupChanceType::EverySecond, 0.5f, 2, true, 0, true},
      {ShowPopupChanceType::EverySecond, 0.5f, 2, false, 0, false},
      {ShowPopupChanceType::EverySecond, 0.5f, 3, false, 0, true},
      {ShowPopupChanceType::EverySecond, 0.5f, -1, false, 0, true},  // a locked counter: -1 is odd
      {ShowPopupChanceType::Custom, 0.f, 4, false, 0.01f, false},
      {ShowPopupChanceType::Custom, 0.f, 4, false, 0.f, true},  // r <= chance, both ends
      {ShowPopupChanceType::Custom, 1.f, 4, false, 1.f, true},
      {ShowPopupChanceType::Custom, 0.5f, 4, false, 0.5f, true},
      {ShowPopupChanceType::Custom, 0.5f, 4, false, 0.51f, false},
      {static_cast<ShowPopupChanceType>(7), 1.f, 4, false, 0, false},
  };
  for (const Case& c : cases) {
    popup->_showPopupChanceType = c.type;
    popup->_showPopupChance = c.chance;
    // EverySecond draws nothing, so its pushed values would pile up. Without the clear, the first
    // Custom case would draw a left-over 0 instead of 0.01, and with chance 0 it would open.
    engine::ScriptedRandom::Clear();
    engine::ScriptedRandom::PushValue(c.draw);
    auto* node = NodeAt("counter_case", 0);
    node->Progress.SetValue(c.level);
    EXPECT_EQ(popup->CheckForPossibility(node, c.first), c.opens) << c.level << " " << c.draw;
  }
  // The queue is static, so a value left here could steer draws in a later test.
  engine::ScriptedRandom::Clear();
}

TEST_F(PurchasePopupsTest, TakingTheShownProductClosesThePopup) {
  popup->ForceSetup(Data(magnet));
  popup->OpenWindow();
  Frames();
  shop->InitiatePurchase(coinsPack);
  EXPECT_TRUE(popup->Visible.Value()) << "another product";
  // One click runs the whole purchase: the product is active and the popup closed as soon as
  // Emit() returns.
  view->ButtonClicked.Emit();
  EXPECT_TRUE(magnet->Active.Value());
  EXPECT_FALSE(popup->Visible.Value());
  popup->CloseButton.Emit();
  view->ButtonClicked.Emit();  // closed: the take button does nothing
}

class NoAdsPopupTest : public PurchasePopupsTest {
 protected:
  void SetUp() override {
    PurchasePopupsTest::SetUp();
    interstitial = &World().CreateObject("Interstitial")->AddComponent<Monetisation::Ads::ServiceInterstitial>(
        [&](auto& s) { s.nodeNoAds = noAdsNode; });
    // Shares its counter with the button's canvas: the automatic offer lifts it from 0 to 1, and
    // the button appears after that.
    World().CreateObject("NoAdsOffer")->AddComponent<ShowNoAdsPopup>([&](ShowNoAdsPopup& s) {
      s._purchasePopupData = noAdsData;
      s._noAdsNode = noAdsNode;
      s._counter = counter;
    });
    auto* b = World().CreateObject("NoAdsButton");
    canvas = &b->AddComponent<CanvasNoAdsButton>([&](CanvasNoAdsButton& c) {
      c._noAdsNode = noAdsNode;
      c._noAdsCounterNode = counter;
    });
    buttonModel = &b->AddComponent<UiNoAdsButtonModel>();
    buttonView = &b->AddComponent<UiNoAdsButtonView>();
    b->AddComponent<UiNoAdsButtonPresenter>([&](UiNoAdsButtonPresenter& p) {
      p._dataContainer = noAdsData;
      p._buttonModel = buttonModel;
      p._buttonView = buttonView;
    });
    // Gives the canvas time to hide itself; the first test expects it inactive right after this.
    Frames(2);
  }
  Monetisation::Ads::ServiceInterstitial* interstitial = nullptr;
  CanvasNoAdsButton* canvas = nullptr;
  UiNoAdsButtonModel* buttonModel = nullptr;
  UiNoAdsButtonView* buttonView = nullptr;
};

TEST_F(NoAdsPopupTest, OffersNoAdsOnceAfterAnInterstitialThenShowsTheButton) {
  EXPECT_FALSE(canvas->Owner().ActiveSelf()) << "no automatic offer yet";
  interstitial->Closed.Emit();
  EXPECT_TRUE(popup->Visible.Value());
  EXPECT_EQ(popup->CurrentPurchaseData.Value()->PopupTitle(), "No ads");
  EXPECT_EQ(counter->Progress.Value(), 1);
  // The counter changes at once, but the canvas is given frames to follow it.
  Frames(2);
  EXPECT_TRUE(canvas->Owner().ActiveSelf());
  EXPECT_FALSE(buttonModel->Visible.Value()) << "hidden while the popup is open";
  popup->CloseWindow();
  EXPECT_TRUE(buttonModel->Visible.Value());
  interstitial->Closed.Emit();
  EXPECT_FALSE(popup->Visible.Value()) << "never again automatically";
  buttonView->Click();
  EXPECT_TRUE(popup->Visible.Value()) << "the button opens it on demand";
  view->ButtonClicked.Emit();
  EXPECT_TRUE(noAds->Active.Value());
  EXPECT_FALSE(popup->Visible.Value());
  // The canvas depends on this node's level, so the test raises it and then allows two frames.
  noAdsNode->Upgrade();
  Frames(2);
  EXPECT_FALSE(canvas->Owner().ActiveSelf()) << "gone once no ads are owned";
}

TEST_F(NoAdsPopupTest, NeverOffersNoAdsWhileOwned) {
  shop->InitiatePurchase(noAds);
  interstitial->Closed.Emit();
  EXPECT_FALSE(popup->Visible.Value());
  // A refused offer must not be counted, or the counter would claim an automatic offer that was
  // not shown.
  EXPECT_EQ(counter->Progress.Value(), 0);
}

class BoosterPopupTest : public PurchasePopupsTest {
 protected:
  ShowBoosterPopupAfterFirstAppearing* Offer(Modules::Boosters::Core::BoosterDefinition* booster) {
    auto* o = World().CreateObject("BoosterOffer");
    tracker = &o->AddComponent<Modules::Boosters::ServiceBoosterStateTracker>([&](auto& t) { t.booster = booster; });
    return &o->AddComponent<ShowBoosterPopupAfterFirstAppearing>([&](ShowBoosterPopupAfterFirstAppearing& s) {
      s._purchasePopupData = Data(magnet);
      s._boosterStateTracker = tracker;
    });
  }
  Modules::Boosters::Core::BoosterDefinition* Booster(ProgressionNode* launches) {
    return World().CreateAsset<Modules::Boosters::Core::BoosterDefinition>("Magnet", [&](auto& b) {
      b.launchCounter = launches;
    });
  }
  Modules::Boosters::ServiceBoosterStateTracker* tracker = nullptr;
};

TEST_F(BoosterPopupTest, BoosterWithoutLaunchCounterCountsNoLaunches) {
  // With no launch counter to read, the payload's TotalAmount decides: 0 stays shut, 3 opens.
  Offer(Booster(nullptr));
  Frames(2);
  for (const auto& payload : {Modules::Boosters::BoosterStateTrackerPayload{false, 0},
                              Modules::Boosters::BoosterStateTrackerPayload{false, 3}}) {
    popup->CloseWindow();
    tracker->BoosterStatusChanged.Emit(payload);
    EXPECT_EQ(popup->Visible.Value(), payload.TotalAmount >= 1) << payload.TotalAmount;
  }
}

TEST_F(BoosterPopupTest, OffersWhenARunEndsFromTheFirstLaunchOn) {
  popup->_showPopupChanceType = ShowPopupChanceType::EverySecond;
  auto* launches = NodeAt("magnet_launches", 0);
  auto* booster = Booster(launches);
  Offer(booster);
  Frames(2);
  // Starts a one-second run. Two frames later it is still going, and 70 more outlast it; the offer
  // comes when it ends, with one launch counted, which is odd.
  booster->AddSeconds(1.f);
  Frames(2);
  EXPECT_FALSE(popup->Visible.Value()) << "a run just started";
  Frames(70);
  EXPECT_TRUE(popup->Visible.Value()) << "the first run ended";
  popup->CloseWindow();
  // The second run brings the count to 2, which EverySecond refuses.
  booster->AddSeconds(1.f);
  Frames(75);
  EXPECT_FALSE(popup->Visible.Value()) << "two launches: even";
  // The failed set-up keeps the popup shut until the no-ads button forces it.
  popup->OpenWindow();
  EXPECT_FALSE(popup->Visible.Value());
  // ForceSetup() does not ask the chance rule, so the even count no longer matters and
  // OpenWindow() works again.
  popup->ForceSetup(noAdsData->_purchasePopupData);
  popup->OpenWindow();
  EXPECT_TRUE(popup->Visible.Value());
  EXPECT_EQ(popup->CurrentPurchaseData.Value()->Definition(), noAds);
}

}  // namespace
}  // namespace offers_test
