// A venue's passive income: amounts and labels, both collections, the
// reminder it proposes, and the wall clock moved either way.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/analytics/AAnalyticsProvider.h"
#include "core/analytics/EventPassiveIncomeCollected.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "engine/Prefs.h"
#include "engine/Time.h"
#include "meta/notifications/ServiceNotificationScheduler.h"
#include "meta/passiveincome/ModelPassiveIncomeCard.h"
#include "tests/support/EngineTest.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ServiceInventory.h"

namespace {

using Modules::PassiveIncome::Core::ModelPassiveIncomeCard;
using Modules::PassiveIncome::Core::PassiveIncomeData;

class RecordingProvider : public Core::Analytics::AAnalyticsProvider {
  BRIO_COMPONENT(RecordingProvider, Core::Analytics::AAnalyticsProvider)

 public:
  std::vector<std::pair<int, bool>> collected;
  void Send(const Core::Analytics::AnalyticsRecord& payload) override {
    if (auto* r = dynamic_cast<const Core::Analytics::EventPassiveIncomeCollected*>(&payload))
      collected.emplace_back(r->Amount, r->IsRewarded);
  }
};

constexpr double kUtc = 1767225600.0;  // 2026-01-01T00:00:00Z

class PassiveIncomeCardTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Services();
  }
  void Services() {
    engine::WallClock::SetUtcNow(kUtc);
    engine::WallClock::SetLocalOffsetSeconds(0);
    auto* o = World().CreateObject("Services");
    o->AddComponent<Core::Analytics::ServiceBrioAnalytics>();
    provider = &o->AddComponent<RecordingProvider>();
    inventory = &o->AddComponent<World::Looting::ServiceInventory>();
    scheduler = &o->AddComponent<Modules::Notifications::ServiceNotificationScheduler>();
    coins = World().CreateAsset<World::Looting::LootableDefinition>("Coins", [](World::Looting::LootableDefinition& d) {
      d.guid = "coins";
      d.iconLabel = "coin";
    });
    World().Frames(1);
  }
  ModelPassiveIncomeCard* Card(int level, float rate, int capacity, int minGet) {
    auto* card = &World().CreateObject("Card")->AddComponent<ModelPassiveIncomeCard>();
    card->Init(level, PassiveIncomeData{coins, rate, capacity, minGet});
    card->Refresh();
    return card;
  }
  static void Advance(double seconds) { engine::WallClock::SetUtcNow(engine::WallClock::UtcNowSeconds() + seconds); }
  int Balance() { return inventory->GetAmount(coins); }

  RecordingProvider* provider = nullptr;
  World::Looting::ServiceInventory* inventory = nullptr;
  Modules::Notifications::ServiceNotificationScheduler* scheduler = nullptr;
  World::Looting::LootableDefinition* coins = nullptr;
};

TEST_F(PassiveIncomeCardTest, AmountsAndLabelsFollowTheTimeSinceTheStamp) {
  struct Case {
    float rate;
    int capacity, minGet;
    double seconds;
    const char *current, *accumulations, *percent, *timeToCollect;
    float fill;
    bool canCollect;
  };
  const std::vector<Case> cases{
      {0.5f, 100, 10, 15, "7", "7/100", "7%", "00:05", 0.07f, false},
      {0.5f, 100, 10, 300, "100", "100/100", "100%", "00:00", 1.f, true},  // capped; minGet reached
      {1.f, 1000, 10, 71, "71", "71/1000", "8%", "00:00", 0.071f, true},  // rounded up
      {1.f, 100, 10, 0, "0", "0/100", "0%", "00:10", 0.f, false},         // first opening
      {1.f, 3, 1, 1, "1", "1/3", "34%", "00:00", 1.f / 3, true},          // exact ceiling of 33.33
      {1.f / 3600, 100, 2, 0, "0", "0/100", "0%", "59:59", 0.f, false},   // just under two hours: hours dropped
      {0.f, 100, 1, 5000, "0", "0/100", "0%", "", 0.f, false},            // no rate: no time shown
      {5.f, 0, 0, 10, "0", "0/0", "0%", "00:00", 0.f, true},              // no capacity: fill 0
  };
  int level = 0;
  for (const auto& c : cases) {
    auto* card = Card(level++, c.rate, c.capacity, c.minGet);
    Advance(c.seconds);
    card->Refresh();
    EXPECT_EQ(card->LabelCurrentAccumulations.Value(), c.current) << c.seconds;
    EXPECT_EQ(card->LabelAccumulations.Value(), c.accumulations) << c.seconds;
    EXPECT_EQ(card->LabelFillProgress.Value(), c.percent) << c.accumulations;
    EXPECT_EQ(card->LabelTimeToCollect.Value(), c.timeToCollect) << c.accumulations;
    EXPECT_FLOAT_EQ(card->FillProgress.Value(), c.fill) << c.accumulations;
    EXPECT_EQ(card->CanCollect.Value(), c.canCollect) << c.accumulations;
    Advance(-c.seconds);
  }
  EXPECT_EQ(ModelPassiveIncomeCard::MinutesSeconds(59.9), "00:59");
  EXPECT_EQ(ModelPassiveIncomeCard::MinutesSeconds(3725), "02:05");
}

