/*
 * Checks the price of a node's next level: its labels, the share already paid, and the entries
 * that are finally charged. A price is a list of currency lines whose amounts may be replaced by
 * remote configuration, and the account holds what the player has paid in so far. The table test
 * runs one price through both labels and the progress, so the three must agree on missing, free
 * and overpaid prices. The remaining tests cover composing the charge and converting the older
 * cost field.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/progression/prices/NodeLevelInfo.h"
#include "core/progression/prices/PriceEntry.h"
#include "core/remote/ServiceRemoteConfig.h"
#include "engine/Console.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"
#include "tests/world/looting/LootKinds.h"
#include "world/looting/LootAccount.h"
#include "world/looting/LootableDefinition.h"

namespace {

using Core::Progression::Prices::NodeLevelInfo;
using Core::Progression::Prices::PriceEntry;
using Core::RemoteConfig::ValueProvider::RemoteConfigValueInt;
using ::World::Looting::LootableDefinition;
using ::World::Looting::LootAccount;
using ::World::Looting::LootEntry;

class NodeLevelInfoTest : public brio::testing::LootKindsTest {
 protected:
  void SetUp() override {
    LootKindsTest::SetUp();
    World().CreateAsset<Core::RemoteConfig::ServiceRemoteConfig>("RemoteConfig", [](auto& c) {
      // Remote values win over the authored ones: a line with this key costs 2500 whatever amount
      // it was given. The negative entry below stands for a bad configuration and must be charged
      // as 0.
      c.integers.push_back({"Price/Oven", 2500});
      c.integers.push_back({"Price/Broken", -5});
    });
  }
};

// One line of a price: 'c' coins or 'g' gems, an authored amount, a remote key.
struct Line {
  char kind;
  int amount;
  const char* key = "";
};

TEST_F(NodeLevelInfoTest, LabelsEstimatesAndPaidShareOverOneTableOfPrices) {
  const char* coin = "<sprite name=coin>";
  const char* gem = "<sprite name=gem>";
  // Joins the parts of a label, since the amounts and icons are separate strings and lines are
  // parted by a newline.
  auto s = [](std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& p : parts) out += p;
    return out;
  };
  struct Case {
    const char* name;
    // No price at all differs from an empty one: the first gives empty labels, the second reads
    // FREE. Both count as fully paid.
    std::optional<std::vector<Line>> price;
    int paidCoins, paidGems;  // already in the account
    std::string upgrade, estimate;
    // The sum paid over the sum of the price, with coins and gems added as plain numbers: 500 of
    // 1500 + 20 gives 500/1520.
    float progress;
  };
  // The upgrade label shows the full price and the estimate what is left, so 12400 with 55 paid
  // leaves 12345, shown as 12.3k. Amounts are shortened from 10000 up, to at most one rounded
  // decimal: 1050000 becomes 1.1M. In the surplus case 150 coins against 100 coins and 100 gems
  // give 150/200 = 0.75, although the gems are still owed in full. Overpaying 300 on 100 gives 3,
  // with no cap.
  const std::vector<Case> cases = {
      {"missing price", std::nullopt, 0, 0, "", "", 1.f},
      {"empty price", std::vector<Line>{}, 0, 0, "FREE", "FREE", 1.f},
      {"all lines 0", std::vector<Line>{{'c', 0}, {'g', 0}}, 0, 0, "FREE", "FREE", 1.f},
      {"9999 has no suffix", std::vector<Line>{{'c', 9999}}, 0, 0, s({"9999", coin}), s({"9999", coin}), 0.f},
      {"1500 stays 1500", std::vector<Line>{{'c', 1500}, {'g', 20}}, 500, 0, s({"1500", coin, "\n20", gem}),
       s({"1000", coin, "\n20", gem}), 500.f / 1520.f},
      {"10000 is 10k", std::vector<Line>{{'c', 10000}}, 2500, 0, s({"10k", coin}), s({"7500", coin}), 0.25f},
      {"12345 is 12.3k", std::vector<Line>{{'c', 12400}}, 55, 0, s({"12.4k", coin}), s({"12.3k", coin}),
       55.f / 12400.f},
      {"M step", std::vector<Line>{{'g', 1050000}}, 0, 0, s({"1.1M", gem}), s({"1.1M", gem}), 0.f},
      {"a zero line is left out", std::vector<Line>{{'c', 0}, {'g', 7}}, 0, 0, s({"7", gem}), s({"7", gem}), 0.f},
      {"fully paid", std::vector<Line>{{'c', 100}, {'g', 5}}, 100, 5, s({"100", coin, "\n5", gem}), "FREE", 1.f},
      {"surplus counts for the others", std::vector<Line>{{'c', 100}, {'g', 100}}, 150, 0,
       s({"100", coin, "\n100", gem}), s({"100", gem}), 0.75f},
      {"overpaid is not capped", std::vector<Line>{{'c', 100}}, 300, 0, s({"100", coin}), "FREE", 3.f},
      {"remote amount", std::vector<Line>{{'c', 1, "Price/Oven"}}, 500, 0, s({"2500", coin}), s({"2000", coin}),
       0.2f},
      {"negative remote amount", std::vector<Line>{{'c', 1, "Price/Broken"}, {'g', 10}}, 0, 4, s({"10", gem}),
       s({"6", gem}), 0.4f},
      {"only negative", std::vector<Line>{{'c', 1, "Price/Broken"}}, 0, 0, "FREE", "FREE", 1.f},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeLevelInfo info;
    if (c.price) {
      info.price.emplace();
      // An empty key leaves the authored amount in force, while a known key replaces it.
      for (const Line& l : *c.price) info.price->emplace_back(l.kind == 'c' ? coins : gems, RemoteConfigValueInt(l.key, l.amount));
    }
    // A new account name per case keeps the balances of one case out of the next.
    LootAccount account("upgrade_" + std::to_string(n++));
    account.Receive(coins, c.paidCoins);
    account.Receive(gems, c.paidGems);
    EXPECT_EQ(info.BuildUpgradeLabel(), c.upgrade);
    EXPECT_EQ(info.BuildEstimateLabel(account), c.estimate);
    // Compared exactly, so the expected fractions are written as the same float division.
    EXPECT_EQ(info.CalculateProgress(account), c.progress);
  }
}

TEST_F(NodeLevelInfoTest, ComposePriceKeepsOrderAndZerosAndChargesANegativeRemoteAmountAs0) {
  NodeLevelInfo info;
  info.price = std::vector<PriceEntry>{{gems, 0}, {coins, RemoteConfigValueInt("Price/Oven", 1)},
                                       {gems, RemoteConfigValueInt("Price/Broken", 3)}};
  // Unlike the labels, the composed price keeps lines of 0. The order is that of the price, and
  // Price/Oven turns the authored 1 into 2500.
  EXPECT_EQ(info.ComposePrice(), (std::vector<LootEntry>{{gems, 0}, {coins, 2500}, {gems, 0}}));
  EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Warning, "\"Price/Broken\""));

  // A price of zeros (or one charged as zeros) is paid by any account, and credits nothing.
  LootAccount empty("__inventory_");
  NodeLevelInfo free;
  free.price = std::vector<PriceEntry>{{coins, 0}, {gems, RemoteConfigValueInt("Price/Broken", 3)}};
  // Paying must succeed with nothing in the account, because both lines come to 0.
  EXPECT_TRUE(empty.TryPay(free.ComposePrice()));
  EXPECT_EQ(empty.GetBalance(gems).Value(), 0);

  EXPECT_TRUE(NodeLevelInfo{}.ComposePrice().empty());
  NodeLevelInfo broken;
  // A line without a currency cannot be charged, so composing throws instead of skipping it and
  // making the level cheaper.
  broken.price = std::vector<PriceEntry>{{nullptr, 5}};
  EXPECT_THROW(broken.ComposePrice(), std::invalid_argument);
}

TEST_F(NodeLevelInfoTest, ValidateConvertsTheOlderCostIntoFixedPriceLines) {
  NodeLevelInfo info;
  // The older form holds fixed amounts. Validate moves them into price and empties cost, so the
  // same cost is not kept in two places.
  info.cost = {{coins, 40}, {gems, 2}};
  info.Validate();
  EXPECT_TRUE(info.cost.empty());
  ASSERT_TRUE(info.price.has_value());
  ASSERT_EQ(info.price->size(), 2u);
  EXPECT_EQ(info.price->at(0).currency, engine::Ref<LootableDefinition>(coins));
  // The empty key marks the line as fixed, so remote configuration does not change the converted
  // amount.
  EXPECT_EQ(info.price->at(0).amount.key, "");
  EXPECT_EQ(info.price->at(0).amount.Value(), 40);
  EXPECT_EQ(info.ComposePrice(), (std::vector<LootEntry>{{coins, 40}, {gems, 2}}));

  NodeLevelInfo current;
  // With no older cost to convert, Validate must leave an existing price as it is.
  current.price = std::vector<PriceEntry>{{gems, 9}};
  current.Validate();
  EXPECT_EQ(current.ComposePrice(), (std::vector<LootEntry>{{gems, 9}}));
}

}  // namespace
