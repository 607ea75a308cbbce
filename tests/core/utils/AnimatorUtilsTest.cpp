/*
 * Plays states on an animator with a small controller and checks when the tasks from AnimatorUtils
 * complete and how often they call back. The normal path calls back on entry and completes near
 * the end of the state. The other paths end the task early, because another state took over or
 * because the animator was destroyed.
 */
#include <gtest/gtest.h>

#include "core/utils/AnimatorUtils.h"
#include "engine/Animator.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::Utils::AnimatorUtils;
using engine::Animator;

class AnimatorUtilsTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    auto* controller = World().CreateAsset<engine::AnimatorController>("npc", [](engine::AnimatorController& c) {
      engine::AnimatorLayerSpec layer;
      // Wave lasts 0.5 s, which is four of the 0.125 s frames used below.
      layer.states = {{"Idle", 1.f, true, {}}, {"Wave", 0.5f, false, {}}};
      c.layers = {layer};
    });
    animator = &engine::CreateObject("npc")->AddComponent<Animator>();
    animator->SetController(controller);
  }
  // Points to a component owned by its object, so it must not be used once a test has destroyed
  // that object.
  Animator* animator = nullptr;
  const int wave = Animator::StringToHash("Wave");
  const int idle = Animator::StringToHash("Idle");
};

TEST_F(AnimatorUtilsTest, PlaysCallBackOnEntryAndCompleteNearTheEnd) {
  struct Case {
    const char* name;
    bool crossFade;
  } cases[] = {{"play", false}, {"cross-fade", true}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves the animator in Wave; going back to Idle makes the second one enter it
    // anew.
    animator->Play(idle);
    int called = 0;
    auto task = c.crossFade ? AnimatorUtils::PlayAnimationCrossFadeAsync(animator, wave, 0, 0.2f, [&] { ++called; })
                            : AnimatorUtils::PlayAnimationAsync(animator, wave, 0, [&] { ++called; });
    EXPECT_EQ(called, 1) << "the state is current at once";
    EXPECT_EQ(animator->StateChanges().back().crossFade, c.crossFade);
    World().Frames(4, 0.125);  // 0.5 s: normalised time reaches 1 in the last motion stage
    // The task has not yet seen the full time in the fourth frame, because the animator reaches it
    // late in that frame; the fifth frame completes it.
    EXPECT_FALSE(task.IsCompleted());
    World().Frame(0.125);
    EXPECT_TRUE(task.IsCompletedSuccessfully());
  }
}

TEST_F(AnimatorUtilsTest, EndsEarlyWhenAnotherStateTakesOverOrTheAnimatorDies) {
  auto task = AnimatorUtils::PlayAnimationAsync(animator, wave, 0);
  World().Frame(0.125);
  // Wave has run for only a quarter of its length, so the completion below can come only from the
  // change of state.
  animator->Play(idle);
  World().Frame(0.125);
  EXPECT_TRUE(task.IsCompletedSuccessfully());

  // Waiting for a state that never comes, then the animator is destroyed.
  int called = 0;
  // This call does not start Wave itself, and the animator is in Idle, so the task keeps waiting
  // and the callback stays unused.
  auto waiting = AnimatorUtils::PlayAnimationBaseAsync(animator, wave, 0, [&] { ++called; });
  World().Frames(3, 0.125);
  EXPECT_FALSE(waiting.IsCompleted());
  engine::Destroy(&animator->Owner());
  World().Frames(2, 0.125);
  // The loss of the animator counts as a normal end, not a failure, and must not run the callback.
  EXPECT_TRUE(waiting.IsCompletedSuccessfully());
  EXPECT_EQ(called, 0);
  ExpectNoErrors();
}

}  // namespace
