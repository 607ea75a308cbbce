/*
 * Runs the real shop window in a simulated world and checks which tab is current, which cards
 * exist and which helper objects react. Most tests lay out content with the fixture's Build or
 * Window, run a frame so that the components start, then drive the window through SetTab, Visible,
 * a tab button or a card click. They read the results back through Shown, TabButtons and Count.
 * The card objects held by the fixture are templates: changing one changes what the window judges
 * usable, while the clickable cards are separate objects found with ShownCard. Checks that follow
 * an action with no frame between them require the effect to be immediate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mvvm/Listener.h"
#include "meta/rechargeable/RechargeableActions.h"
#include "meta/upgrades/IClosableShopWindow.h"
#include "tests/monetisation/shop/window/WindowFixture.h"

namespace shop_window_test {
namespace {

using Modules::RechargeableActions::RechargeableActionDefinition;
using Modules::RechargeableActions::RechargeableActionModel;
using Strings = std::vector<std::string>;

// A bare card whose answers the test sets.
class FixedCard : public ShopCardModel {
  BRIO_COMPONENT(FixedCard, ShopCardModel)

 public:
  bool unlocked = false;
  bool performed = false;
  BRIO_FIELDS(unlocked, performed)
  bool IsUnlocked() const override { return unlocked; }
  bool IsPerformed() const override { return performed; }
};

// Adds helpers for cards with fixed answers and for counting the live children of a content
// parent.
class ShopWindowTest : public WindowFixture {
 protected:
  // Puts the card on a template, so that groups and separators are asked about cards that were
  // never placed in the scene.
  FixedCard* Fixed(const std::string& name, bool unlocked, bool performed) {
    return &World().CreateTemplate(name)->AddComponent<FixedCard>([&](FixedCard& c) {
      c.unlocked = unlocked;
      c.performed = performed;
    });
  }
  // Children already marked for destruction can still be listed by their parent, so they are
  // skipped. Without that, cards just replaced would be counted along with the new ones.
  int Count(engine::Object* parent) const {
    int n = 0;
    for (auto* c : parent->Children())
      if (!c->IsPendingDestroy()) ++n;
    return n;
  }
};

// The rule under test: unlocked means at least one card is unlocked, performed means every card is
// performed. An empty list therefore gives false and true. In "all performed" one unlocked card
// out of two is enough for unlocked, while in "locked and open" a single unperformed card makes
// performed false.
TEST_F(ShopWindowTest, GroupsAndSeparatorsAnswerFromTheirCardsOnTemplates) {
  struct Case {
    const char* name;
    std::vector<std::pair<bool, bool>> cards;  // unlocked, performed
    bool unlocked, performed;
  };
  const std::vector<Case> cases{
      {"empty", {}, false, true},
      {"one usable", {{true, false}}, true, false},
      {"all performed", {{true, true}, {false, true}}, true, true},
      {"locked and open", {{false, false}, {false, true}}, false, false},
  };
  for (const auto& c : cases) {
    std::vector<engine::Ref<ShopCardModel>> cards;
    // The index keeps the template names of one case apart, as in "empty" with no card and "all
    // performed0", "all performed1".
    for (std::size_t i = 0; i < c.cards.size(); ++i)
      cards.emplace_back(Fixed(std::string(c.name) + std::to_string(i), c.cards[i].first, c.cards[i].second));
    auto* group = &World().CreateTemplate("Group")->AddComponent<ShopCardGroup>([&](ShopCardGroup& g) { g._cards = cards; });
    EXPECT_EQ(group->IsUnlocked(), c.unlocked) << c.name;
    EXPECT_EQ(group->IsPerformed(), c.performed) << c.name;
    // A separator in the tab answers for the tab's other cards; other separators do not count.
    auto* tab = MakeTab(std::string("Tab ") + c.name, ShopTabGrid::Vertical, {});
    auto* separator = &World().CreateTemplate("Sep")->AddComponent<ShopCardsSeparator>(
        [&](ShopCardsSeparator& s) { s._connectedTab = tab; });
    auto* other = &World().CreateTemplate("Sep2")->AddComponent<ShopCardsSeparator>(
        [&](ShopCardsSeparator& s) { s._connectedTab = tab; });
    // The tab gets the same cards as the group, so both must give the same answers.
    tab->_cardModels = cards;
    // One separator goes before the cards and one after, so position cannot matter. If separators
    // counted one another, these two would ask each other without end. In the "empty" case the tab
    // holds nothing but separators and must still answer false and true.
    tab->_cardModels.insert(tab->_cardModels.begin(), engine::Ref<ShopCardModel>(separator));
    tab->_cardModels.emplace_back(other);
    EXPECT_EQ(separator->IsUnlocked(), c.unlocked) << c.name;
    EXPECT_EQ(separator->IsPerformed(), c.performed) << c.name;
  }
}

// Covers the first tab choice, a switch through a tab button and a second press on the current
// tab.
TEST_F(ShopWindowTest, StartsOnTheDefaultTabWithButtonsForUsableTabs) {
  Build();
  // Build only creates the window. This frame starts it, which picks the tab and makes the cards
  // and buttons.
  World().Frames(1);
  EXPECT_EQ(shopWindow->CurrentTab(), goods);
  EXPECT_TRUE(goods->IsFocused.Value());
  EXPECT_EQ(Shown(), (Strings{"coins_pack", "no_ads", "endless_speed"}));
  EXPECT_EQ(Count(listObject), 3) << "a list tab's cards go under the list parent";
  EXPECT_EQ(TabButtons(), (Strings{"Goods", "Offers"}));
  EXPECT_EQ(IShopWindow::Container().Resolve(), shopWindow);
  // The same window must also be found through the narrower interface, which other code uses to
  // close it.
  EXPECT_EQ(Modules::Progression::UIProgressionList::IClosableShopWindow::Container().Resolve(), shopWindow);

  // The second tab's button: its cards, under the grid parent.
  int initiated = 0;
  // Added after the first frame, so the choice of the starting tab is not counted.
  shopWindow->TabSetInitiated.AddListener(Core::MVVM::Listener<>([&] { ++initiated; }));
  // Buttons follow the order of the tabs given to the window, so index 1 is Offers.
  auto* offersButton = view->InstantiatedTabButtons()[1].TryGet();
  offersButton->Owner().GetComponent<engine::Button>()->OnClick.Invoke();
  EXPECT_EQ(shopWindow->CurrentTab(), offers);
  EXPECT_FALSE(goods->IsFocused.Value());
  EXPECT_EQ(Shown(), (Strings{"starter_bundle"}));
  EXPECT_EQ(Count(gridObject), 1);
  EXPECT_EQ(Count(listObject), 0) << "the previous cards are gone at once";

  // The current tab again: the indicators hear of it, the cards stay.
  engine::Object* before = ShownCard(bundle);
  offersButton->Owner().GetComponent<engine::Button>()->OnClick.Invoke();
  // One from the switch to Offers and one from pressing Offers again.
  EXPECT_EQ(initiated, 2);
  // The same object address shows that the card was kept and not made anew.
  EXPECT_EQ(ShownCard(bundle), before);
}

// With one combined layout there is no other tab to switch to, so even setting the current tab
// makes new cards, unlike in the layout with separate tabs.
TEST_F(ShopWindowTest, OneTabLayoutShowsEveryCardAndRebuildsOnEverySetTab) {
  Build(/*oneTab=*/true);
  World().Frames(1);
  EXPECT_EQ(Shown(), (Strings{"coins_pack", "no_ads", "endless_speed", "starter_bundle"}));
  // All four go under the list parent, including the bundle, whose own tab asks for a grid.
  EXPECT_EQ(Count(listObject), 4);
  engine::Object* before = ShownCard(coinsPack);
  shopWindow->SetTab(shopWindow->CurrentTab());
  EXPECT_NE(ShownCard(coinsPack), before);
  EXPECT_EQ(Shown().size(), 4u);

  // Taking a product from an open window rebuilds every card, the clicked one
  // included, from inside its own click.
  shopWindow->Visible.SetValue(true);
  // The card is looked up again, since the one held in before has been replaced by SetTab.
  Click(ShownCard(coinsPack));
  EXPECT_EQ(inventory->GetAmount(coins), 250);
  EXPECT_EQ(Shown().size(), 4u);
  // Lets work left over from the replaced cards run, so that an error caused by it is seen by the
  // check below.
  World().Frames(2);
  ExpectNoErrors();
}

