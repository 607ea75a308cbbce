/*
 * Sells items off a carried stack to a buyer and checks what was taken, what was paid and where
 * the money went. Each call with a stack removes at most one listed item and adds its price to a
 * money pile below the buyer. One test reaches the buyer through an area and its timed exchange
 * pass, the others call it directly. Stacks, item kinds and areas come from the machine fixture,
 * while coins, the income booster and the buyer itself are built here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pooling/PrefabPool.h"
#include "tests/world/stacking/MachineFixture.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootable.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/stacking/ModelStackableBuyer.h"

namespace stacking_test {
namespace {

using World::Looting::LootableDefinition;
using World::Looting::ModelLootableBatch;
using World::Stacking::BuyerConfiguration;
using World::Stacking::ModelStackableBuyer;

class BuyerTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The coin definition points at a component on this template, so the template has to be built
    // before the asset.
    auto* coin = World().CreateTemplate("Coin");
    auto* item = &coin->AddComponent<World::Looting::ModelLootable>();
    coins = World().CreateAsset<LootableDefinition>("Coins", [&](LootableDefinition& d) {
      d.guid = "coins";
      d.template_ = item;
    });
    // Handed to the money pile but not started in these tests, so the amounts paid are the plain
    // listed prices.
    income = World().CreateAsset<BoosterDefinition>("Income", [](BoosterDefinition& b) { b.guid = "income"; });
  }

  // A buyer at the origin with its money pile as a child; `pile` false leaves it without one.
  ModelStackableBuyer& Buyer(std::vector<World::Stacking::BuyFormula> formulas, bool pile = true, bool source = true) {
    auto* config = World().CreateAsset<BuyerConfiguration>("Prices", [&](BuyerConfiguration& c) { c.formulas = formulas; });
    auto* o = World().CreateObject("Buyer");
    if (pile) {
      // The pile is in place before the buyer component is added. Nothing assigns it to the buyer,
      // which finds it among its children and exposes it as Batch().
      World().CreateObject("Buyer/Money", o)->AddComponent<ModelLootableBatch>([&](ModelLootableBatch& b) {
        b.incomeBooster = income;
        b.definition = coins;
      });
    }
    engine::Transform* from = source ? &Point("Till", {0, 1, 3}) : nullptr;
    return o->AddComponent<ModelStackableBuyer>([&](ModelStackableBuyer& b) {
      b.config = config;
      b.appendSource = from;
    });
  }

  LootableDefinition* coins = nullptr;
  BoosterDefinition* income = nullptr;
};

TEST_F(BuyerTest, ItTakesTheLowestListedItemPerCallAndPaysTheFirstPriceOfItsKind) {
  auto* bun = Kind("Bun");
  auto* cup = Kind("Cup");
  auto* tea = Kind("Tea");
  // Bun is listed twice on purpose. The first entry, 5, must win, and the later 9 must have no
  // effect.
  auto& buyer = Buyer({{bun, 5}, {cup, 3}, {bun, 9}});
  ASSERT_NE(buyer.Batch(), nullptr);
  auto& stack = Stack(6);
  Load(stack, tea, 1);
  Load(stack, cup, 1);
  Load(stack, bun, 1);

  // `paid` is the running total in the pile and not the price of one call: 3 for the cup, then 3 +
  // 5 = 8, then still 8. `left` lists the remaining kinds from the bottom up.
  struct Call {
    int paid;
    std::vector<StackableDefinition*> left;
  };
  const Call calls[] = {
      {3, {tea, bun}},  // the cup lies lowest among the listed kinds
      {8, {tea}},       // the bun at its first price
      {8, {tea}},       // nothing listed left: the stack passes unchanged
  };
  for (const Call& c : calls) {
    buyer.OnStack(&stack);
    EXPECT_EQ(buyer.Batch()->Amount.Value(), c.paid);
    std::vector<StackableDefinition*> left;
    for (const auto& item : stack.Stack()) left.push_back(item->Definition.TryGet());
    EXPECT_EQ(left, c.left);
  }
  EXPECT_EQ(buyer.Batch()->Count(), 8);  // a coin per unit, flying in from the till
  // One second lets the sold items finish their way to the buyer. Each kind sold then has one free
  // instance in its pool, so the items were given back and not destroyed.
  World().Frames(60, 1.0 / 60.0);
  EXPECT_EQ(Core::Pooling::PrefabPool<ModelStackable>::Instance(bun->template_.Get()).FreeCount(), 1u);
  EXPECT_EQ(Core::Pooling::PrefabPool<ModelStackable>::Instance(cup->template_.Get()).FreeCount(), 1u);
  ExpectNoErrors();
}

TEST_F(BuyerTest, ItIsReachedThroughAnAreaBoundToItsChannel) {
  auto* bun = Kind("Bun");
  auto& buyer = Buyer({{bun, 2}});
  // Connects the buyer's channel by name to an area at the origin, where the stack also stands.
  // From here on nobody calls OnStack directly.
  Area(buyer.Owner(), "ChannelStack", {0, 0, 0});
  auto& stack = Stack(6);
  Load(stack, bun, 3);
  // Twelve frames of 0.1 s leave room for more passes than the three needed. One bun goes per
  // pass, so the pile ends at 3 * 2 = 6.
  World().Frames(12, 0.1);  // an exchange pass every 0.1 s of real time
  EXPECT_EQ(stack.Count(), 0);
  EXPECT_EQ(buyer.Batch()->Amount.Value(), 6);
}

TEST_F(BuyerTest, WithoutAMoneyPileItTakesNothingAndWithoutASourceItPaysFromItself) {
  auto* bun = Kind("Bun");
  auto& unpaid = Buyer({{bun, 4}}, false);
  // The log accumulates over the test: one error for the missing pile here, and a second one
  // further down for the missing source.
  EXPECT_EQ(Logged(engine::LogType::Error).size(), 1u);
  auto& stack = Stack(6);
  Load(stack, bun, 2);
  unpaid.OnStack(&stack);
  EXPECT_EQ(stack.Count(), 2);  // never taken unpaid
  World().Destroy(&unpaid.Owner());

  auto& buyer = Buyer({{bun, 4}}, true, false);
  EXPECT_EQ(Logged(engine::LogType::Error).size(), 2u);
  // The missing source is reported but does not stop the sale: one bun goes for 4 and the other
  // stays on the stack.
  buyer.OnStack(&stack);
  EXPECT_EQ(stack.Count(), 1);
  EXPECT_EQ(buyer.Batch()->Amount.Value(), 4);
}

}  // namespace
}  // namespace stacking_test
