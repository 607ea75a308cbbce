// What products give: money from the venue or a fixed entry, the endless
// booster, the once-only node upgrade with its catch-up, the placeholder
// grant, and the coin burst to the balance label.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Random.h"
#include "tests/monetisation/shop/ShopFixture.h"

namespace shop_test {
namespace {

using GrantsTest = ShopFixture;

TEST_F(GrantsTest, MoneyGrantsPayTheVenueOrTheFixedEntryAsIapAndAnnounceIt) {
  struct Case {
    const char* name;
    int venue;  // level index of the current venue, or kNoMap
    bool hard;
    bool hardCurrency;
    // A member pointer, because Content replaces the assets in each round: the table is built
    // before they exist, so it names the field and this->*c.paid reads it afterwards.
    LootableDefinition* ShopFixture::*paid;
    int amount;
  };
  // The venue index is clamped to the table: 7 pays the same 600 as index 2, and -5 the same 100
  // as index 0. A hard entry needs no venue, so it pays 30 gems even with kNoMap. The hard flag
  // with no currency set falls back to venue money, 250 coins at index 1.
  const std::vector<Case> cases{
      {"venue 0", 0, false, false, &ShopFixture::coins, 100},
      {"venue 2", 2, false, false, &ShopFixture::coins, 600},
      {"beyond the table", 7, false, false, &ShopFixture::coins, 600},
      {"below the table", -5, false, false, &ShopFixture::coins, 100},
      {"fixed entry", 1, true, true, &ShopFixture::gems, 30},
      {"fixed entry without a map", kNoMap, true, true, &ShopFixture::gems, 30},
      {"hard flag without a currency", 1, true, false, &ShopFixture::coins, 250},
  };
  for (const auto& c : cases) {
    Fresh();
    Content();
    Services(c.venue);
    auto& grant = Grant<GetMoneyOnPurchaseCompleted>([&](GetMoneyOnPurchaseCompleted& g) {
      g._purchaseDefinition = coinsPack;
      g._lootReward = rewards;
      g._isHardCurrency = c.hard;
      if (c.hardCurrency) g._hardLootEntry = ::World::Looting::LootEntry(gems, 30);
    });
    std::vector<LootableDefinition*> announced;
    // Attached before the purchase, because the grant runs inside InitiatePurchase; the checks
    // below follow without a frame.
    grant.MoneyReceived().AddListener([&](LootableDefinition* const& d) { announced.push_back(d); });
    shop->InitiatePurchase(coinsPack);
    auto* paid = this->*c.paid;
    EXPECT_EQ(inventory->GetAmount(paid), c.amount) << c.name;
    EXPECT_EQ(announced, std::vector<LootableDefinition*>{paid}) << c.name;
    ASSERT_EQ(recorder->records.size(), 1u) << c.name;
    EXPECT_EQ(recorder->records[0].Reason, ::World::Looting::LootTransactionReason::Iap) << c.name;
    EXPECT_EQ(recorder->records[0].ReasonReference, std::optional<std::string>("transactionId")) << c.name;
    EXPECT_EQ(Count(engine::LogType::Error, ""), 0) << c.name;
  }
}

TEST_F(GrantsTest, AGrantThatCannotPayLogsAndTheProductsLaterGrantsStillRun) {
  struct Case {
    const char* name;
    bool placeholder;  // the super-minion grant first, else venue money without a venue
  };
  // In both rounds the grant that cannot pay is created first, so an exception or early stop there
  // would keep the gems, the booster and the node level below from being given.
  for (const auto& c : std::vector<Case>{{"venue money without a venue", false}, {"placeholder grant", true}}) {
    Fresh();
    Content();
    Services(kNoMap);
    if (c.placeholder) {
      Grant<GetSuperMinionOnPurchaseCompleted>([&](GetSuperMinionOnPurchaseCompleted& g) { g._purchaseDefinition = endless; });
    } else {
      VenueMoney(endless);
    }
    HardMoney(endless, 5);
    BoosterGrant(endless);
    NodeGrant(endless, noAdsNode);
    int finished = 0;
    endless->Finished.AddListener([&] { ++finished; });
    shop->InitiatePurchase(endless);
    EXPECT_EQ(inventory->GetAmount(gems), 5) << c.name;
    EXPECT_TRUE(booster->Active()) << c.name;
    EXPECT_EQ(noAdsNode->Progress.Value(), 1) << c.name;
    EXPECT_EQ(finished, 1) << c.name;
    EXPECT_EQ(inventory->GetAmount(coins), 0) << c.name;
    EXPECT_EQ(Count(engine::LogType::Exception, ""), 0) << c.name;
    EXPECT_EQ(Count(engine::LogType::Error, "no current venue"), c.placeholder ? 0 : 1) << c.name;
    EXPECT_EQ(Count(engine::LogType::Warning, "gives nothing yet"), c.placeholder ? 1 : 0) << c.name;
  }
}

TEST_F(GrantsTest, TheEndlessBoosterCountsOneLaunchAndNoneOnceInfinite) {
  Content();
  auto* counter = World().CreateAsset<ProgressionNode>("Launches", [](ProgressionNode& n) { n.guid = "launches"; });
  booster->launchCounter = counter;
  Services();
  BoosterGrant(endless);
  shop->InitiatePurchase(endless);
  EXPECT_TRUE(booster->Active());
  EXPECT_EQ(booster->EndTime(), BoosterDefinition::kForever);
  EXPECT_EQ(counter->Progress.Value(), 1);
  // Raising this node makes the booster infinite, so the second purchase still goes through the
  // grant but leaves the counter at 1.
  infiniteNode->SetProgress(1);
  shop->InitiatePurchase(endless);
  EXPECT_EQ(counter->Progress.Value(), 1) << "an infinite booster counts no launch";
}

TEST_F(GrantsTest, TheNodeUpgradeIsGivenOnceAndMarksTheProductOwned) {
  Content();
  Services();
  auto& grant = NodeGrant(coinsPack, noAdsNode);  // a consumable product with a node grant
  int completed = 0;
  coinsPack->Completed.AddListener([&] { ++completed; });
  // Two purchases, because a consumable can be bought again: Completed is heard twice, but the
  // stored mark for this product's guid limits the node to one level.
  shop->InitiatePurchase(coinsPack);
  shop->InitiatePurchase(coinsPack);
  EXPECT_EQ(completed, 2) << "other listeners hear every grant";
  EXPECT_EQ(noAdsNode->Progress.Value(), 1) << "raised once";
  EXPECT_TRUE(grant.NodeWasUpgraded.Value());
  EXPECT_EQ(engine::Prefs::GetInt("NodeUpgradePerformed_g_coins_pack", 0), 1);
  EXPECT_TRUE(coinsPack->Active.Value()) << "owned through the grant";
  EXPECT_TRUE(Stored(coinsPack));
}

TEST_F(GrantsTest, ALockedNodeKeepsThePurchasePendingUntilItCanBeRaisedOnce) {
  // Gate level 0 leaves noAdsNode locked, so the grant cannot raise it at purchase. Ownership and
  // the upgrade are recorded apart: Active turns true at once, while the performed mark stays 0
  // and lets the level be given later.
  Content(/*gateLevel=*/0);
  Services();
  auto& grant = NodeGrant(noAds, noAdsNode);
  ASSERT_FALSE(noAdsNode->IsUnlocked.Value());
  shop->InitiatePurchase(noAds);
  EXPECT_TRUE(noAds->Active.Value()) << "owned: the purchase is kept";
  EXPECT_FALSE(grant.NodeWasUpgraded.Value()) << "no level was given";
  EXPECT_EQ(engine::Prefs::GetInt("NodeUpgradePerformed_g_no_ads", 0), 0);
  EXPECT_EQ(Count(engine::LogType::Warning, "is locked"), 1);
  gate->SetProgress(1);  // unlocks the node at level 0
  World().Frames(2);     // the unlock is announced one tween tick later
  EXPECT_EQ(noAdsNode->Progress.Value(), 1) << "caught up on top of the unlocked level";
  EXPECT_TRUE(grant.NodeWasUpgraded.Value());
  grant.Owner().SetActive(false);
  grant.Owner().SetActive(true);
  noAds->DataInstalled.Emit();
  World().Frames(2);
  EXPECT_EQ(noAdsNode->Progress.Value(), 1) << "never twice";
}

TEST_F(GrantsTest, AnOwnedProductWhoseLevelWasNeverGivenIsCaughtUpWhenEnabled) {
  Content();
  Services();
  // Stores and sets ownership directly, without a purchase, so no Completed reaches a grant and
  // the product is owned with its level still missing.
  engine::Prefs::SetInt(noAds->ActivePrefKey(), 1);
  noAds->Active.SetValue(true);  // owned while its grant was elsewhere
  auto* o = World().CreateObject("Late", grants);
  // Must be inactive before the component is added, or the grant would be enabled on creation and
  // catch up at once, before the check for 0.
  o->SetActive(false);
  auto& grant = o->AddComponent<UpgradeNodeOnPurchaseCompleted>([&](UpgradeNodeOnPurchaseCompleted& g) {
    g._purchaseDefinition = noAds;
    g._progressionNode = noAdsNode;
  });
  shop->InitiatePurchase(noAds);
  EXPECT_EQ(noAdsNode->Progress.Value(), 0) << "a disabled grant gives nothing";
  o->SetActive(true);
  EXPECT_EQ(noAdsNode->Progress.Value(), 1);
  EXPECT_TRUE(grant.NodeWasUpgraded.Value());
}

// Builds the scene for the coin flight: a canvas with a start point and the animation, a balance
// label whose icon is the target, and a venue money grant with the burst component on the same
// object. Tests call Scene themselves, since the label is optional and the case loop rebuilds
// everything each round.
class CoinBurstTest : public ShopFixture {
 protected:
  void Scene(bool label = true) {
    Content();
    Services();
    auto* canvas = World().CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    auto* start = World().CreateObject("BurstStart", canvas);
    start->Tf().SetPosition({0, 0, 0});
    animation = &canvas->AddComponent<MoneyParticlesAnimation>(
        [&](MoneyParticlesAnimation& a) { a._startPoint = &start->AddComponent<engine::RectTransform>(); });
    if (label) {
      auto* labelObject = World().CreateObject("CoinsLabel", canvas);
      icon = World().CreateObject("Icon", labelObject);
      icon->Tf().SetPosition({50, 80, 0});
      auto& image = icon->AddComponent<engine::Image>();
      labelObject->AddComponent<::World::Looting::ModelBalanceLabel>([&](::World::Looting::ModelBalanceLabel& l) {
        l.definition = coins;
        l.moneyIcon = &image;
      });
    }
    auto& money = VenueMoney(coinsPack);
    burst = &money.Owner().AddComponent<MoneyParticlesOnPurchaseCompleted>();
    World().Frames(1);
  }
  int CoinsOnIcon() const {
    int n = 0;
    for (auto* c : icon->Children()) n += c->Name().starts_with("Coin");
    return n;
  }
  MoneyParticlesAnimation* animation = nullptr;
  MoneyParticlesOnPurchaseCompleted* burst = nullptr;
  engine::Object* icon = nullptr;
};

TEST_F(CoinBurstTest, TheRolledNumberOfCoinsFliesToTheLabelAndTheWindowCloses) {
  struct Case {
    int x, y, roll, coins;
  };
  // The range is tried with equal bounds, with zero coins, rolling its upper bound, 4 of 2..4, and
  // reversed, 4..2 with a roll of 2.
  for (const auto& c : std::vector<Case>{{5, 5, 5, 5}, {0, 0, 0, 0}, {2, 4, 4, 4}, {4, 2, 2, 2}}) {
    Fresh();
    Scene();
    burst->_randomParticlesAmount = {c.x, c.y};
    engine::ScriptedRandom::PushInt(c.roll);
    shop->InitiatePurchase(coinsPack);
    const std::string name = std::to_string(c.x) + ".." + std::to_string(c.y);
    EXPECT_EQ(window->closed, 1) << name;
    World().Frames(60, 0.02);  // 1.2 s: every coin has been created
    EXPECT_EQ(animation->CoinsSpawned(), c.coins) << name;
    World().Frames(120, 0.02);
    EXPECT_EQ(CoinsOnIcon(), 0) << name << ": every coin is gone once it arrived";
    // Nothing left in the script proves that the roll was drawn in every case, even for 5..5 and
    // 0..0.
    EXPECT_EQ(engine::ScriptedRandom::Pending(), 0u) << name;
  }
}

TEST_F(CoinBurstTest, ACoinHomesInOnTheIconAndALabelTornDownMidFlightEndsItQuietly) {
  Scene();
  burst->_randomParticlesAmount = {3, 3};
  shop->InitiatePurchase(coinsPack);
  // Coins are created one after another: 0.01 s after the purchase one of them exists.
  World().Frames(1, 0.01);
  ASSERT_EQ(CoinsOnIcon(), 1) << "a coin is a child of the icon";
  engine::Object* coin = nullptr;
  for (auto* c : icon->Children()) coin = c;
  // Tells later whether the coin still exists; the plain pointer would dangle once the label is
  // destroyed.
  engine::Ref<engine::Object> coinRef(coin);
  World().Frames(50, 0.02);  // burst, pause and most of the collection
  ASSERT_TRUE(coinRef);
  // The start (0, 0) lies about 94 units from the icon at (50, 80), so a distance under 40 shows
  // that the coin has homed in and not just drifted from its start.
  const engine::Vector3 near = coin->Tf().Position();
  EXPECT_LT(glm::distance(near, engine::Vector3(50, 80, 0)), 40.f) << "close to the icon";
  // Takes the icon and with it the coins below it, while their animation is still running; the
  // flight has to end without a warning or an error.
  World().Destroy(icon->Parent());
  World().Frames(60, 0.02);
  EXPECT_FALSE(coinRef);
  EXPECT_EQ(Count(engine::LogType::Warning, "EZ interrupted"), 0);
  EXPECT_EQ(Count(engine::LogType::Error, ""), 0);
}

TEST_F(CoinBurstTest, WithoutABalanceLabelNothingFliesAndTheWindowStaysOpen) {
  Scene(/*label=*/false);
  shop->InitiatePurchase(coinsPack);
  World().Frames(60, 0.02);
  EXPECT_EQ(animation->CoinsSpawned(), 0);
  // The window is closed by the burst, not by the money grant, so it stays open when there is no
  // target to fly to.
  EXPECT_EQ(window->closed, 0);
  EXPECT_EQ(inventory->GetAmount(coins), 250) << "the money itself is granted";
}

}  // namespace
}  // namespace shop_test