// Sets up its own tabs instead of calling Build, because the default tab must run out of usable
// cards through a single purchase.
TEST_F(ShopWindowTest, TakingTheLastUsableCardOfTheTabMovesToAnotherFromInsideTheCardsClick) {
  // Offers first: its only card (the bundle) goes once the no-ads product is owned.
  Content();
  Services(1, false);
  StandardGrants();
  SceneManagerSlot(0);
  auto* bundleOnly = MakeCard(bundle);
  auto* noAdsOnly = MakeCard(noAds);
  auto* coinsOnly = MakeCard(coinsPack);
  // The bundle also grants the no-ads product, so one click makes both cards of this tab unusable.
  offers = MakeTab("Offers", ShopTabGrid::Cell, {bundleOnly, noAdsOnly});
  goods = MakeTab("Goods", ShopTabGrid::Vertical, {coinsOnly});
  Window({offers, goods}, offers, false);
  World().Frames(1);
  // The window has to be open for the purchase to refresh it.
  shopWindow->Visible.SetValue(true);
  int initiated = 0;
  shopWindow->TabSetInitiated.AddListener(Core::MVVM::Listener<>([&] { ++initiated; }));

  // The bundle: the card destroys itself through the refresh its click starts.
  Click(ShownCard(bundle));
  EXPECT_TRUE(bundle->Active.Value());
  EXPECT_TRUE(noAds->Active.Value());
  EXPECT_EQ(shopWindow->CurrentTab(), goods) << "no usable card left on Offers: the first usable tab";
  EXPECT_EQ(Shown(), (Strings{"coins_pack"}));
  EXPECT_EQ(TabButtons(), (Strings{"Goods"}));
  // Only a lower bound, as the number of refreshes during this purchase is not what is tested
  // here.
  EXPECT_GE(initiated, 1);
  World().Frames(2);
  ExpectNoErrors();

  // A consumable keeps its tab: refreshed twice (re-notified Visible, then
  // PurchaseCompleted), the cards kept.
  initiated = 0;
  // Kept to show below that neither refresh replaces the card.
  engine::Object* coinsShown = ShownCard(coinsPack);
  Click(coinsShown);
  EXPECT_EQ(initiated, 2);
  EXPECT_EQ(ShownCard(coinsPack), coinsShown);
  EXPECT_EQ(inventory->GetAmount(coins), 500) << "250 with the bundle, 250 now";
}

