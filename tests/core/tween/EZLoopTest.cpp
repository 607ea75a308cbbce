/*
 * Puts an EZLoop on an object, steps frames that are simple fractions of its cycle and reads the
 * transform after each. The curves are sampled by the queue held in `_sequence`, so the tests also
 * follow that queue as the component is disabled, enabled again and destroyed.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "core/tween/EZLoop.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::Tween::EZLoop;
using engine::AnimationCurve;

class EZLoopTest : public brio::testing::EngineTest {};

TEST_F(EZLoopTest, DrivesScaleAndRotationEachCycleOnSchedule) {
  engine::Object* o = engine::CreateObject("spinner");
  auto& loop = o->AddComponent<EZLoop>([](EZLoop& l) {
    // With frames of 0.25 s a cycle is sampled at its middle and its end. At the middle scaleX
    // gives 1.5, and rotY gives 0.5, where 1 is a full turn, so 180 degrees.
    l.duration = 0.5f;
    l.scaleX = AnimationCurve::Linear(0, 1, 1, 2);
    l.rotY = AnimationCurve::Linear(0, 0, 1, 1);
  });
  struct Step {
    float scaleX;
    float yawDegrees;
  } expected[] = {
      {1.5f, 180.f},  // half a cycle
      {1.f, 0.f},     // the cycle ended and the next began in the same tick
      {1.5f, 180.f},
      {1.f, 0.f},
  };
  for (const auto& e : expected) {
    World().Frame(0.25);
    const auto& tf = o->Tf();
    EXPECT_FLOAT_EQ(tf.LocalScale().x, e.scaleX);
    EXPECT_FLOAT_EQ(tf.LocalScale().y, 1.f);
    // The angle can be read from y and w alone because only the Y axis turns; the fold into 0..360
    // on the next line makes negative angles comparable.
    const float yaw = glm::degrees(2.f * std::atan2(tf.LocalRotation().y, tf.LocalRotation().w));
    EXPECT_NEAR(std::fmod(yaw + 360.f, 360.f), e.yawDegrees, 1e-3f);
  }

  // Disabled: the queue stops; enabled again: a fresh cycle from its start.
  loop.SetEnabled(false);
  EXPECT_FALSE(loop._sequence->IsRunning());
  World().Frame(0.125);
  EXPECT_FLOAT_EQ(o->Tf().LocalScale().x, 1.f);
  loop.SetEnabled(true);
  // 0.125 s of a 0.5 s cycle is a quarter, so the scale is 1.25 if the cycle really began anew.
  World().Frame(0.125);
  EXPECT_FLOAT_EQ(o->Tf().LocalScale().x, 1.25f);
}

TEST_F(EZLoopTest, DestroyedLoopLeavesNothingTicking) {
  engine::Object* o = engine::CreateObject("spinner");
  // Taken before the object is destroyed, so the queue can still be asked afterwards.
  auto queue = o->AddComponent<EZLoop>()._sequence;
  World().Frame(0.25);
  engine::Destroy(o);
  World().Frames(2, 0.25);
  EXPECT_FALSE(queue->IsRunning());
  // The queue must be stopped by the component's end; running on into the dead object would leave
  // an interruption warning.
  EXPECT_TRUE(engine::Console::Texts(engine::LogType::Warning).empty());
}

}  // namespace
