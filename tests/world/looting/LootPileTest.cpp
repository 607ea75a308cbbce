/*
 * Runs loot from its sources to the balance: piles and loose items are taken by a looter, the
 * looter sends signals to its view model, and components on the same object turn loot into delayed
 * credits and an on-screen count. Scenes are built with Pile and MakeLooter, stepped with Frames,
 * and then judged by signals, balances and the coin pool. Waits run in game time, about 1/60 s a
 * frame unless a step is given, so the frame numbers are chosen around the delays under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/mvvm/Listener.h"
#include "core/pooling/PrefabPool.h"
#include "core/progression/ProgressionNode.h"
#include "engine/EngineMath.h"
#include "engine/Physics.h"
#include "engine/Time.h"
#include "meta/boosters/BoosterDefinition.h"
#include "tests/world/looting/LootingFixture.h"
#include "world/looting/BindLootSpawner.h"
#include "world/looting/ComponentLootBubble.h"
#include "world/looting/ComponentLootInventory.h"
#include "world/looting/LooterComponent.h"
#include "world/looting/ModelBalanceLabel.h"
#include "world/looting/ModelLootPile.h"
#include "world/looting/ModelLootableBatch.h"

namespace looting_test {
namespace {

using Core::Pooling::PrefabPool;
using Core::Progression::ProgressionNode;
using Modules::Boosters::Core::BoosterDefinition;
using ::World::Looting::BindLootSpawner;
using ::World::Looting::ComponentLootBubble;
using ::World::Looting::ComponentLootInventory;
using ::World::Looting::LooterComponent;
using ::World::Looting::ModelBalanceLabel;
using ::World::Looting::ModelLootableBatch;
using ::World::Looting::ModelLootPile;
using ::World::Looting::SignalLoot;
using engine::Vector3;

class LootPileTest : public LootingTest {
 protected:
  void SetUp() override {
    LootingTest::SetUp();
    booster = World().CreateAsset<BoosterDefinition>("Income", [](BoosterDefinition& b) { b.guid = "income"; });
    source = World().CreateObject("Source");
    source->Tf().SetPosition({0, 0, -5});
  }

  // Makes a coin pile with a box of side 2 around its position, so a pile at x 0 reaches from -1
  // to 1. The fields are filled in the callback that AddComponent takes.
  ModelLootableBatch* Pile(const std::string& name, Vector3 at, engine::Object* parent = nullptr) {
    auto* o = World().CreateObject(name, parent);
    o->Tf().SetPosition(at);
    o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
    return &o->AddComponent<ModelLootableBatch>([&](ModelLootableBatch& p) {
      p.incomeBooster = booster;
      p.definition = coins;
    });
  }

  // A looter view model with a looter component that records its signals.
  struct Looter {
    TestLooter* vm;
    LooterComponent* looter;
    std::vector<std::pair<const LootableDefinition*, int>> signals;
    // How often the view model's OnLootable fired, which happens once per credit, not once per
    // coin.
    int credited = 0;
  };
  std::unique_ptr<Looter> MakeLooter(Vector3 at) {
    // On the heap because the listeners below keep a raw pointer to it: the address stays the same
    // when the result is moved, and the caller must hold it as long as loot can still be
    // signalled.
    auto l = std::make_unique<Looter>();
    auto* o = World().CreateObject("Player");
    o->Tf().SetPosition(at);
    l->vm = &o->AddComponent<TestLooter>();
    l->looter = &o->AddComponent<LooterComponent>([](LooterComponent& c) {
      c.property = "ChannelLoot";
      c.vibrateOnLoot = true;
    });
    Looter* raw = l.get();
    l->vm->ChannelLoot.AddListener(Core::MVVM::Listener<SignalLoot>(
        [raw](const SignalLoot& s) { raw->signals.emplace_back(s.Definition.TryGet(), s.Amount); }));
    l->vm->OnLootable.AddListener(Core::MVVM::Listener<>([raw] { ++raw->credited; }));
    return l;
  }

  ProgressionNode* Node(const std::string& guid) {
    return World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& n) { n.guid = guid; });
  }
  std::size_t FreeCoins() { return PrefabPool<ModelLootable>::Instance(coins->template_.Get()).FreeCount(); }

  BoosterDefinition* booster = nullptr;
  engine::Object* source = nullptr;
};

TEST_F(LootPileTest, UnitsGoOnOneAtATimeAgainstTheBoosterAndAtMost99CoinsShow) {
  auto* pile = Pile("Pile", {0, 0, 0});
  EXPECT_EQ(pile->Label.Value(), "0");
  int bounces = 0;
  pile->Bounce.AddListener(Core::MVVM::Listener<>([&] { ++bounces; }));

  struct Case {
    int amount;
    bool boosted;
    int units;
  };
  // A booster turns 1 into 2 and 3 into 5, so it does not simply double an amount. Amounts of 0
  // and below add nothing, as the boosted -3 shows.
  for (const Case c : {Case{0, false, 0}, Case{-3, true, 0}, Case{4, false, 4}, Case{1, true, 2}, Case{3, true, 5}}) {
    SCOPED_TRACE(c.amount);
    booster->SetEndTime(c.boosted ? engine::Time::GameTime() + 10.f : 0.f);
    // The pile is not emptied between cases, so each one is measured as a difference.
    const int before = pile->Amount.Value();
    bounces = 0;
    pile->Append(source->Tf(), c.amount);
    EXPECT_EQ(pile->Amount.Value() - before, c.units);
    EXPECT_EQ(pile->Count(), pile->Amount.Value());
    EXPECT_EQ(bounces, c.units);  // one per unit
  }
  Frames(1);
  EXPECT_TRUE(pile->Boosted.Value());
  booster->SetEndTime(0.f);
  Frames(1);
  EXPECT_FALSE(pile->Boosted.Value());

  pile->Append(source->Tf(), 150);
  // The cases left 4 + 2 + 5 = 11 units, and 150 unboosted ones make 161. Count stops at 99 coins
  // while the amount and the label keep the full number.
  EXPECT_EQ(pile->Amount.Value(), 161);
  EXPECT_EQ(pile->Count(), 99);
  EXPECT_EQ(pile->Label.Value(), "161");

  // Every coin lands on its grid slot: 8 a layer, each layer 0.15 higher.
  Frames(70);
  const auto& coinsOnPile = pile->Coins();
  auto near = [](Vector3 a, Vector3 b) { return engine::Vectors::Distance(a, b) < 1e-5f; };
  // A layer is 4 places along x, 0.6 apart, by 2 along z, 1.2 apart, and z runs fastest. Coin 9 is
  // 8 + 1, so it takes place 1 of the second layer, at height 0.15.
  EXPECT_TRUE(near(coinsOnPile[0]->Tf().Position(), {-0.9f, 0.f, -0.6f}));
  EXPECT_TRUE(near(coinsOnPile[1]->Tf().Position(), {-0.9f, 0.f, 0.6f}));
  EXPECT_TRUE(near(coinsOnPile[2]->Tf().Position(), {-0.3f, 0.f, -0.6f}));
  EXPECT_TRUE(near(coinsOnPile[9]->Tf().Position(), {-0.9f, 0.15f, 0.6f}));
  EXPECT_TRUE(near(pile->GridPos(7, 2, 4), {0.9f, 0.f, 0.6f}));
  // With sides of 1 there is one coin a layer, so coin 3 sits in the centre at 3 * 0.15 = 0.45.
  EXPECT_TRUE(near(pile->GridPos(3, 0, 0), {0.f, 0.45f, 0.f}));  // a side of 0 counts as 1
  EXPECT_EQ(coinsOnPile[0]->Tf().LocalScale(), Vector3(1.f));
}

TEST_F(LootPileTest, ALooterInTwoPilesEmptiesBothAtOnceAndTheCoinsEndInTheirPool) {
  auto* a = Pile("A", {0, 0, 0});
  auto* b = Pile("B", {1, 0, 0});
  auto* far = Pile("Far", {10, 0, 0});
  a->Append(source->Tf(), 150);
  b->Append(source->Tf(), 3);
  far->Append(source->Tf(), 2);
  int emptied = 0;
  a->OnLoot.AddListener(Core::MVVM::Listener<>([&] { ++emptied; }));
  b->OnLoot.AddListener(Core::MVVM::Listener<>([&] { ++emptied; }));
  Frames(10);  // coins still flying in: collecting ends that flight first

  // Box A spans x -1 to 1 and box B 0 to 2, so x 0.5 is in both; Far is out of reach.
  auto looter = MakeLooter({0.5f, 0, 0});
  Frames(1);
  ASSERT_EQ(looter->signals.size(), 2u);
  // Newest pile first.
  EXPECT_EQ(looter->signals[0], std::make_pair(static_cast<const LootableDefinition*>(coins), 3));
  EXPECT_EQ(looter->signals[1], std::make_pair(static_cast<const LootableDefinition*>(coins), 150));
  EXPECT_EQ(emptied, 2);
  EXPECT_EQ(a->Amount.Value(), 0);
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(b->Count(), 0);
  EXPECT_EQ(far->Amount.Value(), 2);

  Frames(1);
  EXPECT_EQ(looter->signals.size(), 2u);  // nothing left to take
  Frames(60);
  // Pile A gave 150 units but showed only 99 coins, so 99 + 3 items come back to the pool.
  EXPECT_EQ(FreeCoins(), 99u + 3u);
  // Pooled coins stay where their flight to the looter ended, not on the pile.
  auto* holder = PrefabPool<ModelLootable>::Instance(coins->template_.Get()).Holder();
  for (auto* child : holder->Children()) {
    if (!child->ActiveSelf()) {
      EXPECT_NEAR(engine::Vectors::Distance(child->Tf().Position(), {0.5f, 1.f, 0.f}), 0.f, 1e-4f);
    }
  }
}

// A pile reads the looter where it stands when the pile's turn comes: a loot
// listener that moves the looter into an older pile has that one taken too.
TEST_F(LootPileTest, ALooterMovedByALootListenerIsTestedWhereItNowStands) {
  auto* older = Pile("Older", {10, 0, 0});
  auto* newer = Pile("Newer", {0, 0, 0});
  older->Append(source->Tf(), 2);
  newer->Append(source->Tf(), 3);
  Frames(10);
  auto looter = MakeLooter({0, 0, 0});
  auto* player = &looter->vm->Tf();
  // Runs in the middle of the frame, when the newer pile is taken and the older one still has its
  // turn ahead.
  looter->vm->ChannelLoot.AddListener(
      Core::MVVM::Listener<SignalLoot>([player](const SignalLoot&) { player->SetPosition({10, 0, 0}); }));
  Frames(1);
  ASSERT_EQ(looter->signals.size(), 2u);
  EXPECT_EQ(looter->signals[0].second, 3);  // newest first, where it stood
  EXPECT_EQ(looter->signals[1].second, 2);  // then where the listener put it
  EXPECT_EQ(older->Amount.Value(), 0);
}

// The pile's collider is looked up until one is found: a pile that had none
// when a looter first stood on it is taken once it gets one.
TEST_F(LootPileTest, APileWithoutAColliderIsTakenOnceItGetsOne) {
  // Built by hand, because Pile would add a collider.
  auto* o = World().CreateObject("Bare");
  auto* pile = &o->AddComponent<ModelLootableBatch>([&](ModelLootableBatch& p) {
    p.incomeBooster = booster;
    p.definition = coins;
  });
  pile->Append(source->Tf(), 4);
  Frames(10);
  auto looter = MakeLooter({0, 0, 0});
  Frames(2);
  EXPECT_TRUE(looter->signals.empty());
  EXPECT_EQ(pile->Amount.Value(), 4);
  o->AddComponent<engine::BoxCollider>([](engine::BoxCollider& b) { b.SetSize({2, 2, 2}); });
  Frames(1);
  ASSERT_EQ(looter->signals.size(), 1u);
  EXPECT_EQ(looter->signals[0].second, 4);
}

TEST_F(LootPileTest, LooseItemsAreTakenOnlyStrictlyInsideTheFloorRadius) {
  auto looter = MakeLooter({0, 0, 0});
  struct Case {
    Vector3 at;
    bool taken;
  };
  // The limit is 2, measured on x and z: {1, 9, 1} is 1.41 away and taken, {1.5, 0, 1.5} is 2.12
  // away and left.
  const std::vector<Case> cases = {
      {{2.f, 0.f, 0.f}, false},   // exactly lootDistance away
      {{0.f, 0.f, 1.99f}, true},  // just inside
      {{1.f, 9.f, 1.f}, true},    // height does not count
      {{1.5f, 0.f, 1.5f}, false},
  };
  for (const Case& c : cases) {
    ModelLootable* item = coins->SpawnInactive();
    item->Tf().SetPosition(c.at);
    // Joining the set by hand makes the item lootable without waiting for a drop to land.
    ModelLootable::Set().Add(item);
  }
  Frames(1);
  ASSERT_EQ(looter->signals.size(), 2u);
  for (const auto& s : looter->signals) EXPECT_EQ(s.second, 1);
  EXPECT_EQ(Loose(), 2);
  Frames(60);
  EXPECT_EQ(FreeCoins(), 2u);
  EXPECT_GE(Medium(), 1u);  // vibrateOnLoot (throttled to one pulse per 0.03 s)
}

TEST_F(LootPileTest, CreditsWaitGameTimeUseTheIncomeTableAndAreNeverLostToTeardown) {
  auto* inventory = Inventory();
  auto* incomeNode = Node("income");
  auto looter = MakeLooter({0, 0, 0});
  // The node's progress picks the factor from the table: level 0 gives 1, level 1 gives 1.1 and
  // level 2 gives 1.2.
  auto* credit = &looter->vm->Owner().AddComponent<ComponentLootInventory>([&](ComponentLootInventory& c) {
    c.channelIncome.node = incomeNode;
    c.channelIncome.levels = {1.f, 1.1f, 1.2f};
  });
  EXPECT_EQ(credit->Credited(10), 10);
  incomeNode->SetProgress(1);
  EXPECT_EQ(credit->Credited(10), 11);  // in float: 1.1f * 10 is 11, not 12
  // The box spans z 2 to 4 and misses the looter at the origin, so only the direct Loot calls
  // below lead to credits.
  auto* pile = Pile("Pile", {0, 0, 3});
  pile->Append(source->Tf(), 150);
  looter->looter->Loot(coins, 150);
  Frames(24);  // 0.4 s
  looter->looter->Loot(coins, 10);
  EXPECT_EQ(inventory->GetAmount(coins), 0);
  Frames(25);  // 0.817 s after the first
  // 150 * 1.1 = 165 is credited. The second loot, 0.417 s old here, is still waiting, so each loot
  // has its own wait.
  EXPECT_EQ(inventory->GetAmount(coins), 165);
  EXPECT_EQ(looter->credited, 1);

  // Paused: waits do not elapse.
  engine::Time::SetTimeScale(0.f);
  Frames(120);
  EXPECT_EQ(inventory->GetAmount(coins), 165);
  engine::Time::SetTimeScale(1.f);
  // The second wait picks up from its 0.417 s and ends within this half second: 10 * 1.1 = 11
  // makes 176.
  Frames(30);
  EXPECT_EQ(inventory->GetAmount(coins), 176);
  EXPECT_EQ(looter->credited, 2);
  ASSERT_EQ(provider->records.size(), 2u);
  EXPECT_EQ(provider->records[1].Amount, 11);
  EXPECT_EQ(provider->records[1].ResultBalance, 176);
  EXPECT_EQ(provider->records[1].Reason, LootTransactionReason::Other);

  // A level change cuts a wait short: the credit is made at once.
  looter->looter->Loot(coins, 20);
  Frames(10);
  EXPECT_EQ(credit->Pending(), 1u);
  // The credit still waiting is paid during destruction: 20 * 1.1 = 22, and 176 + 22 = 198. The
  // component pointers in looter and credit must not be used from here on.
  engine::DestroyNow(&looter->vm->Owner());
  EXPECT_EQ(inventory->GetAmount(coins), 198);
  Frames(60);
  EXPECT_EQ(inventory->GetAmount(coins), 198);  // and only once
  incomeNode->SetProgress(2);
  auto& other = World().CreateObject("Other")->AddComponent<ComponentLootInventory>([&](ComponentLootInventory& c) {
    c.channelIncome.node = incomeNode;
    c.channelIncome.levels = {1.f, 1.1f, 1.2f};
  });
  EXPECT_EQ(other.Credited(5), 6);  // 1.2f * 5 in float, not 7
  ExpectNoErrors();
}

TEST_F(LootPileTest, ACreditWithoutAnInventoryLogsTheAmountLost) {
  auto looter = MakeLooter({0, 0, 0});
  looter->vm->Owner().AddComponent<ComponentLootInventory>();
  looter->looter->Loot(coins, 7);
  Frames(60);
  bool logged = false;
  for (const auto& t : Logged(engine::LogType::Error))
    if (t.find("No inventory to credit: 7 of c01 lost") != std::string::npos) logged = true;
  EXPECT_TRUE(logged);
}

TEST_F(LootPileTest, TheBubbleCountsTheRawTotalAndHidesAfterTheTimeout) {
  auto looter = MakeLooter({0, 0, 0});
  auto* bubble = &looter->vm->Owner().AddComponent<ComponentLootBubble>(
      [](ComponentLootBubble& b) { b.timeout.fallbackValue = 1.f; });
  looter->looter->Loot(coins, 10);
  // An eighth of a second is exact in binary, so sums of steps carry no rounding error: six make
  // 0.75 s, and the seventh, at 0.875 s, passes the delay.
  const double dt = 0.125;
  Frames(6, dt);  // 0.75 s: not yet
  EXPECT_FALSE(looter->vm->LootBubbleVisible.Value());
  EXPECT_EQ(bubble->Amount, 0.f);
  Frames(1, dt);  // the addition lands before the bubble's frame step, which counts at once
  EXPECT_TRUE(looter->vm->LootBubbleVisible.Value());
  // 0 -> lerp by 0.125 (1.25) -> then one more unit: 2.25, shown as 2.
  EXPECT_FLOAT_EQ(bubble->VisualAmount, 2.25f);
  EXPECT_EQ(looter->vm->LootBubbleLabel.Value(), "2<sprite name=coin>");
  // Each frame closes an eighth of the gap and adds 1: from 2.25 to 4.22, 5.94, 7.45, 8.77 and
  // 9.92, and the sixth step stops at 10 instead of passing it.
  Frames(6, dt);
  EXPECT_EQ(bubble->VisualAmount, 10.f);
  EXPECT_EQ(looter->vm->LootBubbleLabel.Value(), "10<sprite name=coin>");

  // A second loot while it shows raises the total instead of restarting.
  looter->looter->Loot(coins, 5);
  Frames(7, dt);
  EXPECT_TRUE(looter->vm->LootBubbleVisible.Value());
  // The count goes on from 10, not from 0: 11.63 when the addition landed, then 13.05, 14.29 and
  // 15. That leaves five of these frames, 0.625 s, at the total, less than the timeout of 1 s.
  Frames(8, dt);
  EXPECT_EQ(looter->vm->LootBubbleLabel.Value(), "15<sprite name=coin>");
  EXPECT_TRUE(looter->vm->LootBubbleVisible.Value());
  Frames(9, dt);  // 1 s after the count reached the total
  EXPECT_FALSE(looter->vm->LootBubbleVisible.Value());
  EXPECT_EQ(bubble->Amount, 0.f);
  EXPECT_EQ(bubble->VisualAmount, 0.f);
}

TEST_F(LootPileTest, TheBalanceLabelShowsOnceTheBalanceIsAboveZeroAndCountsToIt) {
  auto* inventory = Inventory();
  auto* labels = World().CreateObject("Hud");
  auto* label = &labels->AddComponent<ModelBalanceLabel>([&](ModelBalanceLabel& l) { l.definition = coins; });
  EXPECT_EQ(ModelBalanceLabel::BalanceLabels().Count(), 1);
  Frames(1);
  EXPECT_FALSE(label->Visible.Value());
  EXPECT_EQ(label->Label.Value(), "0");
  inventory->Receive(coins, 3, LootTransactionReason::Other);
  EXPECT_TRUE(label->Visible.Value());
  EXPECT_EQ(label->Amount, 3);
  Frames(1, 0.5);  // lerp to 1.5, then one more unit: 2.5, shown as 2 (half to even)
  EXPECT_EQ(label->Label.Value(), "2");
  Frames(1, 0.5);
  EXPECT_EQ(label->Label.Value(), "3");
  inventory->Receive(coins, 20000, LootTransactionReason::Other);
  // Half the gap closes each frame, so 40 frames are ample to reach 20003, which is shown
  // shortened.
  Frames(40, 0.5);
  EXPECT_EQ(label->Label.Value(), "20k");
  // Destroying the label takes it out of the set and must also end its listening, since the
  // receipt below changes the balance again.
  engine::DestroyNow(labels);
  EXPECT_EQ(ModelBalanceLabel::BalanceLabels().Count(), 0);
  inventory->Receive(coins, 1, LootTransactionReason::Other);  // nobody left listening
  ExpectNoErrors();
}

TEST_F(LootPileTest, ABonusPileIsTakenOnceAndRecordsItOnItsNode) {
  auto* node = Node("bonus");
  // Captures node by reference, so assigning node later changes which node the next bonus records
  // on.
  auto makeBonus = [&](int count) {
    auto* root = World().CreateObject("Bonus");
    auto* batch = Pile("Batch", {0, 0, 0}, root);
    return &root->AddComponent<ModelLootPile>([&](ModelLootPile& p) {
      p.node = node;
      p.count = count;
      p.batch = batch;
    });
  };
  ModelLootPile* bonus = makeBonus(12);
  engine::Ref<ModelLootPile> ref(bonus);
  EXPECT_EQ(bonus->batch->Count(), 12);
  Frames(30);
  EXPECT_EQ(node->Progress.Value(), 0);

  auto looter = MakeLooter({0, 0, 0});
  Frames(1);
  EXPECT_EQ(looter->signals.size(), 1u);
  Frames(1);
  EXPECT_TRUE(bonus->Done());
  EXPECT_EQ(node->Progress.Value(), 1);
  Frames(30);
  // About 0.5 s after being taken the object is still there, and the 40 further frames bring it
  // past the 1 s.
  EXPECT_TRUE(ref);
  Frames(40);  // 1 s of game time after
  EXPECT_FALSE(ref);
  EXPECT_EQ(node->Progress.Value(), 1);
  EXPECT_EQ(FreeCoins(), 12u);

  // The next load finds the node at level 1: the pile goes at once, showing nothing.
  engine::Ref<ModelLootPile> again(makeBonus(12));
  EXPECT_FALSE(again);
  EXPECT_EQ(node->Progress.Value(), 1);

  // With nothing to show, the bonus is recorded on the first frame.
  auto* other = Node("empty");
  node = other;
  engine::Ref<ModelLootPile> empty(makeBonus(0));
  Frames(1);
  EXPECT_EQ(other->Progress.Value(), 1);
  Frames(61);
  EXPECT_FALSE(empty);
}

TEST_F(LootPileTest, ADestroyedPileSendsEveryCoinBackToItsPool) {
  auto* pile = Pile("Pile", {0, 0, 0});
  pile->Append(source->Tf(), 40);
  Frames(20);  // half of them still flying in
  engine::DestroyNow(&pile->Owner());
  // Landed coins and those in mid-flight go back at once, without a frame in between.
  EXPECT_EQ(FreeCoins(), 40u);
  // Gives an unfinished flight time to run on, had destruction not ended it; none may switch a
  // pooled coin on again.
  Frames(60);
  auto* holder = PrefabPool<ModelLootable>::Instance(coins->template_.Get()).Holder();
  for (auto* child : holder->Children()) EXPECT_FALSE(child->ActiveSelf());
  EXPECT_EQ(ModelLootableBatch::Set().Count(), 0);
}

TEST_F(LootPileTest, TheSpawnerDropsItemsOneUnitAwayThatBecomeLootableWhenTheyLand) {
  auto* vmObject = World().CreateObject("Chest");
  vmObject->Tf().SetPosition({5, 0, 5});
  auto* vm = &vmObject->AddComponent<TestLooter>();
  vmObject->AddComponent<BindLootSpawner>([&](BindLootSpawner& s) {
    s.property = "OnLootable";
    s.amount = 6;
    s.loot = gems;
  });
  vm->OnLootable.Emit();
  EXPECT_EQ(Loose(), 0);
  Frames(20);
  ASSERT_EQ(Loose(), 6);
  for (ModelLootable* item : ModelLootable::Set().Items()) {
    EXPECT_EQ(item->Definition.TryGet(), gems);
    const Vector3 p = item->Tf().Position();
    EXPECT_NEAR(p.y, 0.f, 1e-5f);
    const float d = engine::Vectors::Length(Vector3(p.x - 5.f, 0.f, p.z - 5.f));
    // An item lies 1 from the chest on the floor, or exactly on its spot, which is accepted too.
    EXPECT_TRUE(std::abs(d - 1.f) < 1e-4f || d < 1e-6f) << d;
  }
}

}  // namespace
}  // namespace looting_test

namespace looting_test {
namespace {

TEST_F(LootPileTest, CreditsStillWaitingAtATeardownOrAtQuitAreKept) {
  // The inventory outlives the level (it is kept across loads); the looter goes with the scene.
  Inventory();
  auto looter = MakeLooter({0, 0, 0});
  looter->vm->Owner().AddComponent<ComponentLootInventory>();
  looter->looter->Loot(coins, 9);
  // 0.083 s is well short of the wait, so the 9 coins are still pending when the looter goes.
  Frames(5);
  engine::DestroyNow(&looter->vm->Owner());
  EXPECT_EQ(ServiceInventory::Container().Resolve()->GetAmount(coins), 9);

  // At quit, before the store's last save.
  auto again = MakeLooter({0, 0, 0});
  again->vm->Owner().AddComponent<ComponentLootInventory>();
  again->looter->Loot(coins, 4);
  Frames(5);
  // The restart comes while 4 coins are pending. They reach the store on the way down, and a new
  // inventory then loads 9 + 4 = 13.
  RestartWorld();
  // The kind is made again with the guid c01, which the stored balance is keyed by.
  coins = Kind("Coins", "c01", "coin");
  EXPECT_EQ(Inventory()->GetAmount(coins), 13);
  ExpectNoErrors();
}

}  // namespace
}  // namespace looting_test
