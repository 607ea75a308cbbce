#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Time.h"
#include "platform/Notifications.h"
#include "tests/support/EngineTest.h"

namespace {

using platform::LocalNotifications;
using platform::PermissionState;

class NotificationsTest : public brio::testing::EngineTest {};

constexpr const char* kPost = "android.permission.POST_NOTIFICATIONS";

TEST_F(NotificationsTest, PermissionFollowsTheScriptedAnswerAndLogsEachRequest) {
  for (const auto answer : {PermissionState::Granted, PermissionState::Denied, PermissionState::None}) {
    // Each answer needs a fresh world, or the permission and request log of the previous round
    // would remain.
    RestartWorld();
    EXPECT_EQ(LocalNotifications::Permission(kPost), PermissionState::None);
    LocalNotifications::SetRequestAnswer(answer);
    LocalNotifications::RequestPermission(kPost);
    LocalNotifications::RequestPermission(kPost);
    EXPECT_EQ(LocalNotifications::Permission(kPost), answer);
    EXPECT_EQ(LocalNotifications::HasPermission(kPost), answer == PermissionState::Granted);
    // The second request is logged too, even though the first was already answered.
    EXPECT_EQ(LocalNotifications::PermissionRequests(), (std::vector<std::string>{kPost, kPost}));
  }
}

TEST_F(NotificationsTest, ChannelsUpdateByIdAndNotificationsShowOnceTheirInstantPasses) {
  LocalNotifications::RegisterChannel({"default", "Default", "Generic notifications", 3});
  // The same id replaces the entry in place: two channels remain and the first keeps its position.
  LocalNotifications::RegisterChannel({"default", "Renamed", "Generic notifications", 4});
  LocalNotifications::RegisterChannel({"other", "Other", "", 2});
  ASSERT_EQ(LocalNotifications::Channels().size(), 2u);
  EXPECT_EQ(LocalNotifications::Channels()[0].name, "Renamed");
  EXPECT_EQ(LocalNotifications::Channels()[0].importance, 4);

  engine::WallClock::SetUtcNow(1000000.0);
  engine::WallClock::SetLocalOffsetSeconds(3600);
  // The time is given in local seconds and stored as UTC: 1003660 less the offset of 3600 gives
  // 1000060.
  const int a = LocalNotifications::Send("default", "A", "Your Text", 1003600.0 + 60);  // local now + 1 min
  const int b = LocalNotifications::Send("default", "B", "Your Text", 1003600.0 + 3600);
  EXPECT_NE(a, b);
  ASSERT_EQ(LocalNotifications::Scheduled().size(), 2u);
  EXPECT_DOUBLE_EQ(LocalNotifications::Scheduled()[0].fireUtcSeconds, 1000060.0);

  // A later change of the zone does not move the instant a notification stands for.
  engine::WallClock::SetLocalOffsetSeconds(0);
  // One second before A is due.
  engine::WallClock::SetUtcNow(1000059.0);
  EXPECT_TRUE(LocalNotifications::Shown().empty());
  engine::WallClock::SetUtcNow(1000060.0);
  ASSERT_EQ(LocalNotifications::Shown().size(), 1u);
  EXPECT_EQ(LocalNotifications::Shown()[0].title, "A");
  engine::WallClock::SetUtcNow(0);
  EXPECT_EQ(LocalNotifications::Shown().size(), 1u) << "a clock set back takes nothing back";
  // B is still waiting, as its instant is 1003600 UTC.
  EXPECT_EQ(LocalNotifications::Scheduled().size(), 1u);

  LocalNotifications::CancelAll();
  EXPECT_TRUE(LocalNotifications::Scheduled().empty());
  EXPECT_TRUE(LocalNotifications::Shown().empty());
  // The log keeps repeated registrations and is not emptied by CancelAll.
  EXPECT_EQ(LocalNotifications::Calls(), (std::vector<std::string>{"channel default", "channel default",
                                                                   "channel other", "send A", "send B",
                                                                   "cancel all"}));
}

}  // namespace
