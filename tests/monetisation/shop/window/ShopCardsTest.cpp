/*
 * Checks the cards of the shop window: product cards that come and go with ownership and a node,
 * exchange cards that turn gems into the venue's money, the daily card, and visuals picked by
 * level index. Most tests build a card as a template, instantiate it, change the shared state it
 * follows (a node, a product, the current index or a balance) and read back what the copy shows or
 * pays. Exchange cards have their own builder and reader here; the common scene comes from the
 * base fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mvvm/Listener.h"
#include "engine/Rendering.h"
#include "meta/levelsmap/CafeData.h"
#include "tests/monetisation/shop/window/WindowFixture.h"

namespace shop_window_test {
namespace {

using World::Looting::LootEntry;

class ShopCardsTest : public WindowFixture {
 protected:
  // A shown product card made from its template.
  engine::Object* Made(PurchaseProductCard* card) { return engine::Instantiate(&card->Owner()); }

  // Returns the model on the template, so tests instantiate its Owner() to get a working card. The
  // button and both labels are made first because the view is configured with pointers to them,
  // and the presenter comes last as it needs the model and the view. The price is in gems; the
  // reward currency is not set here but comes from the venue.
  LootForLootCardModel* MakeExchange(std::vector<RewardLootablePairs> levels, int cost = 20) {
    auto* t = World().CreateTemplate("Exchange");
    auto& button = t->AddComponent<engine::Button>();
    auto* reward = World().CreateTemplateChild(t, "Reward");
    auto& rewardText = reward->AddComponent<engine::TextLabel>();
    auto* price = World().CreateTemplateChild(t, "Cost");
    auto& costText = price->AddComponent<engine::TextLabel>();
    auto& model = t->AddComponent<LootForLootCardModel>([&](LootForLootCardModel& m) {
      m._node = gate;
      m._cost = LootEntry(gems, cost);
      m._levels = std::move(levels);
    });
    auto& v = t->AddComponent<LootForLootCardView>([&](LootForLootCardView& v) {
      v._button = &button;
      v._rewardLootText = &rewardText;
      v._costLootText = &costText;
    });
    t->AddComponent<LootForLootCardPresenter>([&](LootForLootCardPresenter& p) {
      p._model = &model;
      p._view = &v;
    });
    return &model;
  }
  // What a card showed at the moment of Read: the two texts are copies and do not follow later
  // changes, while the pointers are good as long as the card exists.
  struct Exchange {
    LootForLootCardModel* model;
    LootForLootCardPresenter* presenter;
    std::string reward, cost;
  };
  Exchange Read(engine::Object* o) {
    Exchange e{o->GetComponent<LootForLootCardModel>(), o->GetComponent<LootForLootCardPresenter>(), "", ""};
    auto* v = o->GetComponent<LootForLootCardView>();
    e.reward = v->_rewardLootText->GetText();
    e.cost = v->_costLootText->GetText();
    return e;
  }
  // front() needs at least one venue, so this is for scenes that were built with one.
  Modules::LevelsMap::CafeData* Cafe() { return World().FindAssets<Modules::LevelsMap::CafeData>().front(); }

  // Rows are picked by level index and columns by reward level. In {{100, 200}, {1000, 20000}}
  // index 1 with level 0 gives 1000; an empty row makes a level without amounts.
  static std::vector<RewardLootablePairs> Table(std::vector<std::vector<int>> rows) {
    std::vector<RewardLootablePairs> out;
    for (auto& r : rows) {
      RewardLootablePairs p;
      for (int a : r) p._rewards.push_back({a});
      out.push_back(p);
    }
    return out;
  }
};

TEST_F(ShopCardsTest, ProductCardsHideOnceTheirProductIsOwnedOrHiddenByAMember) {
  Build();
  World().Frames(1);
  engine::Object* coinsShown = Made(coinsCard);
  engine::Object* noAdsShown = Made(noAdsCard);
  engine::Object* bundleShown = Made(bundleCard);
  World().Frames(1);
  for (auto* o : {coinsShown, noAdsShown, bundleShown}) EXPECT_TRUE(o->ActiveSelf()) << o->Name();

  Click(coinsShown);
  Click(coinsShown);
  EXPECT_TRUE(coinsShown->ActiveSelf()) << "a consumable stays for the next use";
  EXPECT_TRUE(coinsShown->GetComponent<engine::Button>()->Interactable());
  // Two clicks at 250 each, the second amount of the rewards table.
  EXPECT_EQ(inventory->GetAmount(coins), 500);

  Click(noAdsShown);
  EXPECT_FALSE(noAdsShown->ActiveSelf());
  EXPECT_FALSE(noAdsShown->GetComponent<engine::Button>()->Interactable());
  EXPECT_FALSE(bundleShown->ActiveSelf()) << "a member that hides its bundles is owned";
  // Just the copy was clicked. The template gives the same answer because both go by the shared
  // product, not by a click of their own.
  EXPECT_TRUE(noAdsCard->IsPerformed()) << "the template answers too";
}

TEST_F(ShopCardsTest, AProductCardBelowItsMinimumLevelFollowsTheNode) {
  Build();
  auto* gated = MakeCard(endless, 3);
  World().Frames(1);
  engine::Object* shown = Made(gated);
  World().Frames(1);
  EXPECT_FALSE(shown->ActiveSelf());
  EXPECT_FALSE(gated->IsUnlocked());
  // The card is inactive at this point and no frame runs before the checks, so it must keep
  // listening to the node while hidden.
  gate->SetProgress(3);
  EXPECT_TRUE(shown->ActiveSelf());
  EXPECT_TRUE(gated->IsUnlocked());
}

TEST_F(ShopCardsTest, ExchangeRewardFollowsTheLevelIndexAndRewardLevelClamped) {
  Build();
  auto* rewardLevel = World().CreateAsset<Core::Progression::ProgressionNode>(
      "RewardLevel", [](Core::Progression::ProgressionNode& n) { n.guid = "reward_level"; });
  Cafe()->_rewardLevelNode = rewardLevel;
  auto* exchange = MakeExchange(Table({{100, 200}, {1000, 20000}}), 12345);
  struct Case {
    int levelIndex, rewardLevel;
    std::string reward;
  };
  // {5, 9} is clamped to the last row and last column, 20000, shown as "20k"; {-3, -1} goes to the
  // first of both, 100. A value of 1000 is still written in full, while the cost 12345 is
  // shortened to 12.3k.
  const std::vector<Case> cases{
      {0, 0, "100"}, {0, 1, "200"}, {1, 0, "1000"}, {1, 1, "20k"}, {5, 9, "20k"}, {-3, -1, "100"},
  };
  for (const auto& c : cases) {
    sceneManager->Current.SetValue(c.levelIndex);
    rewardLevel->Progress.SetValue(c.rewardLevel);
    auto* o = engine::Instantiate(&exchange->Owner());
    auto e = Read(o);
    EXPECT_EQ(e.reward, c.reward) << c.levelIndex << "/" << c.rewardLevel;
    EXPECT_EQ(e.cost, "<sprite name=gem> 12.3k");
    engine::DestroyNow(o);
  }
  // Six copies have come and gone by now; a listener left behind would be called for a destroyed
  // card.
  EXPECT_EQ(rewardLevel->OnProgress.ListenerCount(), 0u);
}

TEST_F(ShopCardsTest, ExchangePaysTheCostForTheVenuesMoneyOnlyWhenCovered) {
  Build();
  auto* o = engine::Instantiate(&MakeExchange(Table({{300}}), 20)->Owner());
  World::Looting::LootableDefinition* received = nullptr;
  auto e = Read(o);
  e.presenter->MoneyReceived().AddListener(
      Core::MVVM::Listener<World::Looting::LootableDefinition*>([&](World::Looting::LootableDefinition* d) { received = d; }));
  inventory->Receive(gems, 30, World::Looting::LootTransactionReason::Other);
  // Drops whatever the top-up recorded, so that records[0] is the spend of 20 gems and records[1]
  // the receipt of 300 coins.
  recorder->records.clear();

  o->GetComponent<engine::Button>()->OnClick.Invoke();
  EXPECT_EQ(inventory->GetAmount(gems), 10);
  EXPECT_EQ(inventory->GetAmount(coins), 300);
  EXPECT_EQ(received, coins);
  ASSERT_EQ(recorder->records.size(), 2u);
  EXPECT_EQ(recorder->records[0].Type, World::Looting::LootTransactionType::Spend);
  EXPECT_EQ(recorder->records[1].Reason, World::Looting::LootTransactionReason::Other);

  // The 10 gems left do not cover 20, and the refusal has to come before anything is taken: no
  // record and no MoneyReceived event.
  received = nullptr;
  recorder->records.clear();
  o->GetComponent<engine::Button>()->OnClick.Invoke();
  EXPECT_EQ(inventory->GetAmount(gems), 10) << "too little: no balance changes";
  EXPECT_EQ(inventory->GetAmount(coins), 300);
  EXPECT_EQ(received, nullptr);
  EXPECT_TRUE(recorder->records.empty());
}

TEST_F(ShopCardsTest, ExchangeWithoutAKnownRewardPaysNothing) {
  struct Case {
    const char* name;
    bool withVenue;
    std::vector<RewardLootablePairs> levels;
  };
  // Each row breaks one link in working out the reward. The 30 gems received below cover the cost
  // of 20, so a refusal cannot come from the balance.
  const std::vector<Case> cases{
      {"no current venue", false, Table({{300}})},
      {"no reward levels", true, {}},
      {"a level without amounts", true, Table({{}})},
  };
  for (const auto& c : cases) {
    Fresh();
    Content();
    Services(c.withVenue ? 1 : kNoMap, false);
    SceneManagerSlot(0);
    auto* o = engine::Instantiate(&MakeExchange(c.levels, 20)->Owner());
    inventory->Receive(gems, 30, World::Looting::LootTransactionReason::Other);
    o->GetComponent<engine::Button>()->OnClick.Invoke();
    EXPECT_EQ(inventory->GetAmount(gems), 30) << c.name;
    // An unknown reward is an empty optional rather than a zero amount, and the card must not take
    // the cost for it.
    EXPECT_FALSE(o->GetComponent<LootForLootCardModel>()->RewardLootData.Value().has_value()) << c.name;
  }
}

TEST_F(ShopCardsTest, ExchangeLeavesTheRewardNodeItJoinedAfterTheVenueChanged) {
  Build();
  auto* first = World().CreateAsset<Core::Progression::ProgressionNode>(
      "FirstLevel", [](Core::Progression::ProgressionNode& n) { n.guid = "first_level"; });
  auto* second = World().CreateAsset<Core::Progression::ProgressionNode>(
      "SecondLevel", [](Core::Progression::ProgressionNode& n) { n.guid = "second_level"; });
  Cafe()->_rewardLevelNode = first;
  auto* o = engine::Instantiate(&MakeExchange(Table({{1, 2}}))->Owner());
  World().Frames(1);
  EXPECT_EQ(first->OnProgress.ListenerCount(), 1u);
  // The venue now names another node, and the plain assignment tells the card nothing. On
  // destruction it must leave the node it joined, not the one it would look up now; otherwise
  // `first` keeps a listener of a dead card.
  Cafe()->_rewardLevelNode = second;
  engine::DestroyNow(o);
  EXPECT_EQ(first->OnProgress.ListenerCount(), 0u);
  EXPECT_EQ(second->OnProgress.ListenerCount(), 0u);
}

TEST_F(ShopCardsTest, DailyCardAnswersFromItsActionAndNode) {
  Build();
  auto* action = World().CreateAsset<Modules::RechargeableActions::RechargeableActionDefinition>(
      "Daily", [&](auto& d) { d._node = gate; });
  auto* t = World().CreateTemplate("DailyCard");
  auto& model = t->AddComponent<Modules::RechargeableActions::RechargeableActionModel>(
      [&](auto& m) { m._definition = action; });
  // The answers come through the model from the action and its node, so the card on the template
  // can be asked directly, without making a copy.
  auto& card = t->AddComponent<RechargeableShopCard>([&](RechargeableShopCard& c) { c._rechargeableActionModel = &model; });
  gate->Progress.SetValue(0);
  EXPECT_FALSE(card.IsUnlocked()) << "below its minimum level 1";
  gate->Progress.SetValue(1);
  EXPECT_TRUE(card.IsUnlocked());
  // A cooldown is temporary, so it must not count as performed the way an owned product does.
  action->InCooldown.SetValue(true);
  EXPECT_FALSE(card.IsPerformed()) << "never performed, in cooldown too";
}

TEST_F(ShopCardsTest, LevelIndexPicksTheSpriteAndTheRewardTextClamped) {
  Content();
  Services(1, false);
  SceneManagerSlot(0);
  std::vector<engine::Ref<engine::Sprite>> sprites;
  for (const char* n : {"s0", "s1"}) sprites.emplace_back(World().CreateAsset<engine::Sprite>(n, [](auto&) {}));
  auto* o = World().CreateObject("Visual");
  auto& image = o->AddComponent<engine::Image>();
  o->AddComponent<SetImageSpriteByLevelIndex>([&](SetImageSpriteByLevelIndex& s) { s._sprites = sprites; });
  auto* label = World().CreateObject("Label");
  auto& text = label->AddComponent<engine::TextLabel>();
  label->AddComponent<SetLootRewardTextByLevelIndex>([&](SetLootRewardTextByLevelIndex& s) { s._lootReward = rewards; });
  World().Frames(1);
  struct Case {
    int index;
    const char* sprite;
    const char* text;
  };
  // The two lists have different lengths and are clamped separately: index 7 ends at the second of
  // two sprites and the third of three amounts, 600. A negative index gives the first of each.
  for (const Case& c : std::vector<Case>{{0, "s0", "100"}, {1, "s1", "250"}, {7, "s1", "600"}, {-2, "s0", "100"}}) {
    sceneManager->Current.SetValue(c.index);
    EXPECT_EQ(image.GetSprite()->Name(), c.sprite) << c.index;
    EXPECT_EQ(text.GetText(), c.text) << c.index;
  }
}

}  // namespace
}  // namespace shop_window_test
