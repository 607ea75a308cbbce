/*
 * Checks the three values that ModelSplashscreen publishes while frames of 1/64 s pass. Show makes
 * it visible with a message and starts a progress run of five real seconds, a second Show during
 * that run replaces the message alone, and Hide ends the run so that the next Show begins again at
 * 0. The expected progress comes from QuadOut, fed with the elapsed share of the five seconds.
 */
#include <gtest/gtest.h>

#include "core/services/startup/ModelSplashscreen.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace splash_test {

using Core::Services::ModelSplashscreen;

class SplashscreenTest : public brio::testing::EngineTest {
 protected:
  static constexpr double kStep = 1.0 / 64;
  ModelSplashscreen& Model() { return World().CreateObject("~ Splash ~")->AddComponent<ModelSplashscreen>(); }
  // `t` is elapsed time over 5 s: after 1 s it is 0.2, which gives 1 - 0.8 * 0.8 = 0.36.
  static float QuadOut(double t) { return static_cast<float>(1 - (1 - t) * (1 - t)); }
};

TEST_F(SplashscreenTest, StartsHiddenWithoutAMessage) {
  auto& s = Model();
  EXPECT_FALSE(s.Visible.Value());
  EXPECT_EQ(s.Message.Value(), "");
  EXPECT_EQ(s.Progress.Value(), 0.f);
  EXPECT_EQ(ModelSplashscreen::Container().Resolve(), &s);
  for (const char* name : {"Visible", "Message", "Progress"}) EXPECT_TRUE(s.HasProperty(name)) << name;
}

TEST_F(SplashscreenTest, ShowEasesTheProgressOverFiveSecondsOfRealTime) {
  auto& s = Model();
  engine::Time::SetTimeScale(15.f);  // the progress does not care
  s.Show("PLEASE WAIT");
  EXPECT_TRUE(s.Visible.Value());
  EXPECT_EQ(s.Message.Value(), "PLEASE WAIT");
  World().Frames(64, kStep);  // 1 s
  EXPECT_NEAR(s.Progress.Value(), QuadOut(0.2), 0.01f);
  World().Frames(128, kStep);  // 3 s
  EXPECT_NEAR(s.Progress.Value(), QuadOut(0.6), 0.01f);
  // 352 frames in total, or 5.5 s; past its end the progress must rest at exactly 1, hence no
  // tolerance.
  World().Frames(160, kStep);  // past 5 s
  EXPECT_EQ(s.Progress.Value(), 1.f);
}

TEST_F(SplashscreenTest, AShowWhileVisibleOnlyChangesTheMessage) {
  auto& s = Model();
  s.Show("first");
  World().Frames(64, kStep);
  const float before = s.Progress.Value();
  s.Show("second");
  EXPECT_EQ(s.Message.Value(), "second");
  EXPECT_EQ(s.Progress.Value(), before);
  World().Frames(64, kStep);
  // Two seconds after the first Show the curve is at 0.64; had the second Show restarted it, it
  // would be at 0.36.
  EXPECT_NEAR(s.Progress.Value(), QuadOut(0.4), 0.01f);
}

TEST_F(SplashscreenTest, AShowAfterHideStartsAFreshRunThatNoOlderRunDisturbs) {
  auto& s = Model();
  s.Show("a");
  World().Frames(128, kStep);  // 2 s into the first run
  s.Hide();
  EXPECT_FALSE(s.Visible.Value());
  s.Show("b");
  EXPECT_EQ(s.Progress.Value(), 0.f);
  World().Frames(32, kStep);  // 0.5 s
  // The new run stands at 0.19 here. A first run still writing would be 2.5 s along and give 0.75,
  // far outside the tolerance.
  EXPECT_NEAR(s.Progress.Value(), QuadOut(0.1), 0.01f);
}

}  // namespace splash_test
