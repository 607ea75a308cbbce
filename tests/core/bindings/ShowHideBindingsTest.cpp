/*
 * Runs the bindings that show and hide objects by animating them, and compares pose, active state
 * and number of running animations after given numbers of frames. A test sets a view model value,
 * binds to it, then alternates value changes with fixed frames. A value that arrives during an
 * animation takes over from the pose the object has at that moment. The scale and TRS bindings
 * deactivate the object once a hide has ended, while the canvas binding switches the canvas, group
 * and raycaster and moves a child panel.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/bindings/ShowHideBindings.h"
#include "core/pooling/PoolingExt.h"
#include "engine/Particles.h"
#include "engine/UI.h"
#include "tests/core/bindings/ViewStateFixture.h"

namespace view_state_test {
namespace {

using namespace Core::MVVM::ViewModels;
using Core::Tween::EZTickAccess;
using Core::Utils::ComparisonRange;
using engine::AnimationCurve;
using engine::LogType;
using engine::Object;
using engine::Vector2;
using engine::Vector3;

using ShowHideBindingsTest = ViewStateFixture;

TEST_F(ShowHideBindingsTest, ScaleBindingsStayActiveWhileTheyScaleAndApplyTheFinalStateAtTheEnd) {
  const Case cases[] = {
      {"BindActiveScale at 0.5 receiving true grows to 1 and stays active",
       [](auto& t, Object* o) {
         // Growth starts from the 0.5 the object has now, not from 0: after 3 frames it is 0.5 +
         // 0.5 * 0.5 = 0.75.
         o->Tf().SetLocalScale(Vector3(0.5f));
         t.vm->Flag.SetValue(true);
         t.template Bind<BindActiveScale>(o, "Flag");
       },
       {
           {{}, 0, {}, {}, Vector3(0.5f), 1u, true},
           {{}, 3, {}, {}, Vector3(0.75f), 1u, true},
           {{}, 4, {}, {}, Vector3(1), 0u, true},
       }},
      {"BindActiveScale authored shown whose first value hides: shrinks, then is deactivated",
       [](auto& t, Object* o) {
         // With invert a true value hides. The object has to stay active until the shrinking ends,
         // or it would vanish at full size; on the way back it has to be activated first, or the
         // growing would not be seen.
         t.vm->Flag.SetValue(true);
         t.template Bind<BindActiveScale>(o, "Flag", [](BindActiveScale& b) { b.invert = true; });
       },
       {
           {{}, 0, {}, {}, Vector3(1), 1u, true},
           {{}, 3, {}, {}, Vector3(0.5f), 1u, true},
           {{}, 4, {}, {}, Vector3(0), 0u, false},
           {Flag(false), 0, {}, {}, Vector3(0), 1u, true},  // active at once to grow
           {{}, 7, {}, {}, Vector3(1), 0u, true},
       }},
      {"BindActiveScaleIntRange waits its delay, then scales from where it stood when the value came",
       [](auto& t, Object* o) {
         // 2 lies in 1 to 3, so the object shows; 4 hides it and 3 shows it again, as the upper
         // bound counts as inside. The delay of 1 s comes before the 0.3 s of scaling: 22 frames
         // are 1.1 s, a third of the way, and 25 frames are 1.25 s, five sixths.
         t.vm->Count.SetValue(2);
         t.template Bind<BindActiveScaleIntRange>(o, "Count", [](BindActiveScaleIntRange& b) {
           b.condition = ComparisonRange<int>{1, 3, false};
           b.delay = 1.f;
         });
       },
       {
           {{}, 30, {}, {}, Vector3(1), 0u, true},
           {Count(4), 19, {}, {}, Vector3(1), 1u, true},  // 0.95 s: not yet
           {{}, 3, {}, {}, Vector3(1.f - 1.f / 3.f), 1u, true},
           {{}, 3, {}, {}, Vector3(1.f - 5.f / 6.f), 1u, true},  // 1.25 s
           {{}, 2, {}, {}, Vector3(0), 0u, false},               // 1.35 s: the final state
           {Count(3), 0, {}, {}, Vector3(0), 1u, true},
           {{}, 22, {}, {}, Vector3(1.f / 3.f), 1u, true},
           {{}, 5, {}, {}, Vector3(1), 0u, true},
       }},
      {"BindActiveScaleFloatRange without a delay",
       [](auto& t, Object* o) {
         // 0.75 is inside 0.5 to 1 and 0.25 is not; with no delay, 3 frames already halve the
         // scale.
         t.vm->Share.SetValue(0.75f);
         t.template Bind<BindActiveScaleFloatRange>(o, "Share", [](BindActiveScaleFloatRange& b) {
           b.condition = ComparisonRange<float>{0.5f, 1.f, false};
         });
       },
       {
           {{}, 7, {}, {}, Vector3(1), 0u, true},
           {Share(0.25f), 3, {}, {}, Vector3(0.5f), 1u, true},
           {{}, 4, {}, {}, Vector3(0), 0u, false},
       }},
  };
  for (const Case& c : cases) Play(c);
  ExpectNoErrors();
}

TEST_F(ShowHideBindingsTest, AShowThatInterruptsAHideStartsWhereTheHideStoodAndNeverDeactivates) {
  // Counts the times the object is disabled, as the active flag at the end would not tell if it
  // had gone off and on again.
  auto& probe = view->AddComponent<DisableProbe>();
  vm->Flag.SetValue(true);
  Bind<BindActiveScale>(view, "Flag");
  Run(7, kDt);
  vm->Flag.SetValue(false);
  Run(2, kDt);
  // Two frames are 0.1 s of 0.3 s, so a third of the size is gone.
  const float stood = 1.f - 1.f / 3.f;
  ExpectNear(Tf().LocalScale(), Vector3(stood), kTol, "shrunk");
  vm->Flag.SetValue(true);
  ExpectNear(Tf().LocalScale(), Vector3(stood), kTol, "the shrinking stopped where it stood");
  // The show takes a full 0.3 s of its own, so 3 frames are half of it: from 2/3 to 2/3 + 0.5 *
  // 1/3 = 5/6.
  Run(3, kDt);
  ExpectNear(Tf().LocalScale(), Vector3(stood + 0.5f * (1.f - stood)), kTol, "growing from there");
  Run(4, kDt);  // past the moment the dropped hide would have ended
  ExpectNear(Tf().LocalScale(), Vector3(1), kTol, "grown");
  EXPECT_TRUE(view->ActiveSelf());
  EXPECT_EQ(probe.disables, 0);
  EXPECT_EQ(EZTickAccess::RunningCount(), 0u);
}

TEST_F(ShowHideBindingsTest, TrsBlendsAnglesAsPlainNumbersAndClampsItsCurve) {
  const Case cases[] = {
      {"hiding to 350 degrees from 10 runs up through 180",
       [](auto& t, Object* o) {
         // Half way from 10 to 350 is 180 when the angles are plain numbers, although the short
         // way round would be only 20 degrees. The shown pose has zero rotation, not the 10 the
         // object began with, so the way back runs from 350 to 0 and passes 175.
         o->Tf().SetLocalEulerAngles(Vector3(0, 0, 10));
         t.template Bind<BindActiveTRSIntRange>(o, "Count", [](BindActiveTRSIntRange& b) {
           b.condition = ComparisonRange<int>{1, 1, false};
           b.offTranslation = Vector3(2, 0, 0);
           b.offRotation = Vector3(0, 0, 350);
           b.offScale = Vector3(0.5f);
         });
       },
       {
           {{}, 0, Vector3(0), Vector3(0, 0, 10), Vector3(1), 1u, true},
           {{}, 3, Vector3(1, 0, 0), Vector3(0, 0, 180), Vector3(0.75f), 1u, true},
           {{}, 4, Vector3(2, 0, 0), Vector3(0, 0, 350), Vector3(0.5f), 0u, false},
           // Back from the 350 read back, down through 175 rather than up through 360.
           {Count(1), 3, Vector3(1, 0, 0), Vector3(0, 0, 175), Vector3(0.75f), 1u, true},
           {{}, 4, Vector3(0), Vector3(0), Vector3(1), 0u, true},
       }},
      {"a curve above 1 holds the hidden pose from half way, after a delay",
       [](auto& t, Object* o) {
         // The curve gives 2t, clamped to 1. After 11 frames, 0.05 s past the delay, t is 1/6 and
         // the blend 1/3, so y is -4/3 and the scale 2/3. The blend reaches 1 at 13 frames, yet
         // the object stays active until the full 0.8 s have passed: deactivation follows the
         // time, not the pose.
         t.vm->Count.SetValue(5);
         t.template Bind<BindActiveTRSIntRange>(o, "Count", [](BindActiveTRSIntRange& b) {
           b.condition = ComparisonRange<int>{1, 3, false};
           b.delay = 0.5f;
           b.offTranslation = Vector3(0, -4, 0);
           b.curve = AnimationCurve::Linear(0, 0, 1, 2);
         });
       },
       {
           {{}, 9, Vector3(0), {}, Vector3(1), 1u, true},
           {{}, 2, Vector3(0, -4.f / 3.f, 0), {}, Vector3(2.f / 3.f), 1u, true},
           {{}, 2, Vector3(0, -4, 0), {}, Vector3(0), 1u, true},
           {{}, 2, Vector3(0, -4, 0), {}, Vector3(0), 1u, true},
           {{}, 2, Vector3(0, -4, 0), {}, Vector3(0), 0u, false},
       }},
  };
  for (const Case& c : cases) Play(c);
  ExpectNoErrors();
}

TEST_F(ShowHideBindingsTest, ScaleEffectsPlayOnceWhereTheObjectIsAsItStartsToShowOrHide) {
  auto effect = [&](const char* name) {
    return &World().CreateTemplate(name)->AddComponent<engine::ParticleSystem>([](engine::ParticleSystem& p) {
      // Ten seconds outlast the 0.5 s this test runs, so no effect ends before it is counted.
      p.SetDuration(10.f);
      p.SetPlayOnEnable(false);
    });
  };
  auto* show = effect("Show");
  auto* hide = effect("Hide");
  auto played = [](engine::ParticleSystem* fx) {
    std::vector<Vector3> at;
    // A pool without a holder counts as nothing played.
    if (Object* holder = Core::Pooling::PrefabPool<engine::ParticleSystem>::Instance(fx).Holder())
      for (Object* c : holder->Children()) at.push_back(c->Tf().Position());
    return at;
  };
  model->Tf().SetPosition(Vector3(0, 0, 4));
  view->Tf().SetLocalPosition(Vector3(1, 0, 0));
  vm->Flag.SetValue(false);
  Bind<BindActiveScale>(view, "Flag", [&](BindActiveScale& b) {
    b.fxShow = show;
    b.fxHide = hide;
  });
  // The expected place is a world position: the parent's (0, 0, 4) plus the local (1, 0, 0).
  EXPECT_EQ(played(hide), (std::vector<Vector3>{Vector3(1, 0, 4)})) << "the first value plays too";
  EXPECT_TRUE(played(show).empty());
  Run(10, kDt);
  // Moving the parent between the two effects shows that each takes the position of its own
  // moment. The hide has ended by now, so the show starts from an inactive object.
  model->Tf().SetPosition(Vector3(0, 0, 8));
  vm->Flag.SetValue(true);
  EXPECT_EQ(played(show), (std::vector<Vector3>{Vector3(1, 0, 8)}));
  EXPECT_EQ(played(hide).size(), 1u);
  ExpectNoErrors();
}

// The object is destroyed while its animation runs, and the next step has to notice this, warn and
// end the queue instead of writing to the dead transform. Exactly one warning per case means that
// neither later steps nor a replaced animation report again. The message names the type the step
// writes to: the canvas case loses its child's RectTransform, the others a Transform.
TEST_F(ShowHideBindingsTest, StepsThatReachADestroyedObjectEndTheirQueueWithAWarning) {
  struct Case {
    const char* name;
    std::function<void(ShowHideBindingsTest&, Object*)> add;
    const char* warning;
  } cases[] = {
      {"BindActiveScale", [](auto& t, Object* o) { t.template Bind<BindActiveScale>(o, "Flag"); },
       "EZ interrupted. The Transform has been destroyed but you are still trying to access it."},
      {"BindActiveTRSIntRange", [](auto& t, Object* o) { t.template Bind<BindActiveTRSIntRange>(o, "Count"); },
       "EZ interrupted. The Transform has been destroyed but you are still trying to access it."},
      {"BindCanvasTranslate",
       [](auto& t, Object* o) {
         // The canvas binding slides its first child, so without this window there would be no
         // RectTransform to lose.
         engine::CreateObject("Window", o)->AddComponent<engine::RectTransform>();
         t.template Bind<BindCanvasTranslate>(o, "Flag");
       },
       "EZ interrupted. The RectTransform has been destroyed but you are still trying to access it."},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Console::Clear();
    vm->Flag.SetValue(true);
    // Count does not change again in this pass, so the TRS case is caught in the animation its
    // first value started; the other two are caught hiding.
    vm->Count.SetValue(0);
    Object* o = World().CreateObject(c.name, model);
    c.add(*this, o);
    Run(1, kDt);
    vm->Flag.SetValue(false);
    World().Destroy(o);
    Run(8, kDt);
    EXPECT_EQ(Logged(LogType::Warning), (std::vector<std::string>{c.warning}));
    EXPECT_EQ(EZTickAccess::RunningCount(), 0u);
  }
}

TEST_F(ShowHideBindingsTest, ADestroyedBindingLeavesItsRunningAnimationToFinish) {
  vm->Flag.SetValue(true);
  auto& b = Bind<BindActiveScale>(view, "Flag");
  Run(7, kDt);
  vm->Flag.SetValue(false);
  Run(2, kDt);
  // Only the component goes. The object lives on, and so does the queue: 2 + 6 frames are 0.4 s,
  // enough to finish the hide and deactivate the object.
  World().Destroy(&b);
  Run(6, kDt);
  EXPECT_EQ(Tf().LocalScale(), Vector3(0));
  EXPECT_FALSE(view->ActiveSelf());
  ExpectNoErrors();
}

// --- the canvas slide --------------------------------------------------------------

struct Panel {
  // The flags are the enabled states of the three components on the view; pos belongs to the
  // sliding window and alpha to the group.
  bool canvas, group, raycaster;
  Vector2 pos;
  float alpha;
};

class CanvasTranslateTest : public ViewStateFixture {
 public:
  void SetUp() override {
    // Has to run first, as it provides the view that the components go on.
    ViewStateFixture::SetUp();
    canvas = &view->AddComponent<engine::Canvas>();
    group = &view->AddComponent<engine::CanvasGroup>();
    raycaster = &view->AddComponent<engine::UiRaycaster>();
    window = &World().CreateObject("Window", view)->AddComponent<engine::RectTransform>();
  }
  BindCanvasTranslate& Slide(bool initial) {
    // Set before binding, so the binding receives this as its first value and not as a later
    // change that it would animate.
    vm->Flag.SetValue(initial);
    return Bind<BindCanvasTranslate>(view, "Flag", [](BindCanvasTranslate& b) {
      b.offPos = Vector2(0, -600);
      b.offScale = Vector2(0.5f, 0.5f);
    });
  }
  void Expect(const Panel& p, const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(canvas->Enabled(), p.canvas);
    EXPECT_EQ(group->Enabled(), p.group);
    EXPECT_EQ(raycaster->Enabled(), p.raycaster);
    EXPECT_NEAR(window->AnchoredPosition().x, p.pos.x, 0.01f);
    EXPECT_NEAR(window->AnchoredPosition().y, p.pos.y, 0.01f);
    EXPECT_NEAR(group->Alpha(), p.alpha, kTol);
  }
  engine::Canvas* canvas = nullptr;
  engine::CanvasGroup* group = nullptr;
  engine::UiRaycaster* raycaster = nullptr;
  engine::RectTransform* window = nullptr;
};

TEST_F(CanvasTranslateTest, TheFirstSlideCompletesWhenTheBindingStarts) {
  Slide(false);
  Expect({true, true, false, Vector2(0), 1.f}, "created: enabled, no input, not moved yet");
  // The first frame starts the binding, which finishes the pending slide at once; by time alone,
  // one frame would cover only 0.05 s of 0.3 s.
  Run(1, kDt);
  Expect({false, false, false, Vector2(0, -600), 0.f}, "started: hidden without animating");
  // offScale has only x and y, so the z scale becomes 0.
  EXPECT_EQ(window->Owner().Tf().LocalScale(), Vector3(0.5f, 0.5f, 0.f));
  EXPECT_EQ(EZTickAccess::RunningCount(), 0u);
}

// A new value first notes the panel's position and alpha, then completes the old slide, then
// starts its own from the noted pose. With the first two swapped, the slide back would begin at
// the far end.
TEST_F(CanvasTranslateTest, AValueThatInterruptsASlideForwardsItAfterReadingWhereThePanelStood) {
  // The hide stands at y -200 and alpha 2/3 after 2 frames, a third of its time. The forward gives
  // -600 and 0 at once. One frame later the show has done a sixth of its way from the noted pose:
  // -200 + 200/6, about -166.7, and 2/3 + 1/18, about 0.72.
  const float third = 1.f / 3.f, sixth = 1.f / 6.f;
  struct Case {
    const char* name;
    bool first;  // shown or hidden at rest, then the opposite, then back 0.1 s later
    Panel midway, interrupted, afterAFrame, rest;
  } cases[] = {
      // The hide's final step, run by the forward, switches the canvas off; the
      // panel then slides back from where it stood, undrawn until the show ends.
      {"a show interrupting a hide",
       true,
       {true, true, false, Vector2(0, -600 * third), 1.f - third},
       {false, false, false, Vector2(0, -600), 0.f},
       {false, false, false, Vector2(0, -200 + sixth * 200), (1.f - third) + sixth * third},
       {true, true, true, Vector2(0), 1.f}},
      // The show's final step switches everything on, input included, for the hide.
      {"a hide interrupting a show",
       false,
       {true, true, false, Vector2(0, -600 + third * 600), third},
       {true, true, true, Vector2(0), 1.f},
       {true, true, true, Vector2(0, -400 + sixth * -200), third - sixth * third},
       {false, false, false, Vector2(0, -600), 0.f}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& b = Slide(c.first);
    // Completes the first slide, so the next value starts from rest.
    Run(1, kDt);
    vm->Flag.SetValue(!c.first);
    Run(2, kDt);
    Expect(c.midway, "a third of the way");
    vm->Flag.SetValue(c.first);
    Expect(c.interrupted, "at once");
    Run(1, kDt);
    Expect(c.afterAFrame, "a frame later");
    EXPECT_EQ(EZTickAccess::RunningCount(), 1u);
    Run(6, kDt);
    Expect(c.rest, "at rest");
    // Destroyed at once, so that this binding does not hear Slide set the flag for the next case.
    World().DestroyNow(&b);
  }
  ExpectNoErrors();
}

TEST_F(CanvasTranslateTest, MissingPartsAreAddedOrSkippedAndAMissingPanelIsWarnedAbout) {
  Object* bare = World().CreateObject("Bare", model);
  vm->Flag.SetValue(true);
  Bind<BindCanvasTranslate>(bare, "Flag");
  ASSERT_NE(bare->GetComponent<engine::Canvas>(), nullptr);
  ASSERT_NE(bare->GetComponent<engine::CanvasGroup>(), nullptr);
  EXPECT_EQ(bare->GetComponent<engine::UiRaycaster>(), nullptr) << "a raycaster is never added";
  vm->Flag.SetValue(false);
  Run(8, kDt);
  EXPECT_FALSE(bare->GetComponent<engine::Canvas>()->Enabled());
  EXPECT_EQ(bare->GetComponent<engine::CanvasGroup>()->Alpha(), 0.f);
  // Two values arrive, true and then false, and the warning is expected for both.
  EXPECT_EQ(Logged(LogType::Warning),
            (std::vector<std::string>(
                2, "BindCanvasTranslate on Bare needs a first child with a RectTransform; only the canvas is switched")));
  EXPECT_TRUE(Logged(LogType::Exception).empty());
}

}  // namespace
}  // namespace view_state_test