TEST_F(PassiveIncomeCardTest, BothCollectionsPayStampAndProposeTheirReminder) {
  auto* card = Card(2, 0.5f, 100, 10);
  EXPECT_EQ(engine::Prefs::GetInt("CollectTime2"), static_cast<int>(kUtc)) << "a first opening stamps now";
  EXPECT_EQ(scheduler->PassiveIncomeReadyTimestamp.Value(), static_cast<int>(kUtc) + 200);
  Advance(300);
  card->BtnCollect.Emit();
  EXPECT_EQ(Balance(), 100);
  EXPECT_EQ(card->CollectTime.Value(), static_cast<int>(kUtc) + 300);
  EXPECT_EQ(engine::Prefs::GetInt("CollectTime2"), static_cast<int>(kUtc) + 300);
  EXPECT_EQ(card->LabelCurrentAccumulations.Value(), "0");
  EXPECT_EQ(scheduler->PassiveIncomeReadyTimestamp.Value(), static_cast<int>(kUtc) + 500)
      << "the collection moves its own reminder later";
  Advance(400);
  card->ApplyReward("impression-7");
  EXPECT_EQ(Balance(), 300) << "doubled";
  EXPECT_EQ(provider->collected, (std::vector<std::pair<int, bool>>{{100, false}, {100, true}}));
  // Nothing accrued: a press pays and stamps nothing.
  card->BtnCollect.Emit();
  EXPECT_EQ(provider->collected.size(), 2u);
  EXPECT_EQ(Balance(), 300);
}

TEST_F(PassiveIncomeCardTest, WallClockJumpsNeverPayNegativeOrTwice) {
  struct Case {
    const char* name;
    double utcJump;
    std::int64_t offsetChange;
    int amount;  // shown right after the jump, 100 s of income (rate 1, capacity 1000) before it
  };
  const std::vector<Case> cases{
      {"a minute forward", 60, 0, 160},
      {"a day forward", 86400, 0, 1000},
      {"a year forward", 365 * 86400.0, 0, 1000},
      {"a minute back", -60, 0, 40},
      {"a day back", -86400, 0, 0},
      {"a year back", -365 * 86400.0, 0, 0},
      {"daylight saving, an hour forward", 0, 3600, 1000},
      {"daylight saving, an hour back", 0, -3600, 0},
      {"a zone nine hours east", 0, 9 * 3600, 1000},
  };
  int level = 0;
  for (const auto& c : cases) {
    engine::WallClock::SetUtcNow(kUtc);
    engine::WallClock::SetLocalOffsetSeconds(0);
    const int before = Balance();
    auto* card = Card(level++, 1.f, 1000, 1);
    Advance(100);
    engine::WallClock::SetUtcNow(engine::WallClock::UtcNowSeconds() + c.utcJump);
    engine::WallClock::SetLocalOffsetSeconds(c.offsetChange);
    card->Refresh();
    EXPECT_EQ(card->LabelCurrentAccumulations.Value(), std::to_string(c.amount)) << c.name;
    EXPECT_GE(card->FillProgress.Value(), 0.f) << c.name;
    card->BtnCollect.Emit();
    EXPECT_EQ(Balance() - before, c.amount) << c.name;
    // After a set-back the stamp is now, so income accrues again at once.
    Advance(5);
    card->Refresh();
    EXPECT_EQ(card->LabelCurrentAccumulations.Value(), "5") << c.name;
  }
}

TEST_F(PassiveIncomeCardTest, AStampNearThe32BitLimitSaturatesInsteadOfWrapping) {
  engine::WallClock::SetUtcNow(static_cast<double>(INT_MAX) - 50);
  auto* card = Card(0, 1.f, 1000, 1);
  Advance(40);
  card->Refresh();
  EXPECT_EQ(card->LabelCurrentAccumulations.Value(), "40");
  Advance(100);  // past 2038: the timestamp saturates, the income stops, nothing wraps negative
  card->Refresh();
  EXPECT_EQ(card->LabelCurrentAccumulations.Value(), "50");
  card->BtnCollect.Emit();
  EXPECT_EQ(Balance(), 50);
}

TEST_F(PassiveIncomeCardTest, ARestartAfterACollectionKeepsTheStampAndPaysNothingAgain) {
  auto* card = Card(1, 1.f, 1000, 1);
  Advance(100);
  card->BtnCollect.Emit();
  ASSERT_EQ(Balance(), 100);
  RestartWorld();
  Services();
  engine::WallClock::SetUtcNow(kUtc + 100);
  card = Card(1, 1.f, 1000, 1);
  EXPECT_EQ(card->LabelCurrentAccumulations.Value(), "0");
  EXPECT_EQ(Balance(), 100);
  card->BtnCollect.Emit();
  EXPECT_EQ(Balance(), 100);
}

}  // namespace
