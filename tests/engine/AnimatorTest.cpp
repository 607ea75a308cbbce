/*
 * Runs an Animator through a small two-layer controller and reads back its parameters, state
 * times, waits, events and IK goals. Each test gets its animator from Make() and then moves time
 * with World().Frame or Frames, so the expected state time is frames times step times time scale,
 * divided by the state's length. Console warning counts add up over a test, so each expected count
 * includes the earlier ones. A probe component on the same object receives the IK passes and
 * events.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace engine;

// Hears the animator's IK passes and events.
class AnimProbe : public Component, public IAnimatorIKHandler, public IAnimationEventHandler {
  BRIO_COMPONENT(AnimProbe, Component)
 public:
  std::vector<std::string> heard;
  std::vector<int> ikLayers;
  void OnAnimatorIK(int layer) override {
    // The goal is set from inside the pass, on the Animator of the same object, which must exist
    // because the pointer is used unchecked. The weight of 2 is out of range on purpose: the test
    // reads back 1.
    ikLayers.push_back(layer);
    GetComponent<Animator>()->SetIKPosition(IKGoal::LeftHand, {1, 2, 3});
    GetComponent<Animator>()->SetIKPositionWeight(IKGoal::LeftHand, 2.f);
  }
  bool OnAnimationEvent(std::string_view function) override {
    // The return value tells the animator whether the event was taken. Returning false for
    // "Nobody" is what leads to the warning, even though a handler is present.
    if (function != "EventStep") return false;
    heard.emplace_back(function);
    return true;
  }
};

class AnimatorTest : public brio::testing::EngineTest {
 protected:
  Animator& Make() {
    auto* controller = World().CreateAsset<AnimatorController>("Npc", [](AnimatorController& c) {
      c.parameters = {{"Movement", AnimatorParameterType::Float},
                      {"IsSitting", AnimatorParameterType::Bool},
                      {"Level", AnimatorParameterType::Int, 0, 3},
                      {"Jump", AnimatorParameterType::Trigger}};
      AnimatorLayerSpec base;
      // A state is given as name, length in seconds, looping and events. Wave is the one with a
      // length of 2, so its normalized time moves at half the rate of the others in this layer.
      base.states = {{"Idle", 1.f, true, {}},
                     {"Wave", 2.f, false, {}},
                     {"Walk", 1.f, true, {{0.5f, "EventStep"}}},
                     {"Shrug", 1.f, false, {{0.5f, "Nobody"}}}};
      AnimatorLayerSpec face;
      face.name = "Face";
      face.states = {{"Blink", 0.5f, true, {}}, {"Smile", 1.f, false, {}}};
      // Smile is second in the list, so starting there shows that the named default is used. The
      // base layer names none and starts in Idle, its first state.
      face.defaultState = "Smile";
      face.ikPass = false;
      c.layers = {base, face};
    });
    Object* o = CreateObject("Npc");
    auto& a = o->AddComponent<Animator>([&](Animator& an) { an.SetController(controller); });
    return a;
  }
};

TEST_F(AnimatorTest, ParametersByNameAndHashWarnWhenUnknown) {
  Animator& a = Make();
  EXPECT_EQ(Animator::StringToHash("Movement"), -494956680);  // fixed, may be written into content
  a.SetFloat(Animator::StringToHash("Movement"), 0.75f);
  EXPECT_EQ(a.GetFloat("Movement"), 0.75f);
  a.SetBool("IsSitting", true);
  EXPECT_TRUE(a.GetBool(Animator::StringToHash("IsSitting")));
  EXPECT_EQ(a.GetInteger("Level"), 3);  // the controller's default
  a.SetTrigger("Jump");
  EXPECT_TRUE(a.IsTriggerSet("Jump"));
  World().Frames(3);
  EXPECT_TRUE(a.IsTriggerSet("Jump"));  // stays until reset
  a.ResetTrigger("Jump");
  EXPECT_FALSE(a.IsTriggerSet("Jump"));
  EXPECT_EQ(Console::Count(LogType::Warning), 0u);

  a.SetFloat("Speed", 1.f);      // unknown
  a.SetBool("Movement", true);   // wrong kind
  a.SetInteger(12345, 1);        // unknown hash
  // One warning for each of the three bad writes: an unknown name, a known name of another type,
  // and an unknown hash.
  EXPECT_EQ(Console::Count(LogType::Warning), 3u);
  EXPECT_EQ(a.GetFloat("Movement"), 0.75f);
  // The four entries are the Movement, IsSitting and Jump writes plus the reset of Jump. The three
  // refused writes leave no entry.
  ASSERT_EQ(a.ParameterWrites().size(), 4u);
  EXPECT_EQ(a.ParameterWrites()[0].hash, Animator::StringToHash("Movement"));
}

TEST_F(AnimatorTest, StateTimeIsElapsedOverLengthOnScaledTime) {
  Animator& a = Make();
  EXPECT_TRUE(a.CurrentState().IsName("Idle"));
  EXPECT_TRUE(a.CurrentState(1).IsName("Smile"));  // the layer's default state
  a.Play(Animator::StringToHash("Wave"));
  EXPECT_EQ(a.CurrentState().normalizedTime, 0.f);
  World().Frames(4, 0.25);
  // Four frames of 0.25 s make 1 s of Wave's 2 s, hence 0.5. Eight more make 3 s in all, hence
  // 1.5, although Wave does not loop.
  EXPECT_NEAR(a.CurrentState().normalizedTime, 0.5f, 1e-5f);
  World().Frames(8, 0.25);
  EXPECT_NEAR(a.CurrentState().normalizedTime, 1.5f, 1e-5f);  // grows past 1

  Time::SetTimeScale(2);
  a.CrossFade(Animator::StringToHash("Idle"), 0.25f);
  EXPECT_TRUE(a.CurrentState().IsName("Idle"));  // at once
  World().Frame(0.25);
  // At time scale 2 the 0.25 s frame counts as 0.5 s of Idle's 1 s.
  EXPECT_NEAR(a.CurrentState().normalizedTime, 0.5f, 1e-5f);
  // Entering the default state is not recorded, so the two entries are the Play and the CrossFade.
  ASSERT_EQ(a.StateChanges().size(), 2u);
  EXPECT_TRUE(a.StateChanges()[1].crossFade);
  EXPECT_EQ(a.StateChanges()[1].fade, 0.25f);

  a.SetEnabled(false);
  World().Frame(0.25);
  // A disabled animator keeps its state and time, so the frame adds nothing to the 0.5.
  EXPECT_NEAR(a.CurrentState().normalizedTime, 0.5f, 1e-5f);

  a.Play(Animator::StringToHash("Missing"));
  EXPECT_TRUE(a.CurrentState().IsName("Idle"));
  EXPECT_EQ(Console::Count(LogType::Warning), 1u);
}

TEST_F(AnimatorTest, PlayAndWaitEndsWithTheStateOrWhenAnotherTakesOver) {
  Animator& a = Make();
  auto done = a.PlayAndWait(Animator::StringToHash("Wave"));
  World().Frames(7, 0.25);
  // Seven frames reach 1.75 s of Wave's 2 s, so the wait is still open. Two more reach 2.25 s and
  // end it with true.
  EXPECT_FALSE(done.IsCompleted());
  World().Frames(2, 0.25);
  ASSERT_TRUE(done.IsCompleted());
  EXPECT_TRUE(done.Result());

  auto cut = a.PlayAndWait(Animator::StringToHash("Wave"));
  World().Frame();
  a.Play(Animator::StringToHash("Idle"));
  // The wait is checked after one more frame, once Idle has taken over, and ends with false
  // because Wave did not play out.
  World().Frame();
  ASSERT_TRUE(cut.IsCompleted());
  EXPECT_FALSE(cut.Result());
}

TEST_F(AnimatorTest, EventsAndIKRunAfterEachAdvance) {
  Animator& a = Make();
  auto& probe = a.Owner().AddComponent<AnimProbe>();
  a.Play(Animator::StringToHash("Walk"));
  World().Frames(10, 0.25);  // 2.5 turns of a looping 1 s state: its 0.5 s event fires 3 times
  // The event falls at 0.5, 1.5 and 2.5 s, which are the ends of frames 2, 6 and 10. The third
  // lands exactly on the last frame, so the end of a step counts as reached.
  EXPECT_EQ(probe.heard.size(), 3u);
  EXPECT_EQ(probe.ikLayers, std::vector<int>(10, 0));  // the face layer has no IK pass
  EXPECT_EQ(a.GetIKGoal(IKGoal::LeftHand).position, Vector3(1, 2, 3));
  EXPECT_EQ(a.GetIKGoal(IKGoal::LeftHand).positionWeight, 1.f);
  EXPECT_EQ(a.IKPassCount(), 10);

  a.Play(Animator::StringToHash("Shrug"));
  World().Frames(3, 0.25);
  EXPECT_EQ(Console::Count(LogType::Warning), 1u);  // "Nobody" has no receiver
  EXPECT_TRUE(Console::ContainsSubstring(LogType::Warning, "\"Nobody\""));

  a.SetEnabled(false);
  World().Frame();
  // Ten passes in Walk and three in Shrug. The frame with the animator disabled adds none.
  EXPECT_EQ(a.IKPassCount(), 13);
}

}  // namespace
