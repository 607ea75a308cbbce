// The upgrades window: tabs, groups, cards, AnyReady, purchases, rewards and
// the feedback binding.

#include <gtest/gtest.h>

#include "core/mvvm/AViewModel.h"
#include "engine/Time.h"
#include "meta/upgrades/BindProgressionWindowFeedback.h"
#include "meta/upgrades/IClosableShopWindow.h"
#include "meta/upgrades/ProgressionWindow.h"
#include "tests/meta/upgrades/UpgradesFixture.h"
#include "world/camera/CameraState.h"
#include "world/player/ServiceJoystick.h"

namespace upgrades_test {
namespace {

using Modules::Progression::UIProgressionList::DataProgressionCard;
using Modules::Progression::UIProgressionList::DataProgressionCardGroup;
using Modules::Progression::UIProgressionList::DataProgressionCardList;
using Modules::Progression::UIProgressionList::IClosableShopWindow;
using Modules::Progression::UIProgressionList::ModelLevelProgressionTab;
using Modules::Progression::UIProgressionList::ModelUILevelProgression;
using Modules::Progression::UIProgressionList::ProgressionCard;
using Modules::Progression::UIProgressionList::ProgressionGroup;
using ::World::Looting::LootTransactionReason;

// Builds an upgrades window from card, group and tab templates, then drives it through emitted
// commands and counted frames. Card, Locked and Tab make the data; Window turns it into components
// and must run before Cards, which walks the list that Window stored. A rebuild replaces the card
// objects, so a pointer taken from Cards is good only until the next Show, tab click or delayed
// rebuild, and the tests fetch cards again after each. Results are read from labels, node levels,
// the inventory and the fixture's recorder.
class ProgressionWindowTest : public UpgradesTest {
 protected:
  // A window over a list with the given tabs, made from card, group and tab templates.
  ModelProgressionWindow* Window(std::vector<DataProgressionCardList*> tabs) {
    // The templates are made from the inside out: the group's setup captures the card and the
    // list's setup captures the group and the tab, so each must exist before the next is
    // configured.
    auto* card = &World().CreateTemplate("Card")->AddComponent<ProgressionCard>();
    auto* group = &World().CreateTemplate("Group")->AddComponent<ProgressionGroup>([&](ProgressionGroup& g) {
      g.cardPrefab = card;
    });
    auto* tab = &World().CreateTemplate("Tab")->AddComponent<ModelLevelProgressionTab>();
    auto* o = World().CreateObject("Window");
    list = &World().CreateObject("List", o)->AddComponent<ModelUILevelProgression>([&](ModelUILevelProgression& l) {
      l.groupPrefab = group;
      l.tabPrefab = tab;
      for (auto* t : tabs) l.tabs.emplace_back(t);
    });
    // The list pointer is read inside this setup, so the list has to be assigned before the window
    // component is added.
    auto* w = &o->AddComponent<ModelProgressionWindow>([&](ModelProgressionWindow& m) { m.uiLevelProgression = list; });
    Frames(1);
    return w;
  }
  // Each level costs the same number of coins, and the count of prices is the node's end level:
  // Card(node, 3, 10) gives three prices of 10 and "MAX" at level 3. The title is the node's guid,
  // which lets a test tell which card it found.
  DataProgressionCard Card(ProgressionNode* node, int levels, int price, std::vector<bool> rewarded = {}) {
    DataProgressionCard c;
    c.title = node->guid;
    c.node = node;
    c.allowRewarded = std::move(rewarded);
    for (int i = 0; i < levels; ++i) c.upgrades.push_back(Price({{coins, price}}));
    return c;
  }
  DataProgressionCardList* Tab(const std::string& title, std::vector<DataProgressionCardGroup> groups) {
    return World().CreateAsset<DataProgressionCardList>(title, [&](DataProgressionCardList& l) {
      l.titleLabel = title;
      l.groups = std::move(groups);
    });
  }
  // The cards the last rebuild made, in order.
  std::vector<ProgressionCard*> Cards() {
    std::vector<ProgressionCard*> out;
    // Groups whose object is gone are skipped, and children without a card component are passed
    // over. The result is empty when every group was left out.
    for (auto& g : list->Cards)
      if (auto* o = g.TryGet())
        for (auto* c : o->Children())
          if (auto* card = c->GetComponent<ProgressionCard>()) out.push_back(card);
    return out;
  }
  // Sets a parent and, unlike Node, gives no starting level, so the node stays locked while its
  // parent sits at level 0.
  ProgressionNode* Locked(const std::string& guid) {
    auto* parent = Node(guid + "_parent");
    return World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& p) {
      p.guid = guid;
      p.parent = parent;
    });
  }
  // Null until Window runs, and belongs to the world.
  ModelUILevelProgression* list = nullptr;
};

