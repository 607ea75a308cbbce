/*
 * Checks the scene manager from creation to a playable level. It stores the level index, shows the
 * splash, waits 300 ms, loads the loader scene and then the level, runs the level at 15 times
 * speed for two real seconds, and finally restores normal speed, hides the splash and reports
 * ready. Tests step the world in fixed frames and read the scenes, the time scale, the stored
 * preference and a journal the test scenes write to. The later ones break this sequence with bad
 * indexes, failures, destruction or a second load.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Prefs.h"
#include "tests/core/services/startup/StartupFixture.h"

namespace startup_test {

using SceneManagerTest = StartupTest;

TEST_F(SceneManagerTest, CreationBindsCurrentShowsTheSplashWritesTheSettingsAndStartsTheLoad) {
  auto& sm = BringUp();
  EXPECT_EQ(ServiceSceneManager::Container().Resolve(), &sm);
  EXPECT_EQ(sm.Current.Value(), 0);
  EXPECT_TRUE(engine::Prefs::HasKey("Current"));
  // The fallback of -1 cannot be mistaken for a stored 0.
  EXPECT_EQ(engine::Prefs::GetInt("Current", -1), 0);
  ASSERT_NE(Splash(), nullptr);
  EXPECT_TRUE(Splash()->Visible.Value());
  EXPECT_EQ(Splash()->Message.Value(), "PLEASE WAIT");
  EXPECT_FALSE(sm.Ready.Value());
  EXPECT_TRUE(sm.IsLoading());
  EXPECT_EQ(engine::Application::VSyncCount(), 0);
  EXPECT_EQ(engine::Application::TargetFrameRate(), 60);
  EXPECT_EQ(engine::Application::BackgroundLoadingPriority(), engine::ThreadPriority::Low);
  EXPECT_EQ(engine::Application::SleepTimeout(), -1);
}

// The whole first start, frame by frame at 1/64 s.
TEST_F(SceneManagerTest, FirstStartLoadsTheLoaderThenLevelZeroAndPrewarmsAtFifteenTimesForTwoSeconds) {
  auto& sm = BringUp();
  struct Seen {
    double real;
    std::string scenes;
    float timeScale;
    bool ready, splash;
  };
  std::vector<Seen> frames;
  // The cap ends the loop after 6.25 s of frames, so a load that never finishes fails the
  // assertion instead of hanging.
  while (!sm.Ready.Value() && frames.size() < 400) {
    World().Frame(kStep);
    frames.push_back({Real(), LoadedScenes(), engine::Time::TimeScale(), sm.Ready.Value(), Splash()->Visible.Value()});
  }
  ASSERT_TRUE(sm.Ready.Value());

  // Gives the index of the first frame that matches, or -1 when none does.
  auto firstWith = [&](auto pred) {
    for (std::size_t i = 0; i < frames.size(); ++i)
      if (pred(frames[i])) return static_cast<int>(i);
    return -1;
  };
  const int loader = firstWith([](const Seen& s) { return s.scenes == "Loader"; });
  const int level = firstWith([](const Seen& s) { return s.scenes == "Level0"; });
  const int fast = firstWith([](const Seen& s) { return s.timeScale == 15.f; });
  ASSERT_GE(loader, 0);
  // Nothing is loaded before 300 ms of unscaled time; the loader comes in the
  // frame after the wait ends, the level in the next one, replacing it.
  EXPECT_GE(frames[loader - 1].real, 0.3);
  EXPECT_LT(frames[loader - 2].real, 0.3);
  for (int i = 0; i < loader; ++i) EXPECT_EQ(frames[i].scenes, "") << i;
  EXPECT_EQ(level, loader + 1);
  EXPECT_EQ(fast, level);
  EXPECT_EQ(Journal::Get().builds["Loader"], 1);
  EXPECT_EQ(Journal::Get().builds["Level0"], 1);
  EXPECT_EQ(Journal::Get().builds["Start"], 0);

  // 15x from the level load until 2 s of real time have passed, then 1 with
  // Ready and the splash hidden in the same frame; never Ready before.
  const double prewarmStart = frames[level].real;
  // Leaves out the last frame, where all three values change together.
  for (std::size_t i = level; i + 1 < frames.size(); ++i) {
    EXPECT_EQ(frames[i].timeScale, 15.f) << i;
    EXPECT_FALSE(frames[i].ready);
    EXPECT_TRUE(frames[i].splash);
  }
  const Seen& last = frames.back();
  EXPECT_EQ(last.timeScale, 1.f);
  EXPECT_FALSE(last.splash);
  EXPECT_GE(last.real - prewarmStart, 2.0);
  // Two frames of slack, because the end of the prewarm can only be noticed on a frame boundary.
  EXPECT_LT(last.real - prewarmStart, 2.0 + 2 * kStep);
  EXPECT_FALSE(sm.IsLoading());
  ExpectNoErrors();
}

TEST_F(SceneManagerTest, ThePrewarmReachesStartedLevelObjectsAndSpeedsUpOnlyScaledTime) {
  auto& sm = BringUp();
  ASSERT_TRUE(RunUntilReady(sm));
  const auto& j = Journal::Get();
  ASSERT_EQ(j.prewarms.size(), 1u);
  EXPECT_EQ(j.prewarms[0].scene, "Level0");
  // The level's objects must have started before the command, or there would be nothing ready to
  // warm up.
  EXPECT_TRUE(j.prewarms[0].probeStarted);
  EXPECT_EQ(j.prewarms[0].timeScale, 15.f);  // set before the command

  // A 1 s scaled timer ends after about 1/15 s of real time; a 0.3 s tween
  // still takes 0.3 s.
  ASSERT_GT(j.scaledTimerDone, 0);
  // One scaled second at 15x is about 0.067 s of real time, and the upper bound adds three frames,
  // about 0.114 s in all.
  EXPECT_GE(j.scaledTimerDone - j.prewarmAt, 1.0 / 15);
  EXPECT_LE(j.scaledTimerDone - j.prewarmAt, 1.0 / 15 + 3 * kStep);
  ASSERT_GT(j.tweenDone, 0);
  EXPECT_GE(j.tweenDone - j.prewarmAt, 0.3);
  EXPECT_LE(j.tweenDone - j.prewarmAt, 0.3 + 2 * kStep);
}

TEST_F(SceneManagerTest, ChangeLevelStoresTheIndexAtOnceClampedAtZeroAndLoadsThatLevel) {
  struct Case {
    int next;
    int stored;
    const char* scene;
  };
  auto& sm = BringUp();
  ASSERT_TRUE(RunUntilReady(sm));
  for (const Case c : {Case{2, 2, "Level2"}, Case{-4, 0, "Level0"}, Case{1, 1, "Level1"}}) {
    sm.ChangeLevel(c.next);
    // Checked before any frame runs: the index is stored by the call itself, not when the load
    // completes.
    EXPECT_EQ(sm.Current.Value(), c.stored);
    EXPECT_EQ(engine::Prefs::GetInt("Current", -9), c.stored);
    EXPECT_FALSE(sm.Ready.Value());
    ASSERT_TRUE(RunUntilReady(sm)) << c.next;
    EXPECT_EQ(LoadedScenes(), c.scene);
    EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  }
  ExpectNoErrors();
}

TEST_F(SceneManagerTest, TheLevelIndexSurvivesARestartEvenInTheMiddleOfTheLoad) {
  auto& sm = BringUp();
  ASSERT_TRUE(RunUntilReady(sm));
  // The restart interrupts the load, so only an index stored up front can bring level 2 back.
  sm.ChangeLevel(2);
  World().Frames(3, kStep);  // still waiting its 300 ms
  RestartWorld();
  UseBuildList({});
  auto& again = BringUp();
  EXPECT_EQ(again.Current.Value(), 2);
  ASSERT_TRUE(RunUntilReady(again));
  EXPECT_EQ(LoadedScenes(), "Level2");
}

TEST_F(SceneManagerTest, TheSplashProgressRunsOnAcrossTheFirstLoadAndRestartsOnTheNextShow) {
  auto& sm = BringUp();
  World().Frame(kStep);
  ASSERT_TRUE(RunUntilReady(sm));
  auto* splash = Splash();
  // Shown once at creation; the load's own Show did not restart the 5 s run.
  const float t = static_cast<float>(Real() / 5.0);
  EXPECT_NEAR(splash->Progress.Value(), 1.f - (1.f - t) * (1.f - t), 0.02f);
  EXPECT_GT(splash->Progress.Value(), 0.5f);

  // Three more seconds on top of the first load's two and more take the run past its 5 s.
  World().Frames(64 * 3, kStep);
  EXPECT_EQ(splash->Progress.Value(), 1.f);
  sm.ChangeLevel(1);
  EXPECT_TRUE(splash->Visible.Value());
  EXPECT_EQ(splash->Progress.Value(), 0.f);
  World().Frames(64, kStep);
  const float after = splash->Progress.Value();
  // One second is t = 0.2, which gives 1 - 0.64 = 0.36.
  EXPECT_NEAR(after, 1.f - 0.8f * 0.8f, 0.02f);  // one second into a fresh run
}

TEST_F(SceneManagerTest, AStoredLevelThatNamesNoLevelSceneIsLoggedAndTreatedAsZero) {
  // Covers values just outside both ends of the levels, far outside, and the integer limits, where
  // adding an offset to reach a scene index would overflow.
  for (int stored : {-1, -3, 3, 99, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(stored);
    RestartWorld();
    // The build counts below are per stored value, so each pass needs an empty journal.
    Journal::Get() = {};
    UseBuildList({});
    engine::Console::Clear();
    engine::Prefs::SetInt("Current", stored);
    auto& sm = BringUp();
    ASSERT_TRUE(RunUntilReady(sm));
    EXPECT_EQ(LoadedScenes(), "Level0");
    // A negative index must not slip through to one of the scenes that are not levels.
    EXPECT_EQ(Journal::Get().builds["Start"], 0);
    EXPECT_EQ(Journal::Get().builds["Loader"], 1);
    EXPECT_EQ(sm.Current.Value(), 0);
    // The preference is corrected too, so the next start does not meet the bad value again.
    EXPECT_EQ(engine::Prefs::GetInt("Current", -9), 0);
    EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Error,
                                                   "Level " + std::to_string(stored) + " has no scene"));
  }
}

TEST_F(SceneManagerTest, AFailedLoadIsLoggedAndEndsAtNormalSpeedWithoutReady) {
  UseBuildList({1});
  auto& sm = BringUp();
  ASSERT_TRUE(RunUntilReady(sm));
  sm.ChangeLevel(1);
  // Nearly two seconds, well past the wait and the load that fails.
  World().Frames(120, kStep);
  EXPECT_FALSE(sm.Ready.Value());
  EXPECT_FALSE(sm.IsLoading());
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  // The splash stays up, since hiding it belongs to the successful end of a load.
  EXPECT_TRUE(Splash()->Visible.Value());
  EXPECT_TRUE(engine::Console::ContainsSubstring(engine::LogType::Exception, "cannot build Level1"));
  EXPECT_TRUE(Journal::Get().prewarms.size() == 1);  // only level 0's

  // The player can still travel on.
  sm.ChangeLevel(2);
  ASSERT_TRUE(RunUntilReady(sm));
  EXPECT_EQ(LoadedScenes(), "Level2");
}

TEST_F(SceneManagerTest, AFailureAtTheEndOfThePrewarmLeavesReadyFalseAtNormalSpeed) {
  auto& sm = BringUp();
  // The splash goes away in the middle of the prewarm, so hiding it fails.
  ASSERT_TRUE(World().RunUntil([] { return engine::Time::TimeScale() == 15.f; }, 400, kStep));
  World().Destroy(&Splash()->Owner());
  // Three seconds run past the end of the prewarm, where resolving the splash fails. Speed must be
  // back to normal even though the steps after it are not reached.
  World().Frames(64 * 3, kStep);
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  EXPECT_FALSE(sm.Ready.Value());
  EXPECT_FALSE(sm.IsLoading());
  EXPECT_TRUE(engine::Console::Contains(engine::LogType::Exception, "Service ModelSplashscreen not registered"));
}

TEST_F(SceneManagerTest, ADestroyedSceneManagerDoesNotLeaveTheGameAtPrewarmSpeed) {
  auto& sm = BringUp();
  ASSERT_TRUE(World().RunUntil([] { return engine::Time::TimeScale() == 15.f; }, 400, kStep));
  World().Destroy(&sm.Owner());
  // Runs past the point where the prewarm would have ended, so leftover work of the destroyed
  // manager would show up as an error.
  World().Frames(64 * 3, kStep);
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  EXPECT_EQ(ServiceSceneManager::Container().Resolve(true), nullptr);
  ExpectNoErrors();
}

TEST_F(SceneManagerTest, WithoutASplashTheCreationFailsAndNoLevelLoads) {
  auto& sm = BringUp(/*withSplash=*/false);
  // Over three seconds, enough for a complete load if one had been started.
  World().Frames(200, kStep);
  EXPECT_TRUE(engine::Console::Contains(engine::LogType::Exception, "Service ModelSplashscreen not registered"));
  EXPECT_EQ(LoadedScenes(), "");
  EXPECT_FALSE(sm.Ready.Value());
  EXPECT_EQ(engine::Prefs::GetInt("Current", -9), 0);  // bound before the splash was asked for
}

