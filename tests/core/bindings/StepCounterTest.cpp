/*
 * Plays a looping animation whose clip fires a step event, and checks that a step counter on the
 * same object passes the events on to its progression node. Simulated time decides how many events
 * fire, and the node's state decides whether they count: an unlocked node goes up by one per
 * event, a locked one stays as it was.
 */
#include <gtest/gtest.h>

#include "core/bindings/StepCounter.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Animator.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::Progression::ProgressionNode;
using Core::Utils::StepCounter;

class StepCounterTest : public brio::testing::EngineTest {
 public:
  ProgressionNode* Node(const char* guid, ProgressionNode* parent = nullptr) {
    return World().CreateAsset<ProgressionNode>(guid, [&](ProgressionNode& n) {
      n.guid = guid;
      n.parent = parent;
      n.parentStep = 5;
    });
  }
  // A walker whose looping one-second walk has a step event half-way.
  engine::Animator& Walker(ProgressionNode* node) {
    auto* controller = World().CreateAsset<engine::AnimatorController>("Walk", [](engine::AnimatorController& c) {
      c.layers = {engine::AnimatorLayerSpec{"Base Layer", {{"Walk", 1.f, true, {{0.5f, "EventStep"}}}}, "", false}};
    });
    engine::Object* o = World().CreateObject("Walker");
    auto& animator = o->AddComponent<engine::Animator>();
    animator.SetController(controller);
    o->AddComponent<StepCounter>([&](StepCounter& s) { s.node = node; });
    return animator;
  }
};

TEST_F(StepCounterTest, EachPlayedStepRaisesAnUnlockedNodeByOne) {
  auto* root = Node("root");
  Walker(root);
  // Frames of 0.25 s land exactly on the event times, the last on 2.5 s, so an event on the final
  // frame has to count too.
  World().Frames(10, 0.25);  // 2.5 turns: steps at 0.5, 1.5 and 2.5 s
  EXPECT_EQ(root->Progress.Value(), 3);
  EXPECT_TRUE(engine::Console::Texts(engine::LogType::Warning).empty());
}

TEST_F(StepCounterTest, ALockedNodeIgnoresTheSteps) {
  auto* locked = Node("child", Node("parent"));
  ASSERT_FALSE(locked->IsUnlocked.Value());
  Walker(locked);
  // The same three events fire here, so an unchanged -1 comes from the lock and not from a lack of
  // steps.
  World().Frames(10, 0.25);
  EXPECT_EQ(locked->Progress.Value(), -1);
}

}  // namespace