TEST_F(ProgressionWindowTest, CardsShowTheirLevelPriceAndButtons) {
  struct Case {
    int level, levels, price;
    std::vector<bool> rewarded;
    const char* levelLabel;
    float bar;
    const char* cost;
    bool buy, rw;
  };
  // With 100 coins, the first row can pay 50 and its bar is 2 / 5 = 0.4; the second cannot pay
  // 500, and its reward entry for level 0 is false. The third is at level 2, past its two reward
  // entries, so the last one, true, applies. The fourth is at its end, which hides both buttons
  // although money and a reward entry are there.
  const Case cases[] = {
      {2, 5, 50, {false}, "2 / 5", 0.4f, "50<sprite name=coin>", true, false},
      {0, 3, 500, {false, true}, "0 / 3", 0.f, "500<sprite name=coin>", false, false},
      {2, 3, 10, {false, true}, "2 / 3", 2.f / 3.f, "10<sprite name=coin>", true, true},  // the last entry holds on
      {3, 3, 10, {true}, "3 / 3", 1.f, "MAX", false, false},
  };
  inventory->Receive(coins, 100, LootTransactionReason::Other);
  std::vector<DataProgressionCard> cards;
  // The nodes become n0 to n3, and Node copies the guid into the analytics name, which is where
  // the placement "Upgrade_n2_2" gets its middle part.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    cards.push_back(Card(Node("n" + std::to_string(i), cases[i].level), cases[i].levels, cases[i].price, cases[i].rewarded));
  auto* window = Window({Tab("Kitchen", {{true, "Ovens", engine::Color::White(), {}, cards}})});
  window->BtnShow.Emit();
  ASSERT_TRUE(window->Visible.Value());
  const auto shown = Cards();
  // Must stop the test on a mismatch, because the loop below uses one index for both the shown
  // cards and the cases.
  ASSERT_EQ(shown.size(), std::size(cases));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i]->LevelLabel.Value(), cases[i].levelLabel);
    EXPECT_FLOAT_EQ(shown[i]->LevelBar.Value(), cases[i].bar);
    EXPECT_EQ(shown[i]->CostLabel.Value(), cases[i].cost);
    EXPECT_EQ(shown[i]->BuyVisible.Value(), cases[i].buy);
    EXPECT_EQ(shown[i]->RwVisible.Value(), cases[i].rw);
  }
  // Only the third card shows a reward button, so one rebuild makes one suggestion.
  ASSERT_EQ(recorder->suggested.size(), 1u);
  EXPECT_EQ(recorder->suggested[0], "Upgrade_n2_2");  // the node's analytics name and level
  // Showing the same tab again rebuilds it and suggests again.
  window->BtnShow.Emit();
  EXPECT_EQ(recorder->suggested.size(), 2u);
  EXPECT_EQ(list->TitleLabel.Value(), "Kitchen");
  // The list has a single tab, so index 1 is the first one out of range.
  EXPECT_THROW(list->GetTabInfo(1), std::out_of_range);
}

