// The reminder scheduler against the device stand-in: channel, texts, fire
// times, the order of calls, and how proposals from several sources combine.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/utils/JsonDateTime.h"
#include "engine/Prefs.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "meta/notifications/ServiceNotificationScheduler.h"
#include "platform/Notifications.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::Utils::LocalDateTime;
using Modules::Notifications::ServiceNotificationScheduler;
using platform::LocalNotifications;

constexpr double kUtc = 1767225600.0;  // 2026-01-01T00:00:00Z
constexpr std::int64_t kOffset = 3600;
constexpr int kLocalNow = static_cast<int>(kUtc) + kOffset;

class NotificationSchedulerTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    SetClock();
  }
  static void SetClock() {
    engine::WallClock::SetUtcNow(kUtc);
    engine::WallClock::SetLocalOffsetSeconds(kOffset);
  }
  ServiceNotificationScheduler* Start() {
    auto* s = &World().CreateObject("Notifications")->AddComponent<ServiceNotificationScheduler>();
    World().Frames(1);
    return s;
  }
  // (title, local fire time in whole seconds: a frame has passed since the clock was set) of what is scheduled.
  static std::vector<std::pair<std::string, double>> Pending() {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& n : LocalNotifications::Scheduled()) {
      EXPECT_EQ(n.channelId, "default");
      EXPECT_EQ(n.text, "Your Text");
      out.emplace_back(n.title, std::floor(n.fireLocalSeconds));
    }
    return out;
  }
  static LocalDateTime In(double seconds) { return LocalDateTime::Now().AddSeconds(seconds); }
};

using Pairs = std::vector<std::pair<std::string, double>>;

TEST_F(NotificationSchedulerTest, StartAsksPermissionRegistersTheChannelAndReschedulesThreeTimes) {
  LocalNotifications::SetRequestAnswer(platform::PermissionState::Denied);
  auto* s = Start();
  EXPECT_EQ(ServiceNotificationScheduler::Container().Resolve(), s);
  EXPECT_EQ(LocalNotifications::PermissionRequests(),
            std::vector<std::string>{"android.permission.POST_NOTIFICATIONS"});
  ASSERT_EQ(LocalNotifications::Channels().size(), 1u);
  EXPECT_EQ(LocalNotifications::Channels()[0],
            (platform::NotificationChannel{"default", "Default", "Generic notifications", 3}));
  const std::vector<std::string> once{"cancel all", "send ScheduleNextLaunch"};
  std::vector<std::string> expected{"permission? android.permission.POST_NOTIFICATIONS",
                                    "request android.permission.POST_NOTIFICATIONS", "channel default"};
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(LocalNotifications::Calls(), expected);
  // Without the permission the reminder is still sent; the first start has only the next launch.
  EXPECT_EQ(Pending(), (Pairs{{"ScheduleNextLaunch", kLocalNow + 12 * 3600.0}}));

  // Already granted: no request.
  RestartWorld();
  SetClock();
  LocalNotifications::SetPermission(ServiceNotificationScheduler::kPermission, platform::PermissionState::Granted);
  Start();
  EXPECT_TRUE(LocalNotifications::PermissionRequests().empty());
}

TEST_F(NotificationSchedulerTest, StoredTimesAheadAreScheduledAndPassedOnesAreNot) {
  struct Case {
    int daily, passive;
    Pairs expected;
  };
  const double next = kLocalNow + 12 * 3600.0;
  const std::vector<Case> cases{
      {kLocalNow + 3600, 0, {{"ScheduleNextLaunch", next}, {"ScheduleDailyOffer", kLocalNow + 3600.0}}},
      {kLocalNow - 3600, kLocalNow + 60,
       {{"ScheduleNextLaunch", next}, {"SchedulePassiveIncome", kLocalNow + 60.0}}},
      {kLocalNow, kLocalNow, {{"ScheduleNextLaunch", next}}},  // now is not after now
  };
  for (const auto& c : cases) {
    RestartWorld();
    SetClock();
    engine::Prefs::SetInt("PushTimeDailyOffer", c.daily);
    engine::Prefs::SetInt("PushTimePassiveIncome", c.passive);
    Start();
    EXPECT_EQ(Pending(), c.expected) << c.daily << " " << c.passive;
  }
}