// Makes every card unusable by two different means, then checks that the window holds no tab, no
// cards and no buttons, and that it recovers.
TEST_F(ShopWindowTest, WithNoUsableTabNoTabIsChosen) {
  Build();
  World().Frames(1);
  // Owning these products takes their cards out of use, which leaves the coins pack as the last
  // usable card.
  for (auto* p : {noAds, endless, bundle}) p->Active.SetValue(true);
  // The coins pack is consumable: lock it behind a minimum level out of reach.
  coinsCard->_minNodeLevel = 99;
  // Raising the level field notifies nobody, so it is the opening that makes the window judge its
  // tabs again.
  shopWindow->Visible.SetValue(true);
  EXPECT_EQ(shopWindow->CurrentTab(), nullptr);
  EXPECT_FALSE(goods->IsFocused.Value());
  EXPECT_FALSE(offers->IsFocused.Value());
  EXPECT_TRUE(shopWindow->InstantiatedContent().empty());
  EXPECT_TRUE(TabButtons().empty());
  // Once a card is usable again the next opening picks the default tab.
  coinsCard->_minNodeLevel = 0;
  // Visible is still true from the first opening, so the window is closed first to make the next
  // SetValue a real opening.
  shopWindow->CloseWindow();
  shopWindow->Visible.SetValue(true);
  EXPECT_EQ(shopWindow->CurrentTab(), goods);
  // Passing true leaves out cards whose object is inactive. The cards of the owned products are
  // hidden that way.
  EXPECT_EQ(Shown(true), (Strings{"coins_pack"})) << "the owned products' cards hide themselves";
}

