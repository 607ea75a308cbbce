/*
 * Checks that copying a template carries over the settings written on its binding components. Each
 * row of one table pairs an author step, which adds bindings to a new template and fills in their
 * settings, with a check step, which reads the same settings back from an instantiated copy. The
 * loop at the end runs author, Instantiate and check in that order for each row. The effect, the
 * curve and the scaleTemplate pointer are declared ahead of the table because rows capture them by
 * reference.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/bindings/BindActive.h"
#include "core/bindings/BindLayout.h"
#include "core/bindings/ShowHideBindings.h"
#include "core/bindings/TweenBindings.h"
#include "tests/core/bindings/ViewStateFixture.h"

namespace view_state_test {
namespace {

using namespace Core::MVVM::ViewModels;
using namespace Core::MVVM::ViewModels::Tweening;
using Core::Utils::ComparisonRange;
using Core::Utils::ComparsionMode;
using engine::AnimationCurve;
using engine::Object;
using engine::Vector2;
using engine::Vector3;

using BindingSettingsTest = ViewStateFixture;

// Content places bindings in templates; a setting missing from a binding's
// field list would come back at its default in every copy.
TEST_F(BindingSettingsTest, ACopyOfATemplateKeepsEveryAuthoredSetting) {
  // The effect lives in a template of its own, not below any prototype made in the loop, so
  // instantiating a prototype does not duplicate it. That is what lets the BindActiveScale row
  // compare plain pointers.
  auto* fx = &World().CreateTemplate("Fx")->AddComponent<engine::ParticleSystem>();
  // Unlike the flat curve that the BindTweenTRS row expects in an untouched field, so there a lost
  // curve cannot pass for a kept one.
  const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
  // Filled by the author step of the BindTweenScale row and read by its check step, so it is null
  // until that row is authored.
  BindTweenScale* scaleTemplate = nullptr;
  struct Case {
    const char* name;
    std::function<void(Object*)> author;
    std::function<void(Object*)> check;
  } cases[] = {
      {"BindActiveInt",
       [](Object* o) {
         o->AddComponent<BindActiveInt>([](BindActiveInt& b) {
           b.property = "Count";
           b.mode = ComparsionMode::Max;
           b.condition = 4;
         });
       },
       [](Object* o) {
         auto* b = o->GetComponent<BindActiveInt>();
         EXPECT_EQ(b->property, "Count");
         EXPECT_EQ(b->mode, ComparsionMode::Max);
         EXPECT_EQ(b->condition, 4);
       }},
      {"BindCameraLayerMask",
       [](Object* o) {
         o->AddComponent<BindCameraLayerMask>([](BindCameraLayerMask& b) {
           // Two different masks, so that exchanged fields fail the check as well as lost ones.
           b.onTrue = engine::LayerMask::Of(3);
           b.onFalse = engine::LayerMask::Everything();
         });
       },
       [](Object* o) {
         auto* b = o->GetComponent<BindCameraLayerMask>();
         EXPECT_EQ(b->onTrue, engine::LayerMask::Of(3));
         EXPECT_EQ(b->onFalse, engine::LayerMask::Everything());
       }},
      {"BindActiveScale",
       [&](Object* o) {
         o->AddComponent<BindActiveScale>([&](BindActiveScale& b) {
           b.invert = true;
           b.duration = 0.5f;
           b.fxShow = fx;
         });
       },
       [&](Object* o) {
         auto* b = o->GetComponent<BindActiveScale>();
         EXPECT_TRUE(b->invert);
         EXPECT_EQ(b->duration, 0.5f);
         EXPECT_EQ(b->fxShow.TryGet(), fx) << "an effect outside the copied tree is shared";
         // fxHide was never set, and the copy must keep it empty rather than pick up fxShow.
         EXPECT_EQ(b->fxHide, nullptr);
       }},
      {"BindActiveTRSIntRange",
       [&](Object* o) {
         o->AddComponent<BindActiveTRSIntRange>([&](BindActiveTRSIntRange& b) {
           // Neighbouring settings get different values, so two fields mixed up in the copy fail
           // too: delay is 1 against a duration of 2, and the translation (1, 2, 3) differs from
           // the rotation (0, 90, 0).
           b.condition = ComparisonRange<int>{2, 5, true};
           b.delay = 1.f;
           b.duration = 2.f;
           b.offTranslation = Vector3(1, 2, 3);
           b.offRotation = Vector3(0, 90, 0);
           b.offScale = Vector3(0.5f);
           b.curve = ease;
         });
       },
       [&](Object* o) {
         auto* b = o->GetComponent<BindActiveTRSIntRange>();
         EXPECT_EQ(b->condition, (ComparisonRange<int>{2, 5, true}));
         EXPECT_EQ(b->delay, 1.f);
         EXPECT_EQ(b->duration, 2.f);
         EXPECT_EQ(b->offTranslation, Vector3(1, 2, 3));
         EXPECT_EQ(b->offRotation, Vector3(0, 90, 0));
         EXPECT_EQ(b->offScale, Vector3(0.5f));
         EXPECT_EQ(b->curve, ease);
         EXPECT_EQ(b->Sequence(), nullptr) << "state starts afresh";
       }},
      {"BindCanvasTranslate",
       [&](Object* o) {
         o->AddComponent<BindCanvasTranslate>([&](BindCanvasTranslate& b) {
           b.duration = 0.7f;
           b.offPos = Vector2(0, -300);
           b.offScale = Vector2(2, 2);
           b.curve = ease;
         });
       },
       [&](Object* o) {
         auto* b = o->GetComponent<BindCanvasTranslate>();
         EXPECT_EQ(b->duration, 0.7f);
         EXPECT_EQ(b->offPos, Vector2(0, -300));
         EXPECT_EQ(b->offScale, Vector2(2, 2));
         EXPECT_EQ(b->curve, ease);
       }},
      {"BindTweenTRS",
       [&](Object* o) {
         o->AddComponent<BindTweenTRS>([&](BindTweenTRS& b) {
           b.duration = 1.f;
           // One position, one rotation and one scale curve are set and the rest left alone, so
           // the check sees both a carried curve and an untouched one.
           b.zPos = ease;
           b.xRot = ease;
           b.zScale = ease;
         });
       },
       [&](Object* o) {
         auto* b = o->GetComponent<BindTweenTRS>();
         EXPECT_EQ(b->duration, 1.f);
         EXPECT_EQ(b->zPos, ease);
         EXPECT_EQ(b->xRot, ease);
         EXPECT_EQ(b->zScale, ease);
         // yScale was not authored, so it must still hold its flat default.
         EXPECT_EQ(b->yScale, AnimationCurve::Constant(0, 1, 1));
       }},
      {"BindTweenScale gets a queue of its own",
       [&](Object* o) { scaleTemplate = &o->AddComponent<BindTweenScale>([&](BindTweenScale& b) { b.yCurve = ease; }); },
       [&](Object* o) {
         auto* b = o->GetComponent<BindTweenScale>();
         EXPECT_EQ(b->yCurve, ease);
         // An ASSERT, because a null Ez() would let the inequality below pass without proving
         // anything. A failure leaves only this lambda, so the rows that follow still run.
         ASSERT_NE(b->Ez(), nullptr);
         EXPECT_NE(b->Ez(), scaleTemplate->Ez());
       }},
      {"BindTweenToggleAngle, BindTweenBounceInt, BindToggleRotator",
       [](Object* o) {
         // Three binding types share one object here, so a single Instantiate has to carry the
         // settings of all three. The two angles differ only in sign, which would show an
         // exchange.
         o->AddComponent<BindTweenToggleAngle>([](BindTweenToggleAngle& b) {
           b.onTrue = Vector3(0, 45, 0);
           b.onFalse = Vector3(0, -45, 0);
         });
         o->AddComponent<BindTweenBounceInt>([](BindTweenBounceInt& b) { b._condition = 7; });
         o->AddComponent<BindToggleRotator>([](BindToggleRotator& b) { b.eulerStep = Vector3(0, 5, 0); });
       },
       [](Object* o) {
         EXPECT_EQ(o->GetComponent<BindTweenToggleAngle>()->onTrue, Vector3(0, 45, 0));
         EXPECT_EQ(o->GetComponent<BindTweenToggleAngle>()->onFalse, Vector3(0, -45, 0));
         EXPECT_EQ(o->GetComponent<BindTweenBounceInt>()->_condition, 7);
         EXPECT_EQ(o->GetComponent<BindToggleRotator>()->eulerStep, Vector3(0, 5, 0));
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new template for each row means that GetComponent in the check can find only what this
    // row's author step added.
    Object* prototype = World().CreateTemplate(c.name);
    c.author(prototype);
    // The copy is taken after author has returned, when all settings of the row are in place;
    // later writes to the prototype are not what is tested.
    Object* copy = World().Instantiate(prototype);
    c.check(copy);
  }
}

}  // namespace
}  // namespace view_state_test