TEST_F(NotificationSchedulerTest, EachSourceKeepsItsNewestProposalAndTheEarliestIsStored) {
  auto* s = Start();
  LocalNotifications::ClearCalls();
  s->UpdatePassiveIncomeReadyTime(In(-1), "venue0");  // the past: dropped
  s->UpdatePassiveIncomeReadyTime(In(0), "venue0");   // now: not later than now
  EXPECT_TRUE(LocalNotifications::Calls().empty());
  EXPECT_EQ(s->PassiveIncomeReadyTimestamp.Value(), 0);

  s->UpdatePassiveIncomeReadyTime(In(600), "venue0");
  EXPECT_EQ(s->PassiveIncomeReadyTimestamp.Value(), kLocalNow + 600);
  EXPECT_EQ(engine::Prefs::GetInt("PushTimePassiveIncome"), kLocalNow + 600) << "stored at once";
  EXPECT_EQ(LocalNotifications::Calls(),
            (std::vector<std::string>{"cancel all", "send ScheduleNextLaunch", "send SchedulePassiveIncome"}));

  s->UpdatePassiveIncomeReadyTime(In(300), "venue1");
  EXPECT_EQ(s->PassiveIncomeReadyTimestamp.Value(), kLocalNow + 300) << "an earlier proposal takes the place";
  // Venue 1 is collected: its reminder moves later, venue 0's earlier one stands.
  s->UpdatePassiveIncomeReadyTime(In(900), "venue1");
  EXPECT_EQ(s->PassiveIncomeReadyTimestamp.Value(), kLocalNow + 600);
  // Venue 0 is collected as well.
  s->UpdatePassiveIncomeReadyTime(In(1200), "venue0");
  EXPECT_EQ(s->PassiveIncomeReadyTimestamp.Value(), kLocalNow + 900);
  EXPECT_EQ(s->DailyOfferReadyTimestamp.Value(), 0) << "each kind judged on its own";

  // A change moves the next-launch reminder to 12 hours after it.
  engine::WallClock::SetUtcNow(kUtc + 100);
  s->UpdateDailyOfferReadyTime(In(86400), "action");
  EXPECT_EQ(Pending(), (Pairs{{"ScheduleNextLaunch", kLocalNow + 100 + 12 * 3600.0},
                              {"ScheduleDailyOffer", kLocalNow + 100 + 86400.0},
                              {"SchedulePassiveIncome", kLocalNow + 900.0}}));

  // Across a restart the sources are remembered: venue 0 moving later still frees its place.
  RestartWorld();
  engine::WallClock::SetUtcNow(kUtc + 100);
  engine::WallClock::SetLocalOffsetSeconds(kOffset);
  s = Start();
  EXPECT_EQ(s->PassiveIncomeReadyTimestamp.Value(), kLocalNow + 900);
  s->UpdatePassiveIncomeReadyTime(In(2000), "venue1");
  EXPECT_EQ(s->PassiveIncomeReadyTimestamp.Value(), kLocalNow + 1200);
  // Once a pending time has passed, it no longer holds others back.
  engine::WallClock::SetUtcNow(kUtc + 1300);
  s->UpdatePassiveIncomeReadyTime(In(5000), "venue0");
  EXPECT_EQ(s->PassiveIncomeReadyTimestamp.Value(), kLocalNow + 100 + 2000);
}

TEST_F(NotificationSchedulerTest, DamagedStoredSourcesAreLoggedAndTheStoredTimeKept) {
  engine::Prefs::SetInt("PushTimeDailyOffer", kLocalNow + 500);
  engine::Prefs::SetString("PushTimeDailyOffer.sources", "{\"a\": [[[[");
  auto* s = Start();
  EXPECT_EQ(s->DailyOfferReadyTimestamp.Value(), kLocalNow + 500);
  EXPECT_FALSE(Logged(engine::LogType::Error).empty());
  s->UpdateDailyOfferReadyTime(In(1000), "action");
  EXPECT_EQ(s->DailyOfferReadyTimestamp.Value(), kLocalNow + 500) << "the time of unknown source stays pending";
}

}  // namespace
