/*
 * Puts small components on fresh objects and checks what they do while being added, in later
 * frames or after an injected collision. Fields are set in the initialiser given to AddComponent,
 * because several components act at once and are checked before a frame has run. Platform, screen
 * and input are shared static state, so the cases set them before they add the component that
 * reads them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utils/UtilityComponents.h"
#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Input.h"
#include "engine/Physics.h"
#include "engine/Time.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace Core::Utils;
using engine::Object;
using engine::RuntimePlatform;
using engine::Vector3;

class UtilityComponentsTest : public brio::testing::EngineTest {};

TEST_F(UtilityComponentsTest, PlatformConditionalObjectKeepsItsObjectOnlyOnTheListedPlatforms) {
  struct Case {
    RuntimePlatform running;
    std::vector<RuntimePlatform> platforms;
    bool kept;
  } cases[] = {
      {RuntimePlatform::Android, {RuntimePlatform::Android}, true},
      {RuntimePlatform::Android, {RuntimePlatform::IPhonePlayer, RuntimePlatform::Android}, true},
      {RuntimePlatform::IPhonePlayer, {RuntimePlatform::Android}, false},
      {RuntimePlatform::LinuxEditor, {}, false},
  };
  for (const Case& c : cases) {
    // Has to come before AddComponent: the object is kept or removed during that call, with no
    // frame in between. An empty platform list keeps it nowhere.
    engine::Application::MutableFacts().platform = c.running;
    Object* o = World().CreateObject("Conditional");
    World().CreateObject("Child", o);
    o->AddComponent<PlatformConditionalObject>([&](PlatformConditionalObject& p) { p.platforms = c.platforms; });
    EXPECT_EQ(engine::FindObjectsOfType<PlatformConditionalObject>(true).size(), c.kept ? 1u : 0u)
        << engine::ToString(c.running);
    // The count above covers the whole world, so a kept object would be counted again in the next
    // case.
    if (c.kept) engine::DestroyNow(o);
  }
}

// The factor is the shorter side divided by baseSize, whichever way the screen is turned: 1080 /
// 720 = 1.5 and 1080 / 540 = 2. A world-space canvas stays at 1.
TEST_F(UtilityComponentsTest, TinyScalerMapsTheShorterSideOfTheDisplayToBaseSize) {
  struct Case {
    const char* name;
    int width, height, baseSize;
    engine::RenderMode mode;
    float factor;
  } cases[] = {
      {"720 x 1280", 720, 1280, 720, engine::RenderMode::ScreenSpaceOverlay, 1.f},
      {"1080 x 2340", 1080, 2340, 720, engine::RenderMode::ScreenSpaceOverlay, 1.5f},
      {"landscape", 2400, 1080, 720, engine::RenderMode::ScreenSpaceCamera, 1.5f},
      {"base 540", 1080, 1920, 540, engine::RenderMode::ScreenSpaceOverlay, 2.f},
      {"world space", 1080, 1920, 720, engine::RenderMode::WorldSpace, 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Screen::SetSize(c.width, c.height);
    Object* o = World().CreateObject("Canvas");
    // The canvas and its mode come first, since the scaler reads them while it is being added.
    o->AddComponent<engine::Canvas>().SetRenderMode(c.mode);
    o->AddComponent<TinyScaler>([&](TinyScaler& t) { t.baseSize = c.baseSize; });
    EXPECT_FLOAT_EQ(o->GetComponent<engine::Canvas>()->ScaleFactor(), c.factor);
  }
}

TEST_F(UtilityComponentsTest, TinyScalerAddsItsCanvasReadsAnExtraTargetDisplayAndLeavesNestedCanvases) {
  engine::Screen::SetSize(1080, 1920);
  // The second display is there to give a different answer: 900 / 720 = 1.25, against 1080 / 720 =
  // 1.5 for the first. Both scalers below run with the default baseSize.
  engine::Screen::SetDisplays({{1080, 1920}, {1440, 900}});
  Object* bare = World().CreateObject("Bare");
  bare->AddComponent<TinyScaler>();
  ASSERT_NE(bare->GetComponent<engine::Canvas>(), nullptr);
  EXPECT_FLOAT_EQ(bare->GetComponent<engine::Canvas>()->ScaleFactor(), 1.5f);

  Object* second = World().CreateObject("Second");
  second->AddComponent<engine::Canvas>().SetTargetDisplay(1);
  second->AddComponent<TinyScaler>();
  EXPECT_FLOAT_EQ(second->GetComponent<engine::Canvas>()->ScaleFactor(), 1.25f);

  Object* nested = World().CreateObject("Nested", bare);
  nested->AddComponent<engine::Canvas>().SetScaleFactor(3.f);
  auto& scaler = nested->AddComponent<TinyScaler>();
  // -1 marks a scaler that has computed no factor. The canvas sits under another one, so its own
  // factor of 3 is left as it was.
  EXPECT_EQ(scaler.ScaleFactor(), -1.f);
  EXPECT_FLOAT_EQ(nested->GetComponent<engine::Canvas>()->ScaleFactor(), 3.f);
}

TEST_F(UtilityComponentsTest, RectTransformCopyPositionFollowsItsTargetAfterEachFrame) {
  Object* target = World().CreateObject("Target");
  auto& to = target->AddComponent<engine::RectTransform>();
  Object* follower = World().CreateObject("Follower");
  follower->AddComponent<engine::RectTransform>();
  follower->AddComponent<RectTransformCopyPosition>([&](RectTransformCopyPosition& r) { r._to = &to; });
  target->Tf().SetPosition({30, 40, 5});
  // Moving the target changes nothing by itself; the copy is made during the frame.
  EXPECT_EQ(follower->Tf().Position(), Vector3(0, 0, 0));
  World().Frame(0.1);
  EXPECT_EQ(follower->Tf().Position(), Vector3(30, 40, 5));
  // With its target gone the follower keeps the last position it copied, and no error is logged.
  engine::DestroyNow(target);
  World().Frame(0.1);
  EXPECT_EQ(follower->Tf().Position(), Vector3(30, 40, 5));
  ExpectNoErrors();
}

TEST_F(UtilityComponentsTest, InjectRandomPrefabMakesOneCopyAtTheLocalOriginAndRemovesItself) {
  Object* variant = World().CreateTemplate("Hat");
  // Position and scale are set to values the copy must not take over: it is placed at the local
  // origin with scale 1, and so lands on the head's own position.
  variant->Tf().SetLocalPosition({1, 2, 3});
  variant->Tf().SetLocalScale({4, 4, 4});
  Object* head = World().CreateObject("Head");
  head->Tf().SetPosition({10, 0, 0});
  head->AddComponent<InjectRandomPrefab>([&](InjectRandomPrefab& i) { i.variants = {variant}; });
  ASSERT_EQ(head->ChildCount(), 1u);
  const Object* hat = head->Child(0);
  // The copy bears the template's bare name, with nothing appended.
  EXPECT_EQ(hat->Name(), "Hat");
  EXPECT_EQ(hat->Tf().LocalPosition(), Vector3(0, 0, 0));
  EXPECT_EQ(hat->Tf().LocalScale(), Vector3(1, 1, 1));
  EXPECT_EQ(hat->Tf().Position(), Vector3(10, 0, 0));
  EXPECT_EQ(head->GetComponent<InjectRandomPrefab>(), nullptr);
  // Switching the object off and on would set off a component that reacts to being enabled. The
  // injector has already removed itself, so no second hat appears.
  head->SetActive(false);
  head->SetActive(true);
  World().Frame(0.1);
  EXPECT_EQ(head->ChildCount(), 1u);

  Object* empty = World().CreateObject("Empty");
  // Without variants nothing is created, and that counts as a warning, not an error.
  empty->AddComponent<InjectRandomPrefab>();
  EXPECT_EQ(empty->ChildCount(), 0u);
  EXPECT_TRUE(engine::Console::Contains(engine::LogType::Warning,
                                        "InjectRandomPrefab on /Empty has no variant to create."));
  ExpectNoErrors();
}

TEST_F(UtilityComponentsTest, DestroyOnAnyKeyGoesOnTheFirstFrameSomethingIsHeld) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*press)();
  } cases[] = {
      {"key", [] { engine::Input::PressKey(engine::Key::Space); }},
      {"pointer", [] { engine::Input::SetPointer({10, 10}, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Held input outlasts a case: a key still down from the one before would destroy the new hint
    // in its first frame.
    engine::Input::ReleaseKey(engine::Key::Space);
    engine::Input::SetPointer({0, 0}, false);
    Object* hint = World().CreateObject("Hint");
    hint->AddComponent<DestroyOnAnyKey>();
    // Idle frames first, to show that the hint stays while nothing is held.
    World().Frames(3, 0.1);
    ASSERT_EQ(engine::FindObjectsOfType<DestroyOnAnyKey>(true).size(), 1u);
    c.press();
    World().Frame(0.1);
    EXPECT_EQ(engine::FindObjectsOfType<DestroyOnAnyKey>(true).size(), 0u);
  }
}

TEST_F(UtilityComponentsTest, KnockableReactsToItsFirstHitOnlyAndGoesLater) {
  Object* crate = World().CreateObject("Crate");
  auto& box = crate->AddComponent<engine::BoxCollider>();
  // The delay is chosen to fall between the two later frame counts: 1.1 s after the hit the crate
  // must still exist, and at 2.1 s it must be gone.
  crate->AddComponent<Knockable>([](Knockable& k) { k.destroyDelay = 2.f; });
  Object* cart = World().CreateObject("Cart");
  auto& cartBox = cart->AddComponent<engine::BoxCollider>();
  cart->AddComponent<engine::Rigidbody>().SetVelocity({3, 0, -1});
  Object* ghost = World().CreateObject("Ghost");  // no body: passes on no velocity
  auto& ghostBox = ghost->AddComponent<engine::BoxCollider>();

  engine::Physics::InjectCollisionEnter(box, cartBox);
  // Arrives before a frame has run. It must be ignored already, or a second force would appear
  // below.
  engine::Physics::InjectCollisionEnter(box, ghostBox);
  World().Frame(0.1);
  // The crate was built without a body; the hit gave it one.
  auto* body = crate->GetComponent<engine::Rigidbody>();
  ASSERT_NE(body, nullptr);
  ASSERT_EQ(body->AppliedForces().size(), 1u);
  // The cart's velocity (3, 0, -1) with 1 added upwards.
  EXPECT_EQ(body->AppliedForces()[0].force, Vector3(3, 1, -1));
  EXPECT_EQ(body->AppliedForces()[0].mode, engine::ForceMode::Impulse);
  EXPECT_EQ(crate->GetComponent<Knockable>(), nullptr);

  // The component has removed itself by now, so this hit adds no force and the count stays at 1.
  engine::Physics::InjectCollisionEnter(box, cartBox);
  World().Frames(10, 0.1);
  EXPECT_EQ(body->AppliedForces().size(), 1u);
  EXPECT_EQ(engine::FindObjectsOfType<engine::BoxCollider>(true).size(), 3u);
  World().Frames(10, 0.1);
  // The crate's collider has gone with its object; those of the cart and the ghost remain.
  EXPECT_EQ(engine::FindObjectsOfType<engine::BoxCollider>(true).size(), 2u);
}

TEST_F(UtilityComponentsTest, KnockableWithoutABodyOnTheOtherSideStillJumps) {
  Object* crate = World().CreateObject("Crate");
  auto& box = crate->AddComponent<engine::BoxCollider>();
  crate->AddComponent<Knockable>();
  Object* ghost = World().CreateObject("Ghost");
  engine::Physics::InjectCollisionEnter(box, ghost->AddComponent<engine::BoxCollider>());
  World().Frame(0.1);
  // With no body to take a velocity from, the upward 1 is what remains.
  EXPECT_EQ(crate->GetComponent<engine::Rigidbody>()->Velocity(), Vector3(0, 1, 0));
  ExpectNoErrors();
}

TEST_F(UtilityComponentsTest, OverlayRaycasterLetsTapsReachItsCanvas) {
  Object* canvas = World().CreateObject("Canvas");
  canvas->AddComponent<engine::Canvas>();
  canvas->AddComponent<OverlayRaycaster>();
  Object* e = World().CreateObject("Button", canvas);
  // Large enough for the tap at (500, 500) to land on the button wherever it is anchored, so the
  // result hangs on the raycaster and not on the layout.
  e->AddComponent<engine::RectTransform>([](engine::RectTransform& r) { r.SetSizeDelta({4000, 4000}); });
  e->AddComponent<engine::Image>();
  auto& button = e->AddComponent<engine::Button>();
  engine::Input::Tap({500, 500});
  // The tap is queued input and becomes a click when the frame handles it.
  World().Frame(0.1);
  EXPECT_EQ(button.ClickCount(), 1u);
}

}  // namespace
