/*
 * Checks two trackers that report progress once and remember it in the preferences: the highest
 * level reached and the end of the game. The preferences outlive Restart(), which plays the part
 * of closing and reopening the game, so a repeat after it must stay silent. When the analytics
 * service is absent, neither tracker may count its report as made.
 */
#include "engine/Prefs.h"
#include "monetisation/analytics/GameEndTracker.h"
#include "monetisation/analytics/LevelTracker.h"
#include "tests/monetisation/analytics/AnalyticsFixture.h"

namespace analytics_test {
namespace {

using Monetisation::Analytics::GameEndTracker;
using Monetisation::Analytics::LevelTracker;

class TrackerTest : public AnalyticsTest {
 protected:
  // Sets the level before the component starts, then runs the frame that starts it, so a report
  // that is due has been made when this returns.
  LevelTracker& Level(int curLevel) {
    auto& t = World().CreateObject("LevelTracker")->AddComponent<LevelTracker>([&](LevelTracker& l) { l.curLevel = curLevel; });
    World().Frames(1);  // started
    return t;
  }
  // The fixed guid ties a node made after Restart() to the progress stored before it.
  Core::Progression::ProgressionNode* QuestNode() {
    return World().CreateAsset<Core::Progression::ProgressionNode>(
        "quests", [](Core::Progression::ProgressionNode& n) { n.guid = "quests"; });
  }
  // Runs no frame: tests expect the report of a game already past step 5 as soon as this returns.
  GameEndTracker& GameEnd(Core::Progression::ProgressionNode* node) {
    return World().CreateObject("GameEnd")->AddComponent<GameEndTracker>([&](GameEndTracker& g) {
      g.nodeQuestQueue = node;
      g.gameEndStep = 5;
    });
  }
};

TEST_F(TrackerTest, ALevelIsReportedOnlyWhenItRaisesTheStoredMaximum) {
  struct Case {
    const char* name;
    int stored;  // -1: nothing stored
    int curLevel;
    Calls calls;
    int after;
  };
  const Case cases[] = {
      {"fresh install, level 0", -1, 0, {}, 0},
      {"fresh install, level 1", -1, 1, {"level_completed", "level_started 1"}, 1},
      {"below the maximum", 3, 2, {}, 3},
      {"at the maximum", 3, 3, {}, 3},
      {"above the maximum", 3, 4, {"level_completed", "level_started 4"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    // Without this a -1 case would meet the maximum left by the case before it.
    engine::Prefs::DeleteAll();
    if (c.stored >= 0) engine::Prefs::SetInt(LevelTracker::kMaxLevelKey, c.stored);
    auto& t = Level(c.curLevel);
    EXPECT_EQ(Take(), c.calls);
    EXPECT_EQ(t.Level.Value(), c.after);
    // The -5 fallback tells a missing key from a stored 0, so even the silent level 0 case must
    // write its maximum.
    EXPECT_EQ(engine::Prefs::GetInt(LevelTracker::kMaxLevelKey, -5), c.after);
  }
}

TEST_F(TrackerTest, ALevelReportedOnceStaysReportedAcrossARestart) {
  Level(2);
  EXPECT_EQ(Take(), (Calls{"level_completed", "level_started 2"}));
  Restart();
  Level(2);
  Level(1);
  EXPECT_TRUE(Take().empty());
}

TEST_F(TrackerTest, TheGameEndIsSentOnceWhenTheQuestQueueReachesTheEndStep) {
  auto* node = QuestNode();
  node->Progress.SetValue(3);
  auto& t = GameEnd(node);
  EXPECT_TRUE(Take().empty());
  ASSERT_NE(t.QuestQueueStep(), nullptr);
  node->Progress.SetValue(5);
  EXPECT_EQ(Take(), (Calls{"checkpoint game_ended"}));
  EXPECT_TRUE(t.Done.Value());
  node->Progress.SetValue(6);
  EXPECT_TRUE(Take().empty());

  Restart();
  node = QuestNode();
  EXPECT_EQ(node->Progress.Value(), 6);
  auto& again = GameEnd(node);
  EXPECT_TRUE(again.Done.Value()) << "stored";
  node->Progress.SetValue(9);
  EXPECT_TRUE(Take().empty());
}

TEST_F(TrackerTest, AGameAlreadyPastTheEndReportsOnItsFirstStartAndADestroyedTrackerHearsNothing) {
  auto* node = QuestNode();
  node->Progress.SetValue(7);
  // Taken before the tracker subscribes, so an equal count after its destruction shows that it
  // unsubscribed.
  const auto listeners = node->Progress.ListenerCount();
  auto& t = GameEnd(node);
  EXPECT_EQ(Take(), (Calls{"checkpoint game_ended"}));
  World().Destroy(&t.Owner());
  World().Frames(1);
  EXPECT_EQ(node->Progress.ListenerCount(), listeners);
}

TEST_F(TrackerTest, WithoutTheAnalyticsServiceNothingIsStoredAndTheRecordComesLater) {
  World().Destroy(analytics);
  World().Frames(1);
  auto* node = QuestNode();
  node->Progress.SetValue(5);
  auto& t = GameEnd(node);
  auto& level = Level(3);
  EXPECT_FALSE(Logged(engine::LogType::Exception).empty()) << "the locator's error";
  EXPECT_FALSE(t.Done.Value());
  // Stored as 0, not missing: a missing key would give -1.
  EXPECT_EQ(engine::Prefs::GetInt(GameEndTracker::kDoneKey, -1), 0);
  EXPECT_EQ(level.Level.Value(), 0);

  auto* services = World().CreateObject("Analytics again");
  services->AddComponent<Core::Analytics::ServiceBrioAnalytics>();
  // The step from 5 to 6 gives the tracker another chance to report, now that a service exists.
  node->Progress.SetValue(6);
  EXPECT_EQ(Take(), (Calls{"checkpoint game_ended"}));
  EXPECT_TRUE(t.Done.Value());
}

}  // namespace
}  // namespace analytics_test
