/*
 * Checks the inventory service and the flights that loot items make on screen. One group of tests
 * moves money through Receive and TryPay and follows it into the balance, the stored preference,
 * the progression counter and the analytics records. The other group starts flights and drops,
 * steps time with Frames, and then looks at where the items are and whether they are back in their
 * pool, which is looked up by the kind's template.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/pooling/PrefabPool.h"
#include "core/progression/ProgressionNode.h"
#include "engine/EngineMath.h"
#include "engine/Prefs.h"
#include "tests/world/looting/LootingFixture.h"

namespace looting_test {
namespace {

using Core::Pooling::PrefabPool;
using Core::Progression::ProgressionNode;

class InventoryTest : public LootingTest {
 protected:
  ProgressionNode* Node(const std::string& guid) {
    return World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& n) { n.guid = guid; });
  }
  std::size_t FreeCoins() { return PrefabPool<ModelLootable>::Instance(coins->template_.Get()).FreeCount(); }
};

TEST_F(InventoryTest, ReceiveStoresAdvancesTheKindsFirstCounterAndReportsTheBalanceAfter) {
  auto* earned = Node("earned");
  auto* second = Node("second");
  // The gems entry comes first and a second coins entry last, so a coin receipt has to skip by
  // kind and then stop at the first match.
  auto* inventory = Inventory({{gems, second}, {coins, earned}, {coins, second}});
  EXPECT_EQ(&inventory->Account(), &inventory->Account());
  EXPECT_EQ(inventory->Account().id, "__inventory_");
  EXPECT_EQ(ServiceInventory::Container().Resolve(), inventory);

  inventory->Receive(coins, 30, LootTransactionReason::Rewarded, "imp-1");
  inventory->Receive(coins, 12, LootTransactionReason::Other);
  EXPECT_EQ(inventory->GetAmount(coins), 42);
  // The store key is the account id followed by the kind's guid: __inventory_ plus c01.
  EXPECT_EQ(engine::Prefs::GetInt("__inventory_c01", -1), 42);
  EXPECT_EQ(earned->Progress.Value(), 42);
  EXPECT_EQ(second->Progress.Value(), 0);  // only the first counter of the kind

  // An amount of 0 changes nothing stored but still counts and is reported.
  inventory->Receive(coins, 0, LootTransactionReason::Progression);
  ASSERT_EQ(provider->records.size(), 3u);
  const auto& first = provider->records[0];
  EXPECT_EQ(first.Type, LootTransactionType::Get);
  EXPECT_EQ(first.Definition.TryGet(), coins);
  EXPECT_EQ(first.Amount, 30);
  // Balances are those after each receipt: 30, then 30 + 12 = 42, then 42 again.
  EXPECT_EQ(first.ResultBalance, 30);
  EXPECT_EQ(first.Reason, LootTransactionReason::Rewarded);
  EXPECT_EQ(first.ReasonReference, std::optional<std::string>("imp-1"));
  EXPECT_EQ(first.SourceType, "sourceType");
  EXPECT_EQ(first.SourceId, "sourceId");
  EXPECT_EQ(provider->records[1].ResultBalance, 42);
  EXPECT_FALSE(provider->records[1].ReasonReference.has_value());
  EXPECT_EQ(provider->records[2].Amount, 0);
  EXPECT_EQ(provider->records[2].ResultBalance, 42);
  EXPECT_EQ(provider->records[2].Reason, LootTransactionReason::Progression);
}

TEST_F(InventoryTest, TryPayIsAllOrNothingAndReportsEachEntryWithTheFinalBalance) {
  auto* inventory = Inventory();
  inventory->Receive(coins, 100, LootTransactionReason::Other);
  inventory->Receive(gems, 5, LootTransactionReason::Other);
  provider->records.clear();

  struct Case {
    const char* name;
    std::vector<LootEntry> price;
    bool paid;
    int coinsAfter, gemsAfter;
  };
  // The cases share one inventory, so the refused and empty prices must come before the one that
  // pays. Two entries of 60 coins are each covered by 100, but their sum of 120 is not. The last
  // price takes 30 + 20 = 50 coins and all 5 gems.
  const std::vector<Case> cases = {
      {"second entry not covered", {{coins, 10}, {gems, 6}}, false, 100, 5},
      {"one kind twice, summed past the balance", {{coins, 60}, {coins, 60}}, false, 100, 5},
      {"empty price", {}, true, 100, 5},
      {"both covered", {{coins, 30}, {gems, 5}, {coins, 20}}, true, 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only records made by this case are counted, not those of the setup or of an earlier case.
    provider->records.clear();
    EXPECT_EQ(inventory->CanPay(c.price), c.paid);
    EXPECT_EQ(inventory->TryPay(c.price), c.paid);
    EXPECT_EQ(inventory->GetAmount(coins), c.coinsAfter);
    EXPECT_EQ(inventory->GetAmount(gems), c.gemsAfter);
    // A refusal reports nothing; a payment gives one record per price entry, in price order,
    // without merging entries of one kind.
    ASSERT_EQ(provider->records.size(), c.paid ? c.price.size() : 0u);
    for (std::size_t i = 0; i < provider->records.size(); ++i) {
      const auto& r = provider->records[i];
      EXPECT_EQ(r.Type, LootTransactionType::Spend);
      EXPECT_EQ(r.Definition, c.price[i].type);
      EXPECT_EQ(r.Amount, c.price[i].amount);
      // Both coin entries of the last case report 50, the balance after the whole payment; the
      // first does not report an interim 70.
      EXPECT_EQ(r.ResultBalance, r.Definition.TryGet() == coins ? c.coinsAfter : c.gemsAfter);
      EXPECT_EQ(r.Reason, LootTransactionReason::Other);
      EXPECT_FALSE(r.ReasonReference.has_value());
    }
  }
}

TEST_F(InventoryTest, WithoutAnalyticsMoneyStillMovesAndTheRecordIsDroppedWithAWarning) {
  auto* inventory = Inventory();
  engine::DestroyNow(analyticsObject);
  // Confirms that destroying the object also took the service out of its container, or the calls
  // below would still be recorded.
  ASSERT_EQ(Core::Analytics::ServiceBrioAnalytics::Container().Resolve(true), nullptr);
  EXPECT_NO_THROW(inventory->Receive(coins, 20, LootTransactionReason::Other));
  const std::vector<LootEntry> price{{coins, 15}};
  bool paid = false;
  EXPECT_NO_THROW(paid = inventory->TryPay(price));
  EXPECT_TRUE(paid);
  EXPECT_EQ(inventory->GetAmount(coins), 5);
  EXPECT_EQ(engine::Prefs::GetInt("__inventory_c01", -1), 5);
  int warnings = 0;
  for (const auto& t : Logged(engine::LogType::Warning))
    if (t.find("No analytics service") != std::string::npos) ++warnings;
  // One warning for the receipt and one for the single price entry.
  EXPECT_EQ(warnings, 2);
}

TEST_F(InventoryTest, TheLaterInventoryStaysRegisteredWhenTheEarlierGoesAndReloadsStoredBalances) {
  auto* first = Inventory();
  first->Receive(coins, 7, LootTransactionReason::Other);
  // Two inventories live at once here, and the newer one takes over the registration.
  auto* second = Inventory();
  EXPECT_EQ(ServiceInventory::Container().Resolve(), second);
  // The earlier inventory must not clear a registration that is no longer its own when it goes.
  engine::DestroyNow(&first->Owner());
  EXPECT_EQ(ServiceInventory::Container().Resolve(), second);
  EXPECT_EQ(second->GetAmount(coins), 7);  // its own account, loaded from the store
  EXPECT_EQ(&second->GetBalance(coins), &second->GetBalance(coins));
  second->Clear();
  EXPECT_EQ(second->GetAmount(coins), 0);
  engine::DestroyNow(&second->Owner());
  EXPECT_EQ(ServiceInventory::Container().Resolve(true), nullptr);
}

TEST_F(InventoryTest, ARewardFlightShowsAtMostFiftyItemsAndEveryItemEndsInItsPool) {
  auto* from = World().CreateObject("From");
  auto* to = World().CreateObject("To");
  to->Tf().SetPosition({10, 0, 0});
  const engine::Ref<engine::Transform> target(&to->Tf());
  // Amounts of 0 and below start no flight and do not even create the pool's holder.
  coins->Animate(0, from->Tf(), target, true);
  coins->Animate(-3, from->Tf(), target, true);
  EXPECT_EQ(FreeCoins(), 0u);
  EXPECT_EQ(PrefabPool<ModelLootable>::Instance(coins->template_.Get()).Holder(), nullptr);

  coins->Animate(120, from->Tf(), target, true);
  auto* holder = PrefabPool<ModelLootable>::Instance(coins->template_.Get()).Holder();
  ASSERT_NE(holder, nullptr);
  // The request for 120 is cut to 50. The holder is the parent of the pooled items, including
  // those in flight.
  ASSERT_EQ(holder->Children().size(), 50u);
  for (auto* child : holder->Children()) {
    EXPECT_NEAR(child->Tf().LocalScale().x, 0.3f, 1e-6f);
    EXPECT_EQ(child->Tf().Position(), engine::Vector3(0, 1, 0));  // one unit above the source
  }
  EXPECT_EQ(Loose(), 0);  // flights are never lootable

  // A reward entry flies the same way, without haptics.
  LootEntry(gems, 3).Animate(from->Tf(), target);
  Frames(60);  // each flight takes at most 0.8 s
  EXPECT_EQ(FreeCoins(), 50u);
  EXPECT_EQ(PrefabPool<ModelLootable>::Instance(gems->template_.Get()).FreeCount(), 3u);
  EXPECT_GE(Medium(), 1u);  // throttled to one pulse per 0.03 s, so fewer than 50
  // The count so far is the baseline: a flight with the last argument false must add nothing to
  // it.
  const std::size_t pulses = Medium();
  gems->Animate(3, from->Tf(), target, false);
  Frames(60);
  EXPECT_EQ(Medium(), pulses);
}

TEST_F(InventoryTest, AFlightFollowsItsMovingTargetAndLandsWhereADeadTargetLastStood) {
  auto* from = World().CreateObject("From");
  auto* to = World().CreateObject("To");
  to->Tf().SetPosition({4, 0, 0});
  ModelLootable* item = coins->SpawnInactive();
  coins->Animate(item, from->Tf(), engine::Ref<engine::Transform>(&to->Tf()), false);
  Frames(30);  // past the first step (at most 0.4 s)
  // At 0.5 s the flight is in its second step, and this move must still be followed.
  to->Tf().SetPosition({8, 0, 2});
  Frames(30);
  ASSERT_FALSE(item->Owner().ActiveSelf());
  // Its last pose, kept in the pool, is one unit above where the target went.
  EXPECT_NEAR(engine::Vectors::Distance(item->Tf().Position(), {8, 1, 2}), 0.f, 1e-4f);

  ModelLootable* other = coins->SpawnInactive();
  ASSERT_EQ(other, item);  // reused from the pool
  coins->Animate(other, from->Tf(), engine::Ref<engine::Transform>(&to->Tf()), false);
  Frames(30);
  // The target dies in mid-flight; the flight has to finish by itself and give the item back.
  engine::DestroyNow(to);
  Frames(30);
  EXPECT_FALSE(other->Owner().ActiveSelf());
  EXPECT_EQ(FreeCoins(), 1u);
}

TEST_F(InventoryTest, ADroppedItemBecomesLootableWhenItLandsAndRemoveFliesItBackToThePool) {
  coins->Spawn({0, 0, 0}, {1, 0, 0});
  auto* holder = PrefabPool<ModelLootable>::Instance(coins->template_.Get()).Holder();
  ModelLootable* item = holder->Children()[0]->GetComponent<ModelLootable>();
  EXPECT_EQ(item->Definition.TryGet(), coins);
  // The item starts at scale 0 and has grown to 1 by the time it lands.
  EXPECT_EQ(item->Tf().LocalScale(), engine::Vector3(0.f));
  EXPECT_EQ(Loose(), 0);
  Frames(10);  // 0.167 s: still dropping, at its arc
  EXPECT_EQ(Loose(), 0);
  EXPECT_GT(item->Tf().Position().y, 1.f);
  Frames(10);
  EXPECT_EQ(Loose(), 1);
  EXPECT_EQ(item->Tf().Position(), engine::Vector3(1, 0, 0));
  EXPECT_NEAR(item->Tf().LocalScale().x, 1.f, 1e-5f);

  auto* target = World().CreateObject("Target");
  item->Remove(engine::Ref<engine::Transform>(&target->Tf()), true);
  // Remove takes the item out of the lootable set at once, while the object stays active until its
  // flight ends.
  EXPECT_EQ(Loose(), 0);
  EXPECT_TRUE(item->Owner().ActiveSelf());
  Frames(60);
  EXPECT_FALSE(item->Owner().ActiveSelf());
  EXPECT_EQ(FreeCoins(), 1u);
  EXPECT_EQ(Medium(), 1u);

  // Gone items are ignored.
  coins->Remove(nullptr, engine::Ref<engine::Transform>(&target->Tf()), false);
  ExpectNoErrors();
}

}  // namespace
}  // namespace looting_test