TEST_F(ProgressionWindowTest, LockedCardsAndAllLockedGroupsAreLeftOutAndAnyReadyCoversEveryTab) {
  auto* open = Node("open");
  DataProgressionCardGroup locked{true, "Later", engine::Color::White(), {}, {Card(Locked("l1"), 2, 10), Card(Locked("l2"), 2, 10)}};
  // One locked card beside an open one: the group stays, and only the locked card is dropped from
  // it.
  DataProgressionCardGroup mixed{true, "Now", engine::Color::White(), {}, {Card(Locked("l3"), 2, 10), Card(open, 2, 10)}};
  auto* first = Tab("First", {locked});
  auto* second = Tab("Second", {mixed});
  auto* window = Window({first, second});
  window->Show();
  EXPECT_TRUE(list->Cards.empty());  // the first tab's only group has no unlocked card
  EXPECT_EQ(list->TitleLabel.Value(), "First");
  // Readiness is read after a frame here and again after the coins arrive. At this point the open
  // node is unlocked but there is no money for it.
  Frames(1);
  EXPECT_FALSE(window->AnyReady.Value());
  // Exactly the price of the open card: an equal balance is enough.
  inventory->Receive(coins, 10, LootTransactionReason::Other);
  Frames(1);
  EXPECT_TRUE(window->AnyReady.Value());  // affordable in a tab that is not shown
  std::vector<ModelLevelProgressionTab*> tabs;
  for (auto* t : engine::FindObjectsOfType<ModelLevelProgressionTab>(false)) tabs.push_back(t);
  // One tab component for each data tab; the template made in Window is not among those found.
  ASSERT_EQ(tabs.size(), 2u);
  for (auto* t : tabs) {
    // Readiness and focus are independent: the second tab is ready without being shown, and the
    // first is shown without being ready.
    EXPECT_EQ(t->AnyReady.Value(), t->TabInfo.TryGet() == second) << t->Title.Value();
    EXPECT_EQ(t->IsFocused.Value(), t->TabInfo.TryGet() == first) << t->Title.Value();
  }
  for (auto* t : tabs)
    if (t->TabInfo.TryGet() == second) t->BtnClick.Emit();
  ASSERT_EQ(Cards().size(), 1u);
  EXPECT_EQ(Cards()[0]->Title.Value(), "open");
}

TEST_F(ProgressionWindowTest, ABuyPaysRaisesAndRebuildsAfterATenthOfASecondEvenWithoutItsCard) {
  auto* node = Node("mixer");
  // 25 coins at 10 a level pay for two purchases, going 25, 15, 5, and leave too little for the
  // third.
  inventory->Receive(coins, 25, LootTransactionReason::Other);
  auto* window = Window({Tab("Kitchen", {{false, "", engine::Color::White(), {}, {Card(node, 3, 10)}}})});
  window->Show();
  auto* card = Cards().at(0);
  int bought = 0;
  // The level and the balance change during the click itself, while this command is heard only
  // after the wait, so the two are checked apart.
  card->CommandBuy.AddListener(Core::MVVM::Listener<>(card, [&] { ++bought; }));
  card->BtnBuy.Emit();
  EXPECT_EQ(node->Progress.Value(), 1);
  EXPECT_EQ(inventory->GetAmount(coins), 15);
  EXPECT_EQ(recorder->spends, 1);
  Frames(5, 0.01);  // 50 ms of real time
  EXPECT_EQ(bought, 0);
  // Brings the total to 0.11 s, just over the tenth of a second, so rounding in the frame sums
  // cannot decide the result.
  Frames(6, 0.01);
  EXPECT_EQ(bought, 1);
  ASSERT_EQ(Cards().size(), 1u);
  // The old pointer is only compared, not followed, since the rebuild has replaced that card.
  EXPECT_NE(Cards()[0], card);
  EXPECT_EQ(Cards()[0]->LevelLabel.Value(), "1 / 3");

  // The second purchase's card is replaced before its wait ends: the list is rebuilt all the same.
  Cards()[0]->BtnBuy.Emit();
  window->Show();
  Frames(1);
  // This card comes from the explicit Show. If the pending rebuild ended with the card that was
  // clicked, this one would still be there after the 15 frames.
  auto* interim = Cards().at(0);
  Frames(15, 0.01);
  EXPECT_EQ(node->Progress.Value(), 2);
  EXPECT_NE(Cards().at(0), interim);
  EXPECT_EQ(Cards()[0]->LevelLabel.Value(), "2 / 3");
  Cards()[0]->BtnBuy.Emit();  // 5 coins left: refused
  EXPECT_EQ(node->Progress.Value(), 2);
}