TEST_F(SceneManagerTest, AnOverlappingLoadTakesOverAndTheOlderOneNeverReportsReady) {
  auto& sm = BringUp();
  ASSERT_TRUE(RunUntilReady(sm));
  sm.ChangeLevel(1);
  // Into level 1's prewarm, then travel again.
  ASSERT_TRUE(World().RunUntil([] { return engine::Time::TimeScale() == 15.f; }, 400, kStep));
  // Half a second into level 1's prewarm, which leaves 1.5 s before that load would report ready.
  World().Frames(32, kStep);
  sm.ChangeLevel(2);
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);  // loading runs at normal speed

  double level2At = -1;
  bool readyEarly = false;
  for (int i = 0; i < 600 && !sm.Ready.Value(); ++i) {
    World().Frame(kStep);
    if (level2At < 0 && LoadedScenes() == "Level2") level2At = Real();
    // Level 2 appears about a third of a second after the second call and needs two more seconds.
    // A ready from the older load would come after 1.5 s and be caught here.
    if (sm.Ready.Value() && (level2At < 0 || Real() - level2At < 2.0)) readyEarly = true;
  }
  ASSERT_TRUE(sm.Ready.Value());
  EXPECT_FALSE(readyEarly);
  EXPECT_EQ(LoadedScenes(), "Level2");
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  EXPECT_FALSE(Splash()->Visible.Value());
  ExpectNoErrors();
}

TEST_F(SceneManagerTest, TwoLoadsStartedTogetherLoadTheLevelOnce) {
  auto& sm = BringUp();
  ASSERT_TRUE(RunUntilReady(sm));
  // Drops the counts from the first start, which had already built the loader once.
  Journal::Get().builds.clear();
  sm.ChangeLevel(1);
  // The second call overtakes the first while that is still waiting, so only one of them gets as
  // far as building scenes.
  sm.ChangeLevel(1);
  ASSERT_TRUE(RunUntilReady(sm));
  EXPECT_EQ(Journal::Get().builds["Loader"], 1);
  EXPECT_EQ(Journal::Get().builds["Level1"], 1);
}

}  // namespace startup_test