// Covers content that a scene object adds to the window, both to an existing tab and to a tab the
// window was not given.
TEST_F(ShopWindowTest, LocalContentJoinsAfterTheCommonAndLeavesWithItsScene) {
  Build();
  World().Frames(1);
  auto* local = MakeCard(gemsPack);
  auto* level = World().CreateObject("Level");
  level->AddComponent<UiShopWindowLocalContent>([&](UiShopWindowLocalContent& c) {
    c._localShopContent = {std::make_shared<ShopContentData>(goods, std::vector<engine::Ref<ShopCardModel>>{local})};
  });
  // The added component takes effect when this frame runs.
  World().Frames(1);
  EXPECT_EQ(Shown(), (Strings{"coins_pack", "no_ads", "endless_speed", "gems_pack"}))
      << "content added rebuilds the cards, common first";

  // The level goes: its cards go, and it no longer keeps a tab usable.
  auto* only = MakeTab("LevelOnly", ShopTabGrid::Vertical, {});
  // This tab has no cards of its own and is not among the window's tabs, so the local content
  // alone makes it usable and gives it a button.
  auto* level2 = World().CreateObject("Level2");
  level2->AddComponent<UiShopWindowLocalContent>([&](UiShopWindowLocalContent& c) {
    c._localShopContent = {std::make_shared<ShopContentData>(only, std::vector<engine::Ref<ShopCardModel>>{local})};
  });
  World().Frames(1);
  EXPECT_TRUE(shopWindow->IsTabUnlocked(only));
  EXPECT_EQ(TabButtons(), (Strings{"Goods", "Offers", "LevelOnly"})) << "content added redraws the tab buttons";
  // Destroys at once, with no frame in between, so the checks below show that the content is
  // withdrawn during destruction itself.
  engine::DestroyNow(level);
  engine::DestroyNow(level2);
  EXPECT_EQ(Shown(), (Strings{"coins_pack", "no_ads", "endless_speed"}));
  EXPECT_FALSE(shopWindow->IsTabUnlocked(only));
  EXPECT_TRUE(shopWindow->LocalContentData().empty());
  // Removal announces nothing: the buttons are redrawn at the next opening.
  EXPECT_EQ(TabButtons(), (Strings{"Goods", "Offers", "LevelOnly"}));
  shopWindow->Visible.SetValue(true);
  EXPECT_EQ(TabButtons(), (Strings{"Goods", "Offers"}));
}

// The window must find an action on a card nested in a group, and the indicator must follow that
// action's cooldown.
TEST_F(ShopWindowTest, DailyActionsOnCardsAndInGroupsLightTheIndicator) {
  Content();
  Services(1, false);
  SceneManagerSlot(0);
  auto* inner = World().CreateAsset<RechargeableActionDefinition>("Inner", [](auto&) {});
  auto* onGroup = World().CreateAsset<RechargeableActionDefinition>("OnGroup", [](auto&) {});
  auto* dailyCard = World().CreateTemplate("Daily");
  dailyCard->AddComponent<RechargeableActionModel>([&](RechargeableActionModel& m) { m._definition = inner; });
  auto* daily = &dailyCard->AddComponent<FixedCard>([](FixedCard& c) { c.unlocked = true; });
  auto* groupObject = World().CreateTemplate("Group");
  // A second action sits on the group's object to show that only the objects of the cards inside
  // are searched.
  groupObject->AddComponent<RechargeableActionModel>([&](RechargeableActionModel& m) { m._definition = onGroup; });
  auto* group = &groupObject->AddComponent<ShopCardGroup>([&](ShopCardGroup& g) { g._cards = {daily}; });
  goods = MakeTab("Goods", ShopTabGrid::Vertical, {group});
  Window({goods}, goods, false);
  EXPECT_EQ(shopWindow->DailyRewardDefinitions().size(), 1u);
  EXPECT_EQ(shopWindow->DailyRewardDefinitions()[0].TryGet(), inner) << "the group's own object does not count";

  auto* indicator = World().CreateObject("Indicator");
  indicator->AddComponent<SetActiveByDailyRewardAvailability>();
  World().Frames(1);
  EXPECT_TRUE(indicator->ActiveSelf());
  // The state changes before the event is sent, so a listener that reads InCooldown on hearing
  // Performed finds the new value. The recharge below keeps the same order.
  inner->InCooldown.SetValue(true);
  inner->Performed.Emit();
  EXPECT_FALSE(indicator->ActiveSelf());
  inner->InCooldown.SetValue(false);
  inner->Recharged.Emit();
  EXPECT_TRUE(indicator->ActiveSelf()) << "it listens while switched off";
}