TEST_F(ProgressionWindowTest, ARewardRaisesOnceAndNeverPastTheEnd) {
  auto& videos = World().CreateObject("Videos")->AddComponent<ScriptedVideos>();
  auto* node = Node("grill");
  node->analyticsName = "Grill";
  auto* window = Window({Tab("Kitchen", {{false, "", engine::Color::White(), {}, {Card(node, 1, 10, {true})}}})});
  window->Show();
  // No coins are given in this test, so the level can rise only through a reward.
  Cards().at(0)->BtnRewarded.Emit();
  Cards().at(0)->BtnRewarded.Emit();  // two shows before any reward
  ASSERT_EQ(videos.placements, (std::vector<std::string>{"Upgrade_Grill_0", "Upgrade_Grill_0"}));
  // The first call raises the node from 0 to 1 and the second is a repeat of a used reward. The
  // third belongs to another show and is still unused, but the node has reached its only level, so
  // it adds nothing either.
  videos.callbacks[0]("a");
  videos.callbacks[0]("a");
  videos.callbacks[1]("b");
  EXPECT_EQ(node->Progress.Value(), 1);  // one level: the end of upgrades
  ASSERT_EQ(recorder->upgrades.size(), 1u);
  EXPECT_TRUE(recorder->upgrades[0].Rewarded());
  // 0.12 s, enough for the delayed rebuild to replace the card's label.
  Frames(12, 0.01);
  EXPECT_EQ(Cards().at(0)->CostLabel.Value(), "MAX");
}

// The shop window's close, as the shop implements it.
class StandInShop : public engine::Component, public IClosableShopWindow {
  BRIO_COMPONENT(StandInShop, engine::Component)

 public:
  int closed = 0;
  void CloseWindow() override { ++closed; }

 protected:
  // The shop enters the container on creation and leaves it on destruction. The feedback binding
  // gets no pointer to it from the test.
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override { Container().Detach(this); }
};

// Offers two commands under their own names. The binding is given the strings "Upgraded" and
// "Celebrate", so renaming a member here means changing those strings too.
class Building : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(Building, Core::MVVM::AViewModel)

 public:
  Core::MVVM::ObservableCommand<> Upgraded;
  Core::MVVM::ObservableCommand<> Celebrate;
  Building() { BRIO_EXPOSE(Upgraded, Celebrate); }
};

TEST_F(ProgressionWindowTest, TheFeedbackClosesTheWindowsShowsThePlaceAndPlaysItsCommandInTime) {
  auto& shop = World().CreateObject("Shop")->AddComponent<StandInShop>();
  auto& joystick = World().CreateObject("Joystick")->AddComponent<World::Player::ServiceJoystick>();
  auto* window = Window({Tab("Kitchen", {})});
  window->Show();
  auto* o = World().CreateObject("Oven");
  auto& building = o->AddComponent<Building>();
  int played = 0;
  building.Celebrate.AddListener(Core::MVVM::Listener<>(&building, [&] { ++played; }));
  // Goes on the same object as the building, whose commands it is to find by name.
  o->AddComponent<BindProgressionWindowFeedback>([](BindProgressionWindowFeedback& b) {
    b.property = "Upgraded";
    b.commandFeedback = "Celebrate";
  });
  Frames(1);
  building.Upgraded.Emit();
  EXPECT_FALSE(window->Visible.Value());
  EXPECT_EQ(shop.closed, 1);
  ASSERT_NE(o->GetComponent<World::Camera::CameraState>(), nullptr);  // made on the object
  EXPECT_EQ(joystick.Listeners.Count(), 1u);  // the player is held meanwhile
  // The command plays on the fourth quarter-second frame: not by 0.75 s, but by 1 s.
  Frames(3, 0.25);
  EXPECT_EQ(played, 0);
  Frames(1, 0.25);
  EXPECT_EQ(played, 1);
  // The hold outlasts the command: the joystick still has its listener at 1 s and has lost it by 2
  // s.
  EXPECT_EQ(joystick.Listeners.Count(), 1u);
  Frames(4, 0.25);
  EXPECT_EQ(played, 1);
  EXPECT_EQ(joystick.Listeners.Count(), 0u);  // and given back
}

}  // namespace
}  // namespace upgrades_test
