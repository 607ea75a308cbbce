/*
 * Plays tween bindings frame by frame and compares the pose with values taken from the easing
 * curves. The table tests feed Play timelines of 50 ms frames, so an expected value is a curve
 * read at elapsed time over step length: 3 frames of a 0.3 s tween are its half. The running count
 * shows whether a new command replaced the queue in progress or added one. The last three tests
 * drive the frames themselves, for the rotator, pooled effects and an object destroyed in
 * mid-tween.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/bindings/TweenBindings.h"
#include "core/pooling/PoolingExt.h"
#include "core/tween/EZCurve.h"
#include "engine/Particles.h"
#include "tests/core/bindings/ViewStateFixture.h"

namespace view_state_test {
namespace {

using namespace Core::MVVM::ViewModels::Tweening;
using Core::Tween::EZCurve;
using Core::Tween::EZTickAccess;
using engine::AnimationCurve;
using engine::LogType;
using engine::Object;
using engine::Vector3;

const float kBackOutHalf = EZCurve::BackOut(0.5f);  // 1.0877
// The bounce at half time: with b = 0.5 * 0.5 = 0.25, x and z are 1 + b/3 = 1.0833 and y is 1 -
// b/2 = 0.875. At both ends b is 0 and the scale is 1.
const Vector3 kMidBounce{1.f + 0.25f / 3.f, 0.875f, 1.f + 0.25f / 3.f};

using TweenBindingsTest = ViewStateFixture;

// A bounce takes 0.3 s, or 6 frames. The second command drops the running queue: the count stays
// 1, the pose holds until the next tick, and the bounce is timed from zero again. So 3 frames
// later it is at its half, not at 5/6.
TEST_F(TweenBindingsTest, BouncesRestartOnEveryMatchingCommandAndSettleAtUnitScale) {
  const float b = (1.f / 3.f) * (2.f / 3.f);  // a third of the way in
  const Vector3 third{1.f + b / 3.f, 1.f - b / 2.f, 1.f + b / 3.f};
  const Case cases[] = {
      {"BindTweenBounce emitted twice 0.1 s apart",
       [](auto& t, Object* o) { t.template Bind<BindTweenBounce>(o, "Added"); },
       {
           {Add, 2, {}, {}, third, 1u},
           {Add, 0, {}, {}, third, 1u},  // the first stops where it stands
           {{}, 3, {}, {}, kMidBounce, 1u},
           {{}, 4, {}, {}, Vector3(1, 1, 1), 0u},
       }},
      {"BindTweenBounceInt bounces only on its condition",
       [](auto& t, Object* o) {
         // Payloads 1 and 3 must neither start a queue nor disturb one, hence the Pick(3) in the
         // middle of the bounce.
         t.template Bind<BindTweenBounceInt>(o, "Picked", [](BindTweenBounceInt& b) { b._condition = 2; });
       },
       {
           {Pick(1), 3, {}, {}, Vector3(1, 1, 1), 0u},
           {Pick(3), 3, {}, {}, Vector3(1, 1, 1), 0u},
           {Pick(2), 3, {}, {}, kMidBounce, 1u},
           {Pick(3), 0, {}, {}, kMidBounce, 1u},
           {{}, 4, {}, {}, Vector3(1, 1, 1), 0u},
       }},
  };
  for (const Case& c : cases) Play(c);
  ExpectNoErrors();
}

// The drop rises for 0.3 s (to frame 6), falls for 0.15 s (to 9) and bounces for 0.3 s (to 15).
// Its checks after frames 3, 7, 12 and 16 hit half the rise, a third of the fall, half the bounce
// and rest. The spin takes 0.5 s, so frames 5 and 13 are half the spin and half the bounce.
TEST_F(TweenBindingsTest, SpinAndDropFollowTheirStepsAndReturnToTheirFirstPose) {
  const float fell = EZCurve::QuadOut(1.f / 3.f);
  // Also the height where the overlapping drop starts. That drop jumps to risen + 2 and ends 3
  // frames after the first one, so its landing height is the one that stays.
  const float risen = 2.f * EZCurve::QuintOut(0.5f);
  const Case cases[] = {
      {"BindTweenDrop from the origin",
       [](auto& t, Object* o) { t.template Bind<BindTweenDrop>(o, "Added"); },
       {
           {Add, 0, Vector3(0, 2, 0), Vector3(0, 0, 0), Vector3(1, 1, 1)},  // up at once
           // rising: the step runs from the first pose to the upper one
           {{}, 3, Vector3(0, risen, 0), Vector3(0, 0, 45.f * EZCurve::QuadOut(0.5f)),
            Vector3(kBackOutHalf)},
           // falling, a third of the way in time
           {{}, 4, Vector3(0, 2.f - 2.f * fell, 0), Vector3(0, 0, 45.f - 45.f * fell), Vector3(1, 1, 1)},
           {{}, 5, Vector3(0, 0, 0), Vector3(0, 0, 0), kMidBounce},
           {{}, 4, Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(1, 1, 1), 0u},
       }},
      {"BindTweenBounceScaleRotate from a yaw authored as -30 (read back as 330)",
       [](auto& t, Object* o) {
         // The spin builds on the value read back, 330. Angles are compared on the circle, so a
         // sum above 360 needs no wrapping.
         o->Tf().SetLocalEulerAngles(Vector3(0, -30, 0));
         t.template Bind<BindTweenBounceScaleRotate>(o, "Added");
       },
       {
           {Add, 5, {}, Vector3(0, 330.f + 360.f * EZCurve::QuintOut(0.5f), 0), Vector3(1.25f)},
           {{}, 8, {}, Vector3(0, 330, 0), kMidBounce},
           {{}, 4, {}, Vector3(0, 330, 0), Vector3(1, 1, 1), 0u},
       }},
      // The later drop started half way up the first, and lands there.
      {"two drops overlap, each on its own queue",
       [](auto& t, Object* o) { t.template Bind<BindTweenDrop>(o, "Added"); },
       {
           {Add, 3, Vector3(0, risen, 0), {}, {}, 1u},
           {Add, 0, Vector3(0, risen + 2.f, 0), {}, {}, 2u},
           {{}, 30, Vector3(0, risen, 0), {}, Vector3(1, 1, 1), 0u},
       }},
  };
  for (const Case& c : cases) Play(c);
  ExpectNoErrors();
}

// Curve time 0 to 1 is stretched over 0.3 s, so 3 frames read a curve at 0.5 and one frame at 1/6.
// A repeated command leaves one queue running either way; the pose at that moment tells the two
// policies apart: clearing keeps the half-way pose, forwarding jumps to the end pose.
TEST_F(TweenBindingsTest, CurveTweensClearOrForwardTheirQueueOnEveryCommand) {
  const float sixth = 1.f / 6.f;
  const Case cases[] = {
      {"BindTweenScale clears: a new command starts over from where the scale stands",
       [](auto& t, Object* o) {
         // The curves give the scale itself, not an offset: one frame after the second command x
         // is 1 + 1/6 = 1.1667, whatever it was before.
         t.template Bind<BindTweenScale>(o, "Added", [](BindTweenScale& b) {
           b.xCurve = AnimationCurve::Linear(0, 1, 1, 2);
           b.yCurve = AnimationCurve::Constant(0, 1, 1);
           b.zCurve = AnimationCurve::Linear(0, 1, 1, 0);
         });
       },
       {
           {Add, 3, {}, {}, Vector3(1.5f, 1, 0.5f), 1u},
           {Add, 0, {}, {}, Vector3(1.5f, 1, 0.5f), 1u},
           {{}, 1, {}, {}, Vector3(1 + sixth, 1, 1 - sixth), 1u},
           {{}, 6, {}, {}, Vector3(2, 1, 0), 0u},
       }},
      {"BindTweenTranslate forwards: the earlier move lands at once, then the new one runs",
       [](auto& t, Object* o) {
         t.template Bind<BindTweenTranslate>(o, "Added", [](BindTweenTranslate& b) {
           b.xCurve = AnimationCurve::Linear(0, 0, 1, 1);
           b.yCurve = AnimationCurve::Constant(0, 1, 0);
           b.zCurve = AnimationCurve::Linear(0, 3, 1, 3);
         });
       },
       {
           {Add, 3, Vector3(0.5f, 0, 3), {}, {}, 1u},
           {Add, 0, Vector3(1, 0, 3), {}, {}, 1u},
           {{}, 1, Vector3(sixth, 0, 3), {}, {}, 1u},
           {{}, 6, Vector3(1, 0, 3), {}, {}, 0u},
       }},
      {"BindTweenTRS forwards on a command and when disabled",
       [](auto& t, Object* o) {
         // Channels not set here rest at 0 for position and rotation and 1 for scale. Disabling
         // must not strand the object a sixth of the way along, so the end pose is due without
         // another frame.
         t.template Bind<BindTweenTRS>(o, "Added", [](BindTweenTRS& b) {
           b.xPos = AnimationCurve::Linear(0, 0, 1, 4);
           b.yRot = AnimationCurve::Linear(0, 0, 1, 90);
           b.xScale = AnimationCurve::Linear(0, 1, 1, 3);
         });
       },
       {
           {Add, 3, Vector3(2, 0, 0), Vector3(0, 45, 0), Vector3(2, 1, 1), 1u},
           {Add, 0, Vector3(4, 0, 0), Vector3(0, 90, 0), Vector3(3, 1, 1), 1u},
           {{}, 1, Vector3(4 * sixth, 0, 0), Vector3(0, 90 * sixth, 0), Vector3(1 + 2 * sixth, 1, 1), 1u},
           {[](ViewStateFixture& t) { t.target->GetComponent<BindTweenTRS>()->SetEnabled(false); }, 0,
            Vector3(4, 0, 0), Vector3(0, 90, 0), Vector3(3, 1, 1), 0u},
       }},
      {"BindTweenTRS with its default curves rests at the identity pose",
       [](auto& t, Object* o) {
         // Starting away from the origin shows that the default curves write absolute values: the
         // position ends at 0, not 5.
         o->Tf().SetLocalPosition(Vector3(5, 5, 5));
         t.template Bind<BindTweenTRS>(o, "Added");
       },
       {{Add, 8, Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(1, 1, 1), 0u}}},
  };
  for (const Case& c : cases) Play(c);
  ExpectNoErrors();
}

// An interrupted angle turn is completed first, so the next one starts from its goal. An
// interrupted scale stops where it is, so the next one starts from the overshot 1 + 1.0877 =
// 2.0877.
TEST_F(TweenBindingsTest, TogglesOvershootAndStartFromWhatTheTransformReadsBack) {
  const float k = EZCurve::BackOut(1.f / 6.f);
  const float grown = 1.f + kBackOutHalf;
  const Case cases[] = {
      // -90 reads back as 270, so the turn back to 0 runs the long way round.
      {"BindTweenToggleAngle true, then false 0.1 s later",
       [](auto& t, Object* o) {
         // Half way back from 270 the angle is 270 - 270 * 1.0877, about -23.7, before it settles
         // at 0.
         t.template Bind<BindTweenToggleAngle>(o, "Toggled", [](BindTweenToggleAngle& b) {
           b.onTrue = Vector3(0, 0, -90);
           b.onFalse = Vector3(0, 0, 0);
         });
       },
       {
           {Toggle(true), 2, {}, Vector3(0, 0, -90.f * EZCurve::BackOut(1.f / 3.f)), {}, 1u},
           {Toggle(false), 0, {}, Vector3(0, 0, 270), {}, 1u},  // the first turn completes at once
           {{}, 1, {}, Vector3(0, 0, 270.f - 270.f * k), {}, 1u},
           {{}, 2, {}, Vector3(0, 0, 270.f - 270.f * kBackOutHalf), {}, 1u},  // overshoots past 0
           {{}, 4, {}, Vector3(0, 0, 0), {}, 0u},
       }},
      {"BindTweenToggleScale animates its first value and stops where it stands on the next",
       [](auto& t, Object* o) {
         // Set before binding, because the binding animates the value it finds at creation; the
         // first step therefore needs no act.
         t.vm->Flag.SetValue(true);
         t.template Bind<BindTweenToggleScale>(o, "Flag", [](BindTweenToggleScale& b) {
           // From 2.0877, half time towards (0, 1, 0) gives 2.0877 * (1 - 1.0877) = -0.183 for x
           // and z, and 2.0877 + 1.0877 * (1 - 2.0877) = 0.905 for y.
           b.onTrue = Vector3(2, 2, 2);
           b.onFalse = Vector3(0, 1, 0);
         });
       },
       {
           {{}, 3, {}, {}, Vector3(grown), 1u},
           {Flag(false), 0, {}, {}, Vector3(grown), 1u},
           {{}, 3, {}, {}, Vector3(grown * (1.f - kBackOutHalf), grown + kBackOutHalf * (1.f - grown), grown * (1.f - kBackOutHalf)),
            1u},
           {{}, 4, {}, {}, Vector3(0, 1, 0), 0u},
       }},
  };
  for (const Case& c : cases) Play(c);
  ExpectNoErrors();
}

// Three true frames give 90, 180 and 270, two false frames hold 270, and one more true frame gives
// 360, which equals 0 on the circle.
TEST_F(TweenBindingsTest, TheRotatorTurnsOneStepAfterEveryFrameWhileItsValueIsTrue) {
  vm->Flag.SetValue(true);
  auto& r = Bind<BindToggleRotator>(view, "Flag", [](BindToggleRotator& b) { b.eulerStep = Vector3(0, 90, 0); });
  std::vector<float> yaw;
  for (int i = 0; i < 3; ++i) {
    Run(1, kDt);
    yaw.push_back(Tf().LocalEulerAngles().y);
  }
  vm->Flag.SetValue(false);
  EXPECT_FALSE(r.State());
  Run(2, 0.5);  // longer frames do not turn further: the step is per frame
  yaw.push_back(Tf().LocalEulerAngles().y);
  vm->Flag.SetValue(true);
  Run(1, 0.5);
  yaw.push_back(Tf().LocalEulerAngles().y);
  const std::vector<float> expected{90, 180, 270, 270, 0};
  ASSERT_EQ(yaw.size(), expected.size());
  for (std::size_t i = 0; i < yaw.size(); ++i) ExpectAngles(Vector3(0, yaw[i], 0), Vector3(0, expected[i], 0), 0.01f);
}

// The effect is due when the drop lands at 0.45 s (frame 9) or the spin ends at 0.5 s (frame 10).
// The checks before and after bracket that frame.
TEST_F(TweenBindingsTest, EffectsPlayOnceWhereTheObjectIsWhenTheirStepComes) {
  auto* fx = &World().CreateTemplate("Puff")->AddComponent<engine::ParticleSystem>([](engine::ParticleSystem& p) {
    p.SetDuration(0.1f);
    p.SetPlayOnEnable(false);
  });
  auto& pool = Core::Pooling::PrefabPool<engine::ParticleSystem>::Instance(fx);
  auto copies = [&] {
    std::vector<engine::ParticleSystem*> out;
    if (Object* holder = pool.Holder())
      for (Object* c : holder->Children()) out.push_back(c->GetComponent<engine::ParticleSystem>());
    return out;
  };
  auto plays = [&] {
    std::int64_t n = 0;
    for (auto* p : copies()) n += p->PlayCount();
    return n;
  };
  // With the parent off the origin, the world position differs from the local (0, 0, 0), so mixing
  // up the two would show.
  model->Tf().SetPosition(Vector3(10, 0, 0));
  struct Case {
    const char* name;
    std::function<void(TweenBindingsTest&, Object*)> add;
    int framesBefore;  // of 50 ms: the effect is still to come
    Vector3 at;        // world position when it plays
  } cases[] = {
      {"BindTweenDrop after the fall", [&](auto& t, Object* o) {
         t.template Bind<BindTweenDrop>(o, "Added", [&](BindTweenDrop& b) { b.fx = fx; });
       }, 8, Vector3(10, 0, 0)},
      {"BindTweenBounceScaleRotate after the spin", [&](auto& t, Object* o) {
         t.template Bind<BindTweenBounceScaleRotate>(o, "Added", [&](BindTweenBounceScaleRotate& b) { b.fx = fx; });
       }, 9, Vector3(10, 0, 0)},
  };
  // Carried over from case to case, since both use the same pool and its play counts add up.
  std::int64_t played = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Object* o = World().CreateObject(c.name, model);
    c.add(*this, o);
    vm->Added.Emit();
    Run(c.framesBefore, kDt);
    EXPECT_EQ(plays(), played);
    Run(2, kDt);
    EXPECT_EQ(plays(), ++played);
    for (auto* p : copies())
      if (p->Owner().ActiveSelf()) ExpectNear(p->Owner().Tf().Position(), c.at, kTol, "effect position");
    Run(10, kDt);
    EXPECT_EQ(plays(), played) << "once per command";
    // Otherwise this object would answer the next case's Added too and play a second effect.
    World().DestroyNow(o);
  }
  ExpectNoErrors();
}

// Two of the three queues belong to view. Each logs the warning once and ends, so ten more frames
// give two warnings, not one per frame. The third has 0.6 s for its 0.3 s bounce, so no queue may
// be left.
TEST_F(TweenBindingsTest, AStepThatReachesADestroyedObjectEndsItsQueueWithAWarning) {
  const std::string warning = "EZ interrupted. The Transform has been destroyed but you are still trying to access it.";
  Object* other = World().CreateObject("Other", model);
  Bind<BindTweenBounce>(view, "Added");
  Bind<BindTweenDrop>(view, "Added");
  Bind<BindTweenBounce>(other, "Added");
  vm->Added.Emit();
  Run(2, kDt);
  World().Destroy(view);
  Run(10, kDt);
  EXPECT_EQ(Logged(LogType::Warning), (std::vector<std::string>(2, warning)));
  EXPECT_EQ(other->Tf().LocalScale(), Vector3(1, 1, 1)) << "the other object's bounce went on";
  EXPECT_EQ(EZTickAccess::RunningCount(), 0u);
}

}  // namespace
}  // namespace view_state_test
