#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "app/QuestsDemo.h"
#include "tests/app/RunHelpers.h"

namespace {

using brio::testing::Has;

// The demo level's quests: the delivery, the player's first level and the
// oven's upgrade (its hint until the gems come, then its arrow) complete in
// that order, each printed with its console line; the first achievement is
// collected from its window and unlocks the second. A second run continues
// at the open step and pays no achievement again.
TEST(HeadlessRunQuests, TheRunCompletesThreeStepsAndCollectsTheFirstAchievement) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  std::ostringstream first, second;
  ASSERT_EQ(brio::app::Run(o, first), 0);
  const std::string summaryAfterFirst = brio::app::QuestSummaryLine();
  ASSERT_EQ(brio::app::Run(o, second), 0);
  const std::string a = first.str(), b = second.str();
  const char* inOrder[] = {
      "quests: QuestQueue Enter QuestStackableBatch: step 0 \"Deliver buns to the counter\"",
      "quests: 1 line arrow(s); to Counter from ",
      "quests: step 0 completed: QuestStackableBatch \"Deliver buns to the counter\" (QuestQueue Exit "
      "QuestStackableBatch)",
      "quests: step 1 completed: QuestNodeLevelCount \"Reach level 1\" 1/1",
      "quests: QuestQueue Enter QuestNodeLevel: step 2 \"Upgrade the oven\"",
      "quests: hint shown: the upgrade is not affordable yet",
      "quests: hint gone",
      "quests: 1 line arrow(s); to OvenUpgradeZone from ",
      "quests: step 2 completed: QuestNodeLevel \"Upgrade the oven\"",
      "quests: QuestQueue Enter QuestLootAmount: step 3 \"Save coins\"",
      "achievements: window opened with 1 card(s); \"Earn 10 coins\" 10 / 10 ready",
      "achievements: collected \"EarnCoins10\": 5 Medals (balance 5); \"EarnCoins500\" unlocks: yes",
      "quests completed: 3 of 4 (current: QuestLootAmount \"Save coins\" ",
      "achievements: EarnCoins10 collected (10/10), EarnCoins500 pending (",
      "errors: 0",
  };
  std::size_t at = 0;
  for (const char* line : inOrder) {
    const std::size_t found = a.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << a;
    at = found;
  }
  // Asked for after the run's world ended: the last line the run computed.
  EXPECT_TRUE(Has(summaryAfterFirst, "quests completed: 3 of 4 (current: QuestLootAmount")) << summaryAfterFirst;

  for (const char* line : {"quests: the queue stands at step 3", "quests: QuestQueue Enter QuestLootAmount: step 3",
                           "achievements: EarnCoins10 collected (10/10)", "errors: 0"})
    EXPECT_TRUE(Has(b, line)) << line << "\n" << b;
  EXPECT_FALSE(Has(b, "step 0 completed")) << b;
  EXPECT_FALSE(Has(b, "Medals")) << b;
}

}  // namespace
