/*
 * Exercises an account that holds one balance per kind and keeps it in the engine's preferences
 * under the account id followed by the kind's guid. A balance is loaded or created the first time
 * its kind is asked for, and later changes are written to the store. Receive and Pay apply without
 * checking, while CanPay and TryPay add up each kind before deciding.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/mvvm/Listener.h"
#include "engine/Prefs.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"
#include "tests/world/looting/LootKinds.h"
#include "world/looting/LootAccount.h"
#include "world/looting/LootEntry.h"
#include "world/looting/LootableDefinition.h"

namespace {

using ::World::Looting::LootableDefinition;
using ::World::Looting::LootAccount;
using ::World::Looting::LootEntry;
using engine::Prefs;

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

using LootAccountTest = brio::testing::LootKindsTest;

TEST_F(LootAccountTest, ABalanceIsMadeOnFirstUseStoredAtOnceAndSharedAfterwards) {
  EXPECT_EQ(coins->RichTextIcon(), "<sprite name=coin>");
  LootAccount account("__inventory_");
  EXPECT_FALSE(Prefs::HasKey("__inventory_c01"));
  auto& balance = account.GetBalance(coins);
  EXPECT_EQ(balance.Value(), 0);
  EXPECT_TRUE(Prefs::HasKey("__inventory_c01"));
  EXPECT_EQ(&account.GetBalance(coins), &balance);
  EXPECT_FALSE(Prefs::HasKey("__inventory_g02"));  // loaded one kind at a time

  account.Receive(coins, 120);
  EXPECT_EQ(Prefs::GetInt("__inventory_c01", -1), 120);

  // Another account id keeps its own balances; a stored value is loaded.
  Prefs::SetInt("upgrade_n7g02", 33);
  // There is no separator in the key: upgrade_n7 and g02 give upgrade_n7g02.
  LootAccount zone("upgrade_n7");
  EXPECT_EQ(zone.GetBalance(gems).Value(), 33);
  EXPECT_EQ(zone.GetBalance(coins).Value(), 0);

  RestartWorld();
  // The kinds have to be made again for the new world, and it is the unchanged guid c01 that finds
  // the stored 120.
  MakeKinds();
  LootAccount again("__inventory_");
  EXPECT_EQ(again.GetBalance(coins).Value(), 120);
}

TEST_F(LootAccountTest, ReceiveAndPayNeverRefuseAndSaturateAtTheEndsOfInt) {
  LootAccount account("a_");
  int notified = 0;
  account.GetBalance(coins).AddListener(Core::MVVM::Listener<int>([&](const int&) { ++notified; }));
  notified = 0;
  account.Receive(coins, 0);  // no change: nobody hears it
  EXPECT_EQ(notified, 0);

  account.Receive(std::vector<LootEntry>{{coins, 5}, {gems, 2}, {coins, 10}});
  EXPECT_EQ(account.GetBalance(coins).Value(), 15);
  EXPECT_EQ(account.GetBalance(gems).Value(), 2);
  account.Pay(LootEntry(gems, 7));  // no check
  EXPECT_EQ(account.GetBalance(gems).Value(), -5);

  account.Receive(coins, kMax);
  EXPECT_EQ(account.GetBalance(coins).Value(), kMax);
  account.Receive(coins, 1);
  EXPECT_EQ(account.GetBalance(coins).Value(), kMax);
  // From -5 the first payment already goes past the lower end, as -5 - 2147483647 is below
  // -2147483648; the second starts at the end and stays there.
  account.Pay(gems, kMax);
  account.Pay(gems, kMax);
  EXPECT_EQ(account.GetBalance(gems).Value(), kMin);
  // The negative of kMin does not fit in an int, so a plain int negation would overflow here.
  account.Pay(coins, kMin);  // paying a negative amount credits, still saturating
  EXPECT_EQ(account.GetBalance(coins).Value(), kMax);
  EXPECT_EQ(Prefs::GetInt("a_g02", 0), kMin);
}

TEST_F(LootAccountTest, CanPayAndTryPaySumEachKindAndPayAllOrNothing) {
  struct Case {
    const char* name;
    int coinBalance, gemBalance;
    std::vector<std::pair<char, int>> price;  // 'c' coins, 'g' gems
    bool payable;
    int coinsAfter, gemsAfter;  // after TryPay
  };
  // Needs are summed by kind: 6 + 6 = 12 is refused at 10 and paid at 12. Twice kMax must count as
  // more than the balance; wrapped in an int it would be -2 and look payable. A balance of -1 does
  // not cover even a price of 0.
  const std::vector<Case> cases = {
      {"empty price", 0, 0, {}, true, 0, 0},
      {"exact", 10, 5, {{'c', 10}, {'g', 5}}, true, 0, 0},
      {"second entry short", 10, 4, {{'c', 10}, {'g', 5}}, false, 10, 4},
      {"first entry short", 9, 5, {{'c', 10}, {'g', 5}}, false, 9, 5},
      {"one kind twice, each covered alone", 10, 0, {{'c', 6}, {'c', 6}}, false, 10, 0},
      {"one kind twice, sum covered", 12, 0, {{'c', 6}, {'c', 6}}, true, 0, 0},
      {"amounts of 0", 0, 0, {{'c', 0}, {'g', 0}}, true, 0, 0},
      {"sums past int", kMax, 0, {{'c', kMax}, {'c', kMax}}, false, kMax, 0},
      {"negative balance", -1, 0, {{'c', 0}}, false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name is part of the account id, so no case loads balances stored by an earlier one.
    LootAccount account(std::string("acc_") + c.name);
    account.GetBalance(coins).SetValue(c.coinBalance);
    account.GetBalance(gems).SetValue(c.gemBalance);
    std::vector<LootEntry> price;
    for (auto [k, amount] : c.price) price.emplace_back(k == 'c' ? coins : gems, amount);
    EXPECT_EQ(account.CanPay(price), c.payable);
    EXPECT_EQ(account.TryPay(price), c.payable);
    EXPECT_EQ(account.GetBalance(coins).Value(), c.coinsAfter);
    EXPECT_EQ(account.GetBalance(gems).Value(), c.gemsAfter);
  }

  LootAccount single("s_");
  single.Receive(coins, 3);
  EXPECT_TRUE(single.CanPay(coins, 3));
  EXPECT_FALSE(single.CanPay(LootEntry(coins, 4)));
}

TEST_F(LootAccountTest, ClearZeroesTheLoadedKindsOnlyAndAKindOfNoneIsRefused) {
  // Stored before the account exists and not asked for until after Clear, so the account has no
  // gems loaded when it clears.
  Prefs::SetInt("p_g02", 40);
  LootAccount account("p_");
  account.Receive(coins, 9);
  account.Clear();
  EXPECT_EQ(account.GetBalance(coins).Value(), 0);
  EXPECT_EQ(Prefs::GetInt("p_c01", -1), 0);
  EXPECT_EQ(Prefs::GetInt("p_g02", -1), 40);  // never loaded: kept
  EXPECT_EQ(account.GetBalance(gems).Value(), 40);

  EXPECT_THROW(account.GetBalance(static_cast<const LootableDefinition*>(nullptr)), std::invalid_argument);
  // The account has 0 coins here, yet the answer is an exception and not a plain refusal.
  EXPECT_THROW(account.TryPay(std::vector<LootEntry>{{coins, 1}, {nullptr, 1}}), std::invalid_argument);
  EXPECT_EQ(account.GetBalance(coins).Value(), 0);
}

}  // namespace
