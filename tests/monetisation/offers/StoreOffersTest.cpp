/*
 * Checks how store offers appear, turn into side buttons and disappear once their product is
 * owned. Offers builds popup and button templates, then three offers on the fixture's products, a
 * container listing them and a celebration object. Tests act through StoreOffersUtil, model
 * signals or purchases, and read the outcome from popups, the button model and the stored guid
 * list. Prefs outlast a world restart while the fixture's pointers do not, so a restart is
 * followed by Products, then Offers, and only then by buttons or offer triggers.
 */
#include <nlohmann/json.hpp>

#include "engine/Console.h"
#include "meta/newlevel/UiNewLevelAnimation.h"
#include "monetisation/offers/StoreOfferTriggers.h"
#include "monetisation/offers/StoreOffers.h"
#include "tests/monetisation/offers/ShopFixture.h"

namespace offers_test {
namespace {

using namespace Modules::InAppPurchases;

class StoreOffersTest : public ShopTest {
 protected:
  void SetUp() override {
    ShopTest::SetUp();
    Offers();
  }

  // Needs Products to have run, because the offers take noAds, coinsPack and magnet by pointer.
  // The two templates come before the offers for the same reason: Offer copies popup, and Buttons
  // later copies button.
  void Offers() {
    auto* popupTemplate = World().CreateTemplate("OfferPopup");
    popup = &popupTemplate->AddComponent<UiStoreOffersPopupModel>();
    popupTemplate->AddComponent<UiStoreOffersPopupPresenter>([&](auto& p) { p._model = popup; });
    auto* buttonTemplate = World().CreateTemplate("OfferButton");
    button = &buttonTemplate->AddComponent<StoreOfferButtonModel>();
    buttonTemplate->AddComponent<StoreOfferButtonPresenter>([&](auto& p) { p._model = button; });
    offerA = Offer("A", noAds);
    offerB = Offer("B", coinsPack);
    offerC = Offer("C", magnet);
    container = &World().CreateObject("Offers")->AddComponent<StoreOffersContainer>(
        [&](auto& c) { c._allOffers = {offerA, offerB, offerC}; });
    celebration = &World().CreateObject("Celebration")->AddComponent<Modules::NewLevelUI::UiNewLevelAnimation>();
  }

  StoreOfferDefinition* Offer(const std::string& name, PurchaseDefinition* product, bool enabled = true) {
    return World().CreateAsset<StoreOfferDefinition>(name, [&](StoreOfferDefinition& o) {
      o.guid = "offer_" + name;
      o._popupModel = popup;
      o._purchaseDefinition = product;
      o._offerButtonData._isEnabled = enabled;
      o._offerButtonData._text = name;
    });
  }

  // The stored list has been read by the time this returns, so a test that wants stored buttons
  // must write them first; the result can be checked without running a frame.
  StoreOfferButtonsModel* Buttons(int max = 2) {
    return &World().CreateObject("Buttons")->AddComponent<StoreOfferButtonsModel>([&](StoreOfferButtonsModel& b) {
      b._maxButtonsCount = max;
      b._buttonPrefab = button;
    });
  }

  // Works only after a list has been written: with nothing stored the default is an empty text,
  // which the JSON parser rejects with an exception.
  static std::vector<std::string> Stored() {
    const auto text = engine::Prefs::GetString(StoreOfferButtonsModel::OfferButtonsPath, "");
    return nlohmann::json::parse(text).at("OfferGuids").get<std::vector<std::string>>();
  }
  static void Store(const std::vector<std::string>& guids) {
    engine::Prefs::SetString(StoreOfferButtonsModel::OfferButtonsPath, nlohmann::json{{"OfferGuids", guids}}.dump());
  }
  static std::vector<std::string> Shown(StoreOfferButtonsModel* model) {
    std::vector<std::string> out;
    for (auto* b : model->Buttons()) out.push_back(b->CurrentData.Value()->guid);
    return out;
  }
  static std::vector<UiStoreOffersPopupModel*> Popups() {
    std::vector<UiStoreOffersPopupModel*> out;
    for (auto* p : StoreOffersUtil::PopupModels().Items())
      if (!p->IsPendingDestroy()) out.push_back(p);
    return out;
  }