// The indicator judges its tab when the window sets a tab, and switching off is final even if the
// tab gets a usable card again.
TEST_F(ShopWindowTest, CompletedTabIndicatorSwitchesItselfOffForGood) {
  Build();
  World().Frames(1);
  auto* indicator = World().CreateObject("OffersIndicator");
  indicator->AddComponent<SetActiveByShopTabCompletedStatus>([&](auto& s) { s._connectedTab = offers; });
  EXPECT_TRUE(indicator->ActiveSelf());
  bundle->Active.SetValue(true);
  // Owning the bundle completes Offers, and setting any tab, here Goods, is what makes the
  // indicator look.
  shopWindow->SetTab(goods);
  EXPECT_FALSE(indicator->ActiveSelf());
  bundle->Active.SetValue(false);
  shopWindow->SetTab(offers);
  EXPECT_FALSE(indicator->ActiveSelf()) << "once off it no longer listens";
  indicator->SetActive(true);
  EXPECT_TRUE(indicator->ActiveSelf());
}

// Covers opening by the shop button and both ways of closing: the window's own close event and the
// interface call.
TEST_F(ShopWindowTest, ShopButtonOpensTheWindowAndComesBackWhenItCloses) {
  Build();
  auto* buttonObject = World().CreateObject("ShopButton");
  auto& button = buttonObject->AddComponent<engine::Button>();
  auto& shopButton = buttonObject->AddComponent<UiShopButton>([&](UiShopButton& b) {
    b._button = &button;
    b._node = gate;
  });
  // The presenter sits on its own object, which stays active while the button's object is switched
  // off, so it can bring the button back.
  World().CreateObject("ShopButtonPresenter")->AddComponent<UiShopButtonPresenter>([&](auto& p) {
    p._uiShopButton = &shopButton;
  });
  World().Frames(1);
  EXPECT_EQ(UiShopButton::Container().Resolve(), &shopButton);
  // The button publishes the gate's progress under this key.
  EXPECT_EQ(shopButton.GetData<int>("NodeLevel")->Value(), gate->Progress.Value());
  button.OnClick.Invoke();
  EXPECT_TRUE(shopWindow->Visible.Value());
  EXPECT_FALSE(buttonObject->ActiveSelf());
  shopWindow->CloseButton.Emit();
  EXPECT_FALSE(shopWindow->Visible.Value());
  EXPECT_TRUE(buttonObject->ActiveSelf());
  shopWindow->Visible.SetValue(true);
  Modules::Progression::UIProgressionList::IClosableShopWindow::Container().Resolve()->CloseWindow();
  EXPECT_FALSE(shopWindow->Visible.Value());
}

// Checks both ways of moving a tab's image: a jump that needs no frame and a slide spread over
// frames.
TEST_F(ShopWindowTest, TabImageMovesAtOnceOrSlidesFromTheOrigin) {
  Build();
  World().Frames(1);
  auto* goodsButton = view->InstantiatedTabButtons()[0].TryGet();
  auto* tabView = goodsButton->Owner().GetComponent<UiShopTabView>();
  auto* image = tabView->_transformToAnimate.TryGet();
  // The rest position comes from where the image stands in the tab template, y = -5.
  EXPECT_EQ(tabView->DefaultPosition(), engine::Vector3(0.f, -5.f, 0.f));
  // 40 frames of 0.05 s give the slide 2 s to finish.
  World().Frames(40, 0.05);
  EXPECT_EQ(image->LocalPosition(), engine::Vector3(0.f, 10.f, 0.f)) << "the focused tab's image ends selected";
  // True means at once, so the position is checked without running a frame.
  tabView->Unselect(true);
  EXPECT_EQ(image->LocalPosition(), engine::Vector3(0.f, -5.f, 0.f));
  tabView->Select(false);
  World().Frames(1, 0.1);
  World().Frames(1, 0.1);
  const float y = image->LocalPosition().y;
  // The image stood at y = -5 before the slide. After 0.2 s it must be above 0 and still short of
  // 10, which fits a slide that starts at 0.
  EXPECT_GT(y, 0.f) << "from the origin, not from where it was";
  EXPECT_LT(y, 10.f);
}

// An unknown grid value must raise an error and not fall back to one of the parents.
TEST_F(ShopWindowTest, AGridOutsideItsValuesFailsTheRebuild) {
  Build();
  World().Frames(1);
  // The cast makes a value that matches no named grid. Offers is used because it is not the
  // current tab: setting the current one again would keep the cards and never read the grid.
  offers->_grid = static_cast<ShopTabGrid>(7);
  EXPECT_THROW(shopWindow->SetTab(offers), std::out_of_range);
}

}  // namespace
}  // namespace shop_window_test
