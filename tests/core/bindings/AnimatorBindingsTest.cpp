/*
 * Checks the bindings that drive an animator: parameters and triggers, the weight of an IK goal
 * and a gaze that glides after a target. Parameter bindings act as soon as the view model changes,
 * while the IK bindings need frames, so their tests step the world by fixed times and compare with
 * values worked out by hand. The fixture gives the view its animator and controller before a test
 * adds a binding. Results are read both from the animator's state and from the bindings' own
 * getters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bindings/BindAnimator.h"
#include "engine/Animator.h"
#include "engine/EngineMath.h"
#include "tests/core/bindings/LookFixture.h"

namespace look_test {
namespace {

using namespace Core::MVVM::ViewModels::Animation;
using engine::Animator;
using engine::AnimatorParameterType;
using engine::IKGoal;
using engine::LogType;
using engine::Object;
using engine::Vector3;

// The binding's object carries an animator with four parameters and one layer
// that has an IK pass.
class AnimatorBindingsTest : public LookFixture {
 public:
  void SetUp() override {
    LookFixture::SetUp();
    controller = World().CreateAsset<engine::AnimatorController>("Rig", [](engine::AnimatorController& c) {
      c.parameters = {{"Run", AnimatorParameterType::Bool},
                      {"Speed", AnimatorParameterType::Float},
                      {"Level", AnimatorParameterType::Int},
                      {"Jump", AnimatorParameterType::Trigger}};
      c.layers = {engine::AnimatorLayerSpec{"Base Layer", {{"Idle", 1.f, true, {}}}, "", true}};
    });
    animator = &view->AddComponent<Animator>();
    animator->SetController(controller);
  }
  void Frames(int n, double dt) { World().Frames(n, dt); }

  engine::AnimatorController* controller = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorBindingsTest, ParametersFollowTheValueAndTriggersFollowTheCommand) {
  Bind<BindAnimatorBindBool>(view, "Flag", [](auto& b) { b.parameter = "Run"; });
  Bind<BindAnimatorBindFloat>(view, "Share", [](auto& b) { b.parameter = "Speed"; });
  Bind<BindAnimatorBindInteger>(view, "Count", [](auto& b) { b.parameter = "Level"; });
  Bind<BindAnimatorBindTrigger>(view, "Fired", [](auto& b) { b.parameter = "Jump"; });
  // At creation every data binding writes the current value; the trigger waits.
  EXPECT_EQ(animator->ParameterWrites().size(), 3u);
  EXPECT_FALSE(animator->IsTriggerSet("Jump"));

  vm->Flag.SetValue(true);
  vm->Share.SetValue(2.5f);
  vm->Count.SetValue(-4);
  vm->Fired.Emit();
  EXPECT_TRUE(animator->GetBool("Run"));
  EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 2.5f);
  EXPECT_EQ(animator->GetInteger("Level"), -4);
  EXPECT_TRUE(animator->IsTriggerSet("Jump"));
  ExpectNoErrors();
}

TEST_F(AnimatorBindingsTest, AParameterOfAnotherNameOrKindIsWarnedAboutAndChangesNothing) {
  Bind<BindAnimatorBindFloat>(view, "Share", [](auto& b) { b.parameter = "Run"; });
  Bind<BindAnimatorBindBool>(view, "Flag", [](auto& b) { b.parameter = "Missing"; });
  vm->Share.SetValue(1.f);
  EXPECT_FALSE(animator->GetBool("Run"));
  // Two come from the float binding, at creation and at the change, and one from the bool binding
  // at creation.
  EXPECT_EQ(Logged(LogType::Warning).size(), 3u);
  ExpectNoErrors();
}

TEST_F(AnimatorBindingsTest, AnIKGoalReachesFullWeightInAFifthOfASecondAndLetsGoAsFast) {
  Object* hand = World().CreateObject("Hand");
  hand->Tf().SetPosition({1, 2, 3});
  hand->Tf().SetRotation(engine::Rotations::FromEuler({0, 90, 0}));
  auto& goal = Bind<BindAnimatorIKGoal>(view, "Flag", [&](BindAnimatorIKGoal& b) {
    b.goal = IKGoal::RightHand;
    b.target = &hand->Tf();
  });
  vm->Flag.SetValue(true);
  EXPECT_EQ(goal.TargetWeight(), 1.f);
  // Full weight in 0.2 s is a rate of 5 per second: each 0.05 s frame adds 0.25, so two give 0.5
  // and four give 1.
  Frames(2, 0.05);
  EXPECT_NEAR(goal.Weight(), 0.5f, 1e-5f);
  Frames(2, 0.05);
  EXPECT_NEAR(goal.Weight(), 1.f, 1e-5f);
  // Four added steps may miss 1 by rounding; one more frame has to clamp the weight to exactly 1.
  Frames(1, 0.05);
  EXPECT_EQ(goal.Weight(), 1.f);
  // Held by reference, so the checks after the release read the goal's current weights.
  const engine::IKGoalState& state = animator->GetIKGoal(IKGoal::RightHand);
  EXPECT_EQ(state.position, Vector3(1, 2, 3));
  EXPECT_EQ(state.rotation, hand->Tf().Rotation());
  EXPECT_EQ(state.positionWeight, 1.f);
  EXPECT_EQ(state.rotationWeight, 1.f);
  EXPECT_EQ(animator->GetIKGoal(IKGoal::LeftHand).positionWeight, 0.f);

  vm->Flag.SetValue(false);
  // The release runs at the same rate: 0.1 s takes off 0.5, and a second such frame reaches 0.
  Frames(1, 0.1);
  EXPECT_NEAR(state.positionWeight, 0.5f, 1e-5f);
  Frames(1, 0.1);
  EXPECT_EQ(goal.Weight(), 0.f);
  EXPECT_EQ(state.rotationWeight, 0.f);
}

TEST_F(AnimatorBindingsTest, WithoutALiveTargetTheIKGoalWeightStays) {
  Object* foot = World().CreateObject("Foot");
  auto& goal = Bind<BindAnimatorIKGoal>(view, "Flag");
  vm->Flag.SetValue(true);
  // Half a second is more than enough for full weight, so 0 shows that the missing target holds it
  // back; the pass count shows that the IK pass did run.
  Frames(5, 0.1);
  EXPECT_EQ(goal.Weight(), 0.f);
  EXPECT_GT(animator->IKPassCount(), 0);

  goal.target = &foot->Tf();
  Frames(1, 0.1);
  EXPECT_NEAR(goal.Weight(), 0.5f, 1e-5f);
  engine::DestroyNow(foot);
  // With a live target, 0.3 s would take the weight to 1; with the foot destroyed it stays at 0.5.
  Frames(3, 0.1);
  EXPECT_NEAR(goal.Weight(), 0.5f, 1e-5f);
  ExpectNoErrors();
}

TEST_F(AnimatorBindingsTest, TheGazeGlidesTowardsTheLookTargetFromWhereItWas) {
  auto& look = Bind<BindAnimatorIKLook>(view, "Focus");
  Frames(3, 0.5);
  EXPECT_EQ(animator->LookAtWeight(), 0.f);
  EXPECT_EQ(look.LookPos(), Vector3(0, 0, 0));

  Object* a = World().CreateObject("A");
  a->Tf().SetPosition({8, 0, 0});
  vm->Focus.SetValue(&a->Tf());
  // Each frame the IK pass looks where the gaze is, then the late pass moves it
  // by the frame's share (0.25) of what is left.
  Frames(1, 0.25);
  EXPECT_EQ(animator->LookAtPosition(), Vector3(0, 0, 0));
  EXPECT_FLOAT_EQ(animator->LookAtWeight(), 0.8f);
  // From 0 towards 8, a quarter of the way is 2; the next frame adds a quarter of the remaining 6
  // and reaches 3.5.
  EXPECT_EQ(look.LookPos(), Vector3(2, 0, 0));
  Frames(1, 0.25);
  EXPECT_EQ(animator->LookAtPosition(), Vector3(2, 0, 0));
  EXPECT_EQ(look.LookPos(), Vector3(3.5f, 0, 0));

  // A new target: the gaze goes on from where it was.
  Object* b = World().CreateObject("B");
  b->Tf().SetPosition({5.5f, 4, 0});
  vm->Focus.SetValue(&b->Tf());
  // From (3.5, 0, 0) towards (5.5, 4, 0) a quarter of (2, 4, 0) is added, which is (0.5, 1, 0).
  Frames(1, 0.25);
  EXPECT_EQ(look.LookPos(), Vector3(4, 1, 0));

  // No target: nothing moves, nothing fails.
  vm->Focus.SetValue(nullptr);
  // Cleared by hand so that the last check can notice a write: a binding still at work would put
  // 0.8 back.
  animator->SetLookAtWeight(0.f);
  Frames(2, 0.25);
  EXPECT_EQ(look.LookPos(), Vector3(4, 1, 0));
  EXPECT_EQ(animator->LookAtWeight(), 0.f);
  ExpectNoErrors();
}

}  // namespace
}  // namespace look_test