  UiStoreOffersPopupModel* popup = nullptr;
  StoreOfferButtonModel* button = nullptr;
  StoreOfferDefinition *offerA = nullptr, *offerB = nullptr, *offerC = nullptr;
  StoreOffersContainer* container = nullptr;
  Modules::NewLevelUI::UiNewLevelAnimation* celebration = nullptr;
};

TEST_F(StoreOffersTest, StoredButtonsAreTrimmedAtStart) {
  struct Case {
    std::vector<std::string> stored;
    int max;
    bool ownA;
    std::vector<std::string> shown;
    std::vector<std::string> kept;
  };
  // With a limit of 2, the three stored guids lose the first, A, and keep B and C, in the store
  // too. An owned offer is dropped from both lists, and a limit of 0 trims nothing. An unknown
  // guid gets no button but stays stored.
  const std::vector<Case> cases = {
      {{"offer_A", "offer_B", "offer_C"}, 2, false, {"offer_B", "offer_C"}, {"offer_B", "offer_C"}},
      {{"offer_A", "offer_B"}, 2, true, {"offer_B"}, {"offer_B"}},
      {{"offer_A", "offer_B"}, 0, false, {"offer_A", "offer_B"}, {"offer_A", "offer_B"}},
      {{"gone", "offer_C"}, 3, false, {"offer_C"}, {"gone", "offer_C"}},
  };
  for (const Case& c : cases) {
    // Clears the previous round's stored state before the restart, so that the product bought in
    // one case is not owned in the next.
    engine::Prefs::DeleteAll();
    RestartWorld();
    Products();
    Offers();
    Frames();
    if (c.ownA) shop->InitiatePurchase(noAds);
    Store(c.stored);
    auto* model = Buttons(c.max);
    EXPECT_EQ(Shown(model), c.shown);
    EXPECT_EQ(Stored(), c.kept);
  }
}

TEST_F(StoreOffersTest, DamagedStoredListIsLoggedAndReplaced) {
  // Three kinds of damage: a number where the array belongs, text that is not JSON, and an array
  // of numbers instead of strings.
  for (const std::string text : {"{\"OfferGuids\": 7}", "[[[[", "{\"OfferGuids\": [1, 2]}"}) {
    engine::Console::Clear();
    engine::Prefs::SetString(StoreOfferButtonsModel::OfferButtonsPath, text);
    auto* model = Buttons();
    EXPECT_TRUE(model->Buttons().empty()) << text;
    EXPECT_FALSE(Logged(engine::LogType::Error).empty()) << text;
    EXPECT_TRUE(Stored().empty()) << text;
    engine::DestroyNow(&model->Owner());
  }
}

TEST_F(StoreOffersTest, ClosingAnOfferLeavesAButtonThatReopensTheSamePopup) {
  auto* model = Buttons();
  Frames();
  StoreOffersUtil::ShowOffer(offerC);
  ASSERT_EQ(Popups().size(), 1u);
  auto* shown = Popups()[0];
  Frames();
  shown->ClosePopup.Emit();
  EXPECT_FALSE(shown->Visible.Value());
  EXPECT_EQ(Shown(model), std::vector<std::string>{"offer_C"});
  EXPECT_EQ(Stored(), std::vector<std::string>{"offer_C"});
  Frames();
  model->Buttons()[0]->Clicked.Emit();
  // The same pointer proves that closing hid the popup and the button showed it again, without
  // creating a second one.
  EXPECT_EQ(Popups(), std::vector<UiStoreOffersPopupModel*>{shown});
  EXPECT_TRUE(shown->Visible.Value());
  // A disabled side button never appears.
  auto* quiet = Offer("Q", magnet, false);
  model->Add(quiet);
  EXPECT_EQ(Shown(model), std::vector<std::string>{"offer_C"});
}

TEST_F(StoreOffersTest, TakingTheProductClosesAndDestroysItsPopupAndButtons) {
  auto* model = Buttons();
  Frames();
  StoreOffersUtil::ShowOffer(offerC);
  auto* shown = Popups()[0];
  Frames();
  shown->ClosePopup.Emit();
  // Reopened by hand rather than through the button, so that a visible popup and a side button are
  // both there when the product is taken.
  shown->Visible.SetValue(true);
  // Taken from the popup itself: the command's own emission destroys the popup.
  shown->InitiatePurchase.Emit();
  Frames();
  EXPECT_TRUE(magnet->Active.Value());
  EXPECT_TRUE(Popups().empty());
  EXPECT_TRUE(model->Buttons().empty());
  EXPECT_TRUE(Stored().empty());
}

TEST_F(StoreOffersTest, TakingAnotherProductLeavesAnOfferPopupOpen) {
  Buttons();
  Frames();
  StoreOffersUtil::ShowOffer(offerC);
  auto* shown = Popups()[0];
  Frames();
  shop->InitiatePurchase(noAds);
  Frames();
  EXPECT_EQ(Popups(), std::vector<UiStoreOffersPopupModel*>{shown});
  EXPECT_TRUE(shown->Visible.Value());
}

class StartOfferTest : public StoreOffersTest {
 protected:
  ShowStoreOfferOnStart* Starter(float delay = 0.5f) {
    return &World().CreateObject("Start")->AddComponent<ShowStoreOfferOnStart>([&](ShowStoreOfferOnStart& s) {
      s._node = gate;
      s._showOfferDelay = delay;
      s._loadOffersType = LoadOffersType::Local;
      s._localOffers = {offerC};
    });
  }
  // Unlike the case loops, this keeps Prefs, so the first-launch flag written by the first run is
  // still there.
  void SecondRun() {
    RestartWorld();
    Products();
    Offers();
    Buttons();
  }
};

TEST_F(StartOfferTest, NoOfferOnTheFirstStartThenOneAfterTheDelay) {
  Buttons();
  Starter();
  // One second, twice the 0.5 s delay, so a missing popup is due to the first launch and not to
  // the wait.
  Frames(60);
  EXPECT_TRUE(Popups().empty());
  EXPECT_FALSE(engine::Prefs::GetInt(ShowStoreOfferOnStart::IsFirstLaunchPath, 1) > 0);
  SecondRun();
  Starter();
  Frames(20);
  EXPECT_TRUE(Popups().empty()) << "waits 0.5 s";
  celebration->InProgress.SetValue(true);
  // Brings the total to 60 frames, 1 s, well past the delay; what holds the offer back now is the
  // celebration.
  Frames(40);
  EXPECT_TRUE(Popups().empty()) << "waits for the celebration";
  celebration->InProgress.SetValue(false);
  Frames(2);
  ASSERT_EQ(Popups().size(), 1u);
  EXPECT_EQ(Popups()[0]->Offer(), offerC);
  EXPECT_EQ(ShowStoreOfferOnStart::ShowCount(), 1);
}

TEST_F(StartOfferTest, CapIsCheckedAgainRightBeforeShowing) {
  engine::Prefs::SetInt(ShowStoreOfferOnStart::IsFirstLaunchPath, 0);
  Buttons();
  Starter();
  auto* second = Starter();
  // Both starters are due after the same 0.5 s, and neither has shown anything when they begin. A
  // cap checked only at the start would let both through.
  second->_localOffers = {offerB};
  Frames(60);
  EXPECT_EQ(Popups().size(), 1u);
  EXPECT_EQ(ShowStoreOfferOnStart::ShowCount(), 1);
}

TEST_F(StartOfferTest, AttemptEndsWithItsOwner) {
  engine::Prefs::SetInt(ShowStoreOfferOnStart::IsFirstLaunchPath, 0);
  Buttons();
  auto* starter = Starter();
  Frames(5);
  engine::Destroy(&starter->Owner());
  Frames(60);
  EXPECT_TRUE(Popups().empty());
  EXPECT_EQ(ShowStoreOfferOnStart::ShowCount(), 0);
}

TEST_F(StoreOffersTest, NodeLevelOfferFiresOnceAtItsLevel) {
  struct Case {
    int targetLevel;
    std::vector<int> steps;  // levels the gate moves to after creation
    bool ownFirst;
    bool shown;
  };
  const std::vector<Case> cases = {
      {0, {}, false, true},     // at the target when created
      {2, {1, 2}, false, true}, // reaches it
      {2, {3}, false, false},   // jumps past it
      {0, {}, true, false},     // owned: cannot show, still marked
  };
  for (const Case& c : cases) {
    engine::Prefs::DeleteAll();
    RestartWorld();
    Products();
    Offers();
    Buttons();
    Frames();
    if (c.ownFirst) shop->InitiatePurchase(magnet);
    World().CreateObject("NodeOffer")->AddComponent<ShowStoreOfferOnNodeLevel>([&](ShowStoreOfferOnNodeLevel& s) {
      s._offerDefinition = offerC;
      s._targetLevel = c.targetLevel;
    });
    // Case {3} goes from 0 to 3 in one call and never equals the target 2, so nothing is shown and
    // nothing is marked.
    for (int level : c.steps) gate->SetProgress(level);
    EXPECT_EQ(Popups().size(), c.shown ? 1u : 0u) << c.targetLevel;
    // No steps means the gate was already at the target on creation. The mark follows reaching the
    // level, not showing: the owned case has no popup yet is marked.
    const bool reached = c.steps.empty() || std::find(c.steps.begin(), c.steps.end(), c.targetLevel) != c.steps.end();
    EXPECT_EQ(engine::Prefs::GetInt("OfferPerformed_p_magnet", 0) > 0, reached) << c.targetLevel;
  }
}

}  // namespace
}  // namespace offers_test
