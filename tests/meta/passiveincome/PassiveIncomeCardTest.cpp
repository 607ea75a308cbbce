// A venue's passive income: amounts and labels, both collections, the
// reminder it proposes, kills at each step of a collection, and the wall clock
// moved either way under the income, a daily action and their reminders.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/analytics/AAnalyticsProvider.h"
#include "core/analytics/EventPassiveIncomeCollected.h"
#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Prefs.h"
#include "engine/Time.h"
#include "meta/notifications/ServiceNotificationScheduler.h"
#include "meta/passiveincome/ModelPassiveIncomeCard.h"
#include "meta/rechargeable/RechargeableActions.h"
#include "platform/Notifications.h"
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
  void Services(double utc = kUtc, std::int64_t offset = 0) {
    engine::WallClock::SetUtcNow(utc);
    engine::WallClock::SetLocalOffsetSeconds(offset);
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
  // A daily action with its recharge reminder, as a scene builds it (the handler first).
  Modules::RechargeableActions::RechargeableActionDefinition* DailyAction() {
    using namespace Modules::RechargeableActions;
    auto* node = World().CreateAsset<::Core::Progression::ProgressionNode>("DailyNode", [](auto& p) { p.guid = "daily"; });
    auto* definition = World().CreateAsset<RechargeableActionDefinition>("Daily", [&](auto& d) { d._node = node; });
    auto* o = World().CreateObject("Daily");
    o->AddComponent<RechargeableActionHandler>([&](RechargeableActionHandler& h) { h._definition = definition; });
    auto* model = &o->AddComponent<RechargeableActionModel>([&](RechargeableActionModel& m) { m._definition = definition; });
    o->AddComponent<ScheduleNotificationOnActionRecharged>([&](auto& r) { r._action = model; });
    World().Frames(1, 0.0);
    return definition;
  }
  static std::vector<std::string> ScheduledTitles() {
    std::vector<std::string> out;
    for (const auto& n : platform::LocalNotifications::Scheduled()) out.push_back(n.title);
    return out;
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

// One table over the wall clock's users: at `start` (offset 0) a venue's card
// is opened and a daily action used; 100 s later the clock jumps (and the zone
// may change), and the game restarts. The income counts local readings; the
// cooldown counts between instants; each reminder follows its own source.
TEST_F(PassiveIncomeCardTest, WallClockJumpsNeverPayNegativeOrTwice) {
  struct Case {
    const char* name;
    double utcJump;
    std::int64_t offsetChange;
    int amount;       // shown right after the jump, 100 s of income (rate 1, capacity 1000) before it
    float dailyLeft;  // of the action's 86399 s cooldown
    double start = kUtc;
  };
  const std::vector<Case> cases{
      {"a minute forward", 60, 0, 160, 86239.f},
      {"a day forward", 86400, 0, 1000, 0.f},
      {"a year forward", 365 * 86400.0, 0, 1000, 0.f},
      {"a minute back", -60, 0, 40, 86359.f},
      {"a day back", -86400, 0, 0, 86399.f},  // never more than one cooldown to wait
      {"a year back", -365 * 86400.0, 0, 0, 86399.f},
      {"daylight saving, an hour forward", 0, 3600, 1000, 86299.f},
      {"daylight saving, an hour back", 0, -3600, 0, 86299.f},
      {"a zone nine hours east", 0, 9 * 3600, 1000, 86299.f},
      {"a zone five hours west", 0, -5 * 3600, 0, 86299.f},
      // The daily reminder lies past 2038: it saturates instead of wrapping into the past.
      {"a minute forward near the 32-bit limit", 60, 0, 160, 86239.f, static_cast<double>(INT_MAX) - 2000},
  };
  for (const auto& c : cases) {
    RestartWorld();
    engine::Prefs::DeleteAll();
    engine::Prefs::Save();
    Services(c.start, 0);
    auto* card = Card(0, 1.f, 1000, 1);
    DailyAction()->Performed.Emit();
    World().Frames(1, 0.0);
    const double utc = engine::WallClock::UtcNowSeconds() + 100 + c.utcJump;
    RestartWorld();
    Services(utc, c.offsetChange);
    card = Card(0, 1.f, 1000, 1);
    auto* daily = DailyAction();
    EXPECT_EQ(card->LabelCurrentAccumulations.Value(), std::to_string(c.amount)) << c.name;
    EXPECT_GE(card->FillProgress.Value(), 0.f) << c.name;
    EXPECT_EQ(daily->InCooldown.Value(), c.dailyLeft > 0.f) << c.name;
    EXPECT_NEAR(daily->RemainingTime.Value(), c.dailyLeft, 0.05f) << c.name;

    const auto localNow = static_cast<std::int64_t>(std::floor(engine::WallClock::LocalNowSeconds()));
    const auto at = [&](double in) { return static_cast<int>(std::min<std::int64_t>(localNow + static_cast<std::int64_t>(in), INT_MAX)); };
    EXPECT_EQ(scheduler->PassiveIncomeReadyTimestamp.Value(), at(1000)) << c.name;
    if (c.dailyLeft > 0.f) {
      EXPECT_EQ(scheduler->DailyOfferReadyTimestamp.Value(), at(c.dailyLeft)) << c.name;
    }
    std::vector<std::string> titles{"ScheduleNextLaunch"};
    if (c.dailyLeft > 0.f) titles.push_back("ScheduleDailyOffer");
    titles.push_back("SchedulePassiveIncome");
    EXPECT_EQ(ScheduledTitles(), titles) << c.name;

    card->BtnCollect.Emit();
    EXPECT_EQ(Balance(), c.amount) << c.name;
    EXPECT_EQ(scheduler->PassiveIncomeReadyTimestamp.Value(), at(1000)) << c.name;
    // After a set-back the stamp is now, so income accrues again at once.
    Advance(5);
    card->Refresh();
    EXPECT_EQ(card->LabelCurrentAccumulations.Value(), "5") << c.name;
  }
}

// The labels are built only when what they show from changed: each row
// changes one input between two refreshes of the same second.
TEST_F(PassiveIncomeCardTest, LabelsFollowEveryChangeOfTheirInputsWithinOneSecond) {
  struct Case {
    const char* name;
    void (*change)(ModelPassiveIncomeCard&);
    const char *accumulations, *percent, *timeToCollect;
    bool canCollect;
  };
  const Case cases[] = {
      {"nothing", [](ModelPassiveIncomeCard&) {}, "10/100", "10%", "00:10", false},
      {"capacity", [](ModelPassiveIncomeCard& c) { c.Data.capacity = 50; }, "10/50", "20%", "00:10", false},
      {"minimum", [](ModelPassiveIncomeCard& c) { c.Data.minGet = 5; }, "10/100", "10%", "00:00", true},
      {"rate", [](ModelPassiveIncomeCard& c) { c.Data.incomePerSecond = 2.f; }, "20/100", "20%", "00:00", true},
      {"a second", [](ModelPassiveIncomeCard&) { Advance(1); }, "11/100", "11%", "00:09", false},
  };
  int level = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto* card = Card(level++, 1.f, 100, 20);
    Advance(10);
    card->Refresh();
    ASSERT_EQ(card->LabelAccumulations.Value(), "10/100");
    k.change(*card);
    card->Refresh();
    EXPECT_EQ(card->LabelAccumulations.Value(), k.accumulations);
    EXPECT_EQ(card->LabelFillProgress.Value(), k.percent);
    EXPECT_EQ(card->LabelTimeToCollect.Value(), k.timeToCollect);
    EXPECT_EQ(card->CanCollect.Value(), k.canCollect);
    engine::WallClock::SetUtcNow(kUtc);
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

// A kill at each step of a collection: with the window open, right after the
// press (no frame has run since), and a frame later. Across both runs the
// income is paid once, and the venue's stamp and reminder are never lost.
TEST_F(PassiveIncomeCardTest, AKillAtEachStepOfACollectionPaysOnceAndKeepsItsStamps) {
  enum class Step { WindowOpen, RightAfterThePress, AFrameLater };
  for (Step step : {Step::WindowOpen, Step::RightAfterThePress, Step::AFrameLater}) {
    RestartWorld();
    engine::Prefs::DeleteAll();
    engine::Prefs::Save();
    Services();
    auto* card = Card(3, 1.f, 1000, 1);
    Advance(100);
    card->Refresh();
    const bool collected = step != Step::WindowOpen;
    if (collected) card->BtnCollect.Emit();
    if (step == Step::AFrameLater) World().Frames(1, 0.0);
    const double utc = engine::WallClock::UtcNowSeconds();
    KillAndRestartWorld();
    Services(utc);
    const int stamp = static_cast<int>(kUtc) + (collected ? 100 : 0);
    const int name = static_cast<int>(step);
    EXPECT_EQ(Balance(), collected ? 100 : 0) << name;
    EXPECT_EQ(engine::Prefs::GetInt("CollectTime3"), stamp) << name;
    EXPECT_EQ(scheduler->PassiveIncomeReadyTimestamp.Value(), stamp + 1000) << name;
    card = Card(3, 1.f, 1000, 1);
    EXPECT_EQ(card->LabelCurrentAccumulations.Value(), collected ? "0" : "100") << name;
    card->BtnCollect.Emit();
    EXPECT_EQ(Balance(), 100) << "paid once over both runs, step " << name;
  }
}

}  // namespace
