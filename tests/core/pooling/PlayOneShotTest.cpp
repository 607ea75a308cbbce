/*
 * Checks the one-shot playback of pooled particle effects: a copy is taken from the pool, placed,
 * played, and returned when its duration has passed. Frames are stepped by hand with fixed
 * lengths, so the moment of return can be worked out exactly. Since the copies hang under the
 * pool's holder, the tests reach them as its first child.
 */
#include <gtest/gtest.h>

#include "core/pooling/PoolingExt.h"
#include "engine/EngineMath.h"
#include "engine/Particles.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::Pooling::PoolingExt;
using Core::Pooling::PrefabPool;
using engine::ParticleSystem;
using engine::Vector3;

class PlayOneShotTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // With play-on-enable off, activating a copy does not start it, so PlayCount counts the plays
    // asked for by PlayOneShot.
    fx = &World().CreateTemplate("Sparks")->AddComponent<ParticleSystem>([](ParticleSystem& p) {
      p.SetDuration(1.f);
      p.SetPlayOnEnable(false);
    });
  }
  ParticleSystem* fx = nullptr;
  PrefabPool<ParticleSystem>& Pool() { return PrefabPool<ParticleSystem>::Instance(fx); }
};

TEST_F(PlayOneShotTest, ACopyPlaysAtThePositionAndReturnsAfterTheDurationOfScaledTime) {
  // At scale 15 a frame of 1/60 s advances scaled time by 0.25 s, so the effect of 1 s needs about
  // 4 frames. In real time it would take 60.
  engine::Time::SetTimeScale(15.f);  // a level's prewarm
  World().Frame(1.0 / 60.0);
  PoolingExt::PlayOneShot(fx, Vector3(1, 2, 3));
  ASSERT_EQ(Pool().Holder()->ChildCount(), 1u);
  ParticleSystem* copy = Pool().Holder()->Child(0)->GetComponent<ParticleSystem>();
  EXPECT_EQ(copy->Owner().Tf().Position(), Vector3(1, 2, 3));
  EXPECT_TRUE(copy->IsPlaying());
  EXPECT_TRUE(copy->Owner().ActiveSelf());

  int frames = 0;
  EXPECT_TRUE(World().RunUntil([&] { return !copy->Owner().ActiveSelf(); }, 10, 1.0 / 60.0));
  // Takes off the one frame that ran before the spawn.
  frames = static_cast<int>(engine::Time::FrameCount()) - 1;
  EXPECT_GE(frames, 4);
  EXPECT_LE(frames, 5) << "about 1/15 s of real time";
  EXPECT_EQ(Pool().FreeCount(), 1u);
  ExpectNoErrors();
}

TEST_F(PlayOneShotTest, TheFullFormSetsRotationAndScaleAndCompletesOnceReturned) {
  const auto turned = engine::Rotations::FromEuler(0, 90, 0);
  auto task = PoolingExt::PlayOneShot(fx, Vector3(0, 0, 5), turned, Vector3(2, 2, 2));
  ParticleSystem* copy = Pool().Holder()->Child(0)->GetComponent<ParticleSystem>();
  EXPECT_EQ(copy->Owner().Tf().LocalScale(), Vector3(2, 2, 2));
  EXPECT_FALSE(task.IsCompleted());
  // Three frames of 0.25 s make 0.75 s, short of the 1 s duration. The fourth reaches 1 s, which
  // returns the copy and completes the task.
  World().Frames(3, 0.25);
  EXPECT_FALSE(task.IsCompleted());
  World().Frame(0.25);
  EXPECT_TRUE(task.IsCompletedSuccessfully());
  EXPECT_FALSE(copy->Owner().ActiveSelf());

  // The short form reuses the copy and leaves its rotation and scale alone.
  PoolingExt::PlayOneShot(fx, Vector3(9, 0, 0));
  EXPECT_TRUE(copy->Owner().ActiveSelf());
  EXPECT_EQ(copy->Owner().Tf().Position(), Vector3(9, 0, 0));
  EXPECT_EQ(copy->Owner().Tf().LocalScale(), Vector3(2, 2, 2));
  // The dot product of two unit quaternions is 1 when they are the same rotation, with a small
  // tolerance for rounding.
  EXPECT_NEAR(glm::dot(copy->Owner().Tf().Rotation(), turned), 1.f, 1e-6f);
  EXPECT_EQ(copy->PlayCount(), 2);
}

TEST_F(PlayOneShotTest, ACopyDestroyedWhilePlayingIsReportedNotReused) {
  PoolingExt::PlayOneShot(fx, Vector3(0, 0, 0));
  engine::Object* copy = Pool().Holder()->Child(0);
  engine::Destroy(copy);
  // Runs 1.25 s, past the 1 s duration, so the return is attempted on the dead copy. It ends in a
  // warning, and nothing enters the free list.
  World().Frames(5, 0.25);
  EXPECT_EQ(Logged(engine::LogType::Warning), std::vector<std::string>{"Trying to pool null object. Ignoring."});
  EXPECT_EQ(Pool().FreeCount(), 0u);
}

}  // namespace
