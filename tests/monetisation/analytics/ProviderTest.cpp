/*
 * Pins the exact SDK calls that analytics records turn into. Tests send records through the
 * fixture's analytics service, and Take() hands back as text the calls made since the last Take(),
 * in order. The tests cover the text per record kind, silence inside the editor, and a provider
 * that fails without stopping a second one. The table test runs its cases in one world, so it
 * depends on Take() leaving nothing behind for the next case.
 */
#include <functional>
#include <limits>

#include "core/analytics/EventBoosterOffer.h"
#include "core/analytics/EventBotOffer.h"
#include "core/analytics/EventMoneyOffer.h"
#include "core/analytics/EventNodeUpgraded.h"
#include "core/analytics/EventPassiveIncomeCollected.h"
#include "core/analytics/EventQuestCompleted.h"
#include "engine/Application.h"
#include "monetisation/ads/EventRewardedSuggested.h"
#include "monetisation/analytics/TrackerRecords.h"
#include "tests/monetisation/analytics/AnalyticsFixture.h"
#include "world/looting/EventLootTransaction.h"

namespace analytics_test {
namespace {

namespace CA = Core::Analytics;
using Monetisation::Analytics::EventGameEnd;
using Monetisation::Analytics::EventLevelTracker;
using World::Looting::EventLootTransaction;
using World::Looting::LootTransactionReason;
using World::Looting::LootTransactionType;

// A record the provider does not know.
class EventUnknown final : public CA::AnalyticsRecord {
  BRIO_ANALYTICS_RECORD(EventUnknown)
};
// A class record matches through its subclasses.
class EventRareMoneyOffer final : public CA::EventMoneyOffer {
 public:
  EventRareMoneyOffer() : EventMoneyOffer(5, 0, true) {}
};

// A record of two kinds: the first kind in the provider's order decides.
class EventQuestAndMoney final : public CA::EventQuestCompleted, public CA::EventMoneyOffer {
 public:
  // The two bases carry different values, so the text shows which one was used: Scene3:Step1_Both
  // comes from the quest part, while the money part would read Level1:Ignore1:Common.
  EventQuestAndMoney() : EventQuestCompleted(3, 1, "Both"), EventMoneyOffer(1, 1, false) {}
};

class ProviderTest : public AnalyticsTest {
 protected:
  // Fixes the reference, place and id so that cases differ just in direction, amount, balance and
  // reason. The reference "impression" appears in no expected flow text.
  EventLootTransaction Loot(LootTransactionType type, int amount, int balance, LootTransactionReason reason) {
    if (coins_ == nullptr)
      coins_ = World().CreateAsset<World::Looting::LootableDefinition>(
          "Coins", [](World::Looting::LootableDefinition& d) { d.guid = "coins"; });
    return EventLootTransaction(type, coins_, amount, balance, reason, "impression", "Till", "till_1");
  }
  World::Looting::LootableDefinition* coins_ = nullptr;
};

TEST_F(ProviderTest, EveryKnownRecordBecomesItsSdkCallsWithItsExactText) {
  using Make = std::function<void(CA::ServiceBrioAnalytics&)>;
  struct Case {
    const char* name;
    Make send;
    // Compared whole and in order; an empty list means the record must cause no call at all.
    Calls calls;
  };
  // Casts raw numbers so that values outside the enum can be sent. The last field of a flow line
  // is a mapped number, not the reason itself: 0 gives 0, 1 gives 2, 2 gives 3, 3 gives 5, and
  // both 4 and -1 fall back to 4.
  const auto reason = [](int v) { return static_cast<LootTransactionReason>(v); };
  // Loot amounts pass through float, which is exact for all whole numbers only up to 2^24:
  // 16777217 becomes 16777216, and the int maximum 2147483647 becomes 2147483648. The record of
  // two kinds is passed as its money part, yet the quest text is expected, so the choice does not
  // follow the type of the reference.
  const Case cases[] = {
      {"quest: its own scene, design and checkpoint",
       [](auto& a) { a.Send(CA::EventQuestCompleted(2, 7, "Carry buns")); },
       {"design QuestCompleted:Scene2:Step7_Carry buns", "checkpoint QuestCompleted:Scene2:Step7_Carry buns"}},
      {"node paid", [](auto& a) { a.Send(CA::EventNodeUpgraded("till", 3, false)); },
       {"design NodeUpgraded:Scene4:till:Level3:Paid"}},
      {"node rewarded", [](auto& a) { a.Send(CA::EventNodeUpgraded("oven", -1, true)); },
       {"design NodeUpgraded:Scene4:oven:Level-1:Rewarded"}},
      {"bot offer", [](auto& a) { a.Send(CA::EventBotOffer()); }, {"design RewardedOfferBot:Scene4"}},
      {"booster offer", [](auto& a) { a.Send(CA::EventBoosterOffer("Speed")); },
       {"design RewardedOfferBooster:Scene4:Speed"}},
      {"rare money offer", [](auto& a) { a.Send(CA::EventMoneyOffer(2, 1, true)); },
       {"design RewardedOfferMoney:Scene4:Level2:Ignore1:Rare"}},
      {"common money offer", [](auto& a) { a.Send(CA::EventMoneyOffer(0, 12, false)); },
       {"design RewardedOfferMoney:Scene4:Level0:Ignore12:Common"}},
      {"a subclass of a class record", [](auto& a) { a.Send(EventRareMoneyOffer()); },
       {"design RewardedOfferMoney:Scene4:Level5:Ignore0:Rare"}},
      {"passive income rewarded", [](auto& a) { a.Send(CA::EventPassiveIncomeCollected(1500, true)); },
       {"design PassiveIncomeCollected:Scene4:Amount1500:Rewarded"}},
      {"passive income", [](auto& a) { a.Send(CA::EventPassiveIncomeCollected(0, false)); },
       {"design PassiveIncomeCollected:Scene4:Amount0:Common"}},
      {"spend for progression",
       [&](auto& a) { a.Send(Loot(LootTransactionType::Spend, 50, 120, LootTransactionReason::Progression)); },
       {"flow Sink Coins 50 120 Till till_1 3"}},
      {"get after a video", [&](auto& a) { a.Send(Loot(LootTransactionType::Get, 8, 128, reason(0))); },
       {"flow Source Coins 8 128 Till till_1 0"}},
      {"get from the shop", [&](auto& a) { a.Send(Loot(LootTransactionType::Get, 1, 2, reason(1))); },
       {"flow Source Coins 1 2 Till till_1 2"}},
      {"other", [&](auto& a) { a.Send(Loot(LootTransactionType::Spend, 1, 2, reason(3))); },
       {"flow Sink Coins 1 2 Till till_1 5"}},
      {"a reason past the table", [&](auto& a) { a.Send(Loot(LootTransactionType::Get, 1, 2, reason(4))); },
       {"flow Source Coins 1 2 Till till_1 4"}},
      {"a negative reason", [&](auto& a) { a.Send(Loot(LootTransactionType::Get, 1, 2, reason(-1))); },
       {"flow Source Coins 1 2 Till till_1 4"}},
      {"amounts as floats",
       [&](auto& a) { a.Send(Loot(LootTransactionType::Get, 16'777'217, std::numeric_limits<int>::max(), reason(2))); },
       {"flow Source Coins 16777216 2147483648 Till till_1 3"}},
      {"level 0", [](auto& a) { a.Send(EventLevelTracker(0)); }, {"level_started 0"}},
      {"level 1", [](auto& a) { a.Send(EventLevelTracker(1)); }, {"level_completed", "level_started 1"}},
      {"game end", [](auto& a) { a.Send(EventGameEnd()); }, {"checkpoint game_ended"}},
      {"rewarded suggested", [](auto& a) { a.Send(Monetisation::Ads::EventRewardedSuggested("Offer_Offer_MoneyBundle")); },
       {"rv_suggested Offer_Offer_MoneyBundle"}},
      {"two kinds: the first in the order",
       [](auto& a) { a.SendRecord(static_cast<const CA::EventMoneyOffer&>(EventQuestAndMoney())); },
       {"design QuestCompleted:Scene3:Step1_Both", "checkpoint QuestCompleted:Scene3:Step1_Both"}},
      {"unknown", [](auto& a) { a.Send(EventUnknown()); }, {}},
  };
  // Offer, node and income texts take the scene from here and read Scene4; quest records bring
  // their own, 2 and 3 in the table. The lambdas run in the loop below, so setting it after the
  // table is built is early enough.
  sceneManager->Current.SetValue(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.send(*analytics);
    EXPECT_EQ(Take(), c.calls);
  }
  ExpectNoErrors();
}

TEST_F(ProviderTest, InsideTheEditorNothingIsSent) {
  // The flag is cleared again within the test and the same provider then sends, so it has to be
  // read at send time. A value cached at start would keep the provider silent.
  engine::Application::MutableFacts().isEditor = true;
  analytics->Send(CA::EventBotOffer());
  analytics->Send(EventLevelTracker(3));
  analytics->Send(Loot(LootTransactionType::Get, 1, 1, LootTransactionReason::Other));
  EXPECT_TRUE(Take().empty());
  engine::Application::MutableFacts().isEditor = false;
  analytics->Send(CA::EventBotOffer());
  // Just the last record arrives: the three sent in the editor are dropped, not queued. Scene0
  // appears because this test sets no current scene.
  EXPECT_EQ(Take(), (Calls{"design RewardedOfferBot:Scene0"}));
}

// Another provider, to see what the fan-out still delivers.
class CountingProvider final : public CA::AAnalyticsProvider {
  BRIO_COMPONENT(CountingProvider, CA::AAnalyticsProvider)
 public:
  void Send(const CA::AnalyticsRecord&) override { ++received; }
  int received = 0;
};

TEST_F(ProviderTest, WithoutASceneManagerTheProviderFailsAloneAndIsLogged) {
  auto& other = World().CreateObject("Other")->AddComponent<CountingProvider>();
  World().Destroy(sceneManager);
  World().Frames(1);
  // Discards whatever was recorded while the world changed, so the empty check below covers the
  // one send.
  Take();
  analytics->Send(CA::EventBotOffer());
  EXPECT_TRUE(Take().empty());
  // The failure must stay inside the failing provider; were it to escape the fan-out, a provider
  // further on could miss the record.
  EXPECT_EQ(other.received, 1);
  EXPECT_FALSE(Logged(engine::LogType::Exception).empty());
}

}  // namespace
}  // namespace analytics_test
