/*
 * These tests drive the canvas UI with simulated input and check what elements receive. Pointer
 * calls queue events, the next frame hit-tests them in its UI stage, and the press, move, release
 * and click calls land on a probe component that records them as text. Most tests build a canvas
 * with one element through a common helper, queue input, run a frame and compare the record. The
 * rest cover sorting and the hit-test list, canvas placement and refresh, buttons, key edges,
 * value rules and the safe area.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/Addable.h"
#include "engine/Camera.h"
#include "engine/Console.h"
#include "engine/EngineMath.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace engine;

// Records the pointer calls it gets in arrival order, as a word and a pixel such as "press
// 500,700", so one comparison checks kind, order and position together.
class PointerProbe : public Component,
                     public IPointerPressHandler,
                     public IPointerReleaseHandler,
                     public IPointerMoveHandler,
                     public IPointerClickHandler {
  BRIO_COMPONENT(PointerProbe, Component)
 public:
  std::vector<std::string> heard;
  std::vector<bool> dragging;
  void OnPointerPress(const PointerEvent& e) override { heard.push_back("press " + At(e)); }
  void OnPointerRelease(const PointerEvent& e) override { heard.push_back("release " + At(e)); }
  void OnPointerMove(const PointerEvent& e) override {
    heard.push_back("move " + At(e));
    // Kept apart from the text, with one entry for each move, so that tests can check the drag
    // flag on its own.
    dragging.push_back(e.dragging);
  }
  void OnPointerClick(const PointerEvent& e) override { heard.push_back("click " + At(e)); }

 private:
  static std::string At(const PointerEvent& e) {
    // The cast drops fractions, which keeps the recorded text exact for the whole pixels used in
    // these tests.
    return std::to_string(static_cast<int>(e.position.x)) + "," + std::to_string(static_cast<int>(e.position.y));
  }
};

class UiInputTest : public brio::testing::EngineTest {
 protected:
  // Plain pointers to what `Make` created. They own nothing and must not be used once the canvas's
  // object has been destroyed.
  struct Screenful {
    Canvas* canvas;
    Object* element;
    PointerProbe* probe;
  };

  // An overlay canvas with a raycaster and one element: the pixel rectangle
  // (x, y, w, h), an image and a probe.
  Screenful Make(Rect pixels = {0, 0, 1080, 1920}, int sortingOrder = 0) {
    Object* c = CreateObject("Canvas");
    auto& canvas = c->AddComponent<Canvas>();
    canvas.SetSortingOrder(sortingOrder);
    c->AddComponent<UiRaycaster>();
    Object* e = CreateObject("Element", c);
    // With anchor and pivot both at the lower left corner, the anchored position is the pixel of
    // the element's lower left corner and the size delta is its size in pixels.
    auto& rt = e->AddComponent<RectTransform>([&](RectTransform& r) {
      r.SetAnchor({0, 0});
      r.SetPivot({0, 0});
      r.SetSizeDelta({pixels.width, pixels.height});
    });
    rt.SetAnchoredPosition({pixels.x, pixels.y});
    e->AddComponent<Image>();
    auto& probe = e->AddComponent<PointerProbe>();
    return {&canvas, e, &probe};
  }
};

using Events = std::vector<std::string>;

TEST_F(UiInputTest, ATapPressesReleasesAndClicksInTheUiStage) {
  auto s = Make();
  Input::Tap({500, 700});
  EXPECT_TRUE(s.probe->heard.empty());
  // A tap queues a press and a release. The click is not queued; it is worked out when the release
  // is handled.
  EXPECT_EQ(Input::PendingPointerEventCount(), 2u);
  World().Frame();
  EXPECT_EQ(s.probe->heard, (Events{"press 500,700", "release 500,700", "click 500,700"}));
}

TEST_F(UiInputTest, NothingReachesDisabledOrUnreachableElements) {
  struct Case {
    const char* name;
    std::function<void(Screenful&)> breakIt;
  };
  // Each case breaks one link that a tap needs, from the handler through the image and canvas to
  // the raycaster and group. In the last case the element shrinks to 10 by 10, so the tap at (500,
  // 700) misses it.
  const Case cases[] = {
      {"handler disabled", [](Screenful& s) { s.probe->SetEnabled(false); }},
      {"element inactive", [](Screenful& s) { s.element->SetActive(false); }},
      {"not a raycast target", [](Screenful& s) { s.element->GetComponent<Image>()->SetRaycastTarget(false); }},
      {"image disabled", [](Screenful& s) { s.element->GetComponent<Image>()->SetEnabled(false); }},
      {"canvas disabled", [](Screenful& s) { s.canvas->SetEnabled(false); }},
      {"no raycaster", [](Screenful& s) { s.canvas->GetComponent<UiRaycaster>()->SetEnabled(false); }},
      {"group blocks no rays",
       [](Screenful& s) { s.canvas->Owner().AddComponent<CanvasGroup>().SetBlocksRaycasts(false); }},
      {"outside the element", [](Screenful& s) { s.element->GetComponent<RectTransform>()->SetSizeDelta({10, 10}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = Make();
    c.breakIt(s);
    Input::Tap({500, 700});
    World().Frame();
    EXPECT_TRUE(s.probe->heard.empty());
    // The canvas covers the screen, so it is removed before the next case. A leftover one could
    // take that case's tap or hide its result.
    Destroy(&s.canvas->Owner());
    World().Frame();
  }
}

TEST_F(UiInputTest, OnlyTheEnabledHandlerOfAnElementHearsIt) {
  auto s = Make();
  // Two handlers of the same kind on one element. With the first disabled, the second gets the
  // press, release and click.
  auto& second = s.element->AddComponent<PointerProbe>();
  s.probe->SetEnabled(false);
  Input::Tap({10, 10});
  World().Frame();
  EXPECT_TRUE(s.probe->heard.empty());
  EXPECT_EQ(second.heard.size(), 3u);

  // With no enabled handler on the element, the nearest enabled one above it hears.
  second.SetEnabled(false);
  auto& parent = s.canvas->Owner().AddComponent<PointerProbe>();
  Input::Tap({10, 10});
  World().Frame();
  EXPECT_EQ(parent.heard.size(), 3u);
  // Still the three calls of the first tap: the second tap went past this disabled handler to the
  // parent.
  EXPECT_EQ(second.heard.size(), 3u);
}

TEST_F(UiInputTest, APressThatMovesBeyondTheDragThresholdGivesNoClick) {
  struct Case {
    float threshold;
    Vector2 to;
    bool click;
  };
  // The limit itself still clicks: with threshold 10, moves of 8 and 10 pixels give a click and 50
  // gives none. With threshold 0, a single pixel is enough to lose it.
  const Case cases[] = {{10, {150, 100}, false}, {10, {108, 100}, true}, {10, {110, 100}, true},
                        {100, {150, 100}, true}, {0, {101, 100}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " to " << c.to.x);
    auto s = Make();
    Input::SetDragThreshold(c.threshold);
    // Two steps mean two moves between press and release, so the release is the fourth entry and a
    // click, if there is one, comes after it.
    Input::Drag({100, 100}, c.to, 2);
    World().Frame();
    ASSERT_GE(s.probe->heard.size(), 4u);
    EXPECT_EQ(s.probe->heard.front(), "press 100,100");
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(s.probe->heard[3].rfind("release", 0), 0u);
    EXPECT_EQ(s.probe->heard.back().rfind("click", 0) == 0, c.click);
    Destroy(&s.canvas->Owner());
    World().Frame();
  }
}

TEST_F(UiInputTest, MovesGoToThePressedElementAndAReleaseOutsideGivesNoClick) {
  // Covers pixels 100 to 200 on both axes, so the move and the release at (400, 400) are outside.
  // They still go to the element that took the press.
  auto s = Make({100, 100, 100, 100});
  Input::PointerDown({150, 150});
  Input::PointerMove({400, 400});
  Input::PointerUp({400, 400});
  World().Frame();
  EXPECT_EQ(s.probe->heard, (Events{"press 150,150", "move 400,400", "release 400,400"}));
  EXPECT_EQ(s.probe->dragging, std::vector<bool>{true});

  // A release over another element clicks neither.
  s.probe->heard.clear();
  auto other = Make({500, 500, 100, 100});
  // The distance here is about 566 pixels. A threshold this large keeps it from being a drag, so
  // the missing click can only come from releasing over a different element.
  Input::SetDragThreshold(10000);
  Input::PointerDown({150, 150});
  Input::PointerUp({550, 550});
  World().Frame();
  EXPECT_EQ(s.probe->heard, (Events{"press 150,150", "release 550,550"}));
  EXPECT_TRUE(other.probe->heard.empty());
}

TEST_F(UiInputTest, TheTopmostElementTakesThePointer) {
  // The canvas with order 10 wins although it was made neither first nor last, so creation order
  // alone cannot explain the result.
  auto low = Make({0, 0, 1080, 1920}, 5);
  auto high = Make({0, 0, 1080, 1920}, 10);
  auto later = Make({0, 0, 1080, 1920}, 5);
  Input::Tap({300, 300});
  World().Frame();
  EXPECT_TRUE(low.probe->heard.empty());
  EXPECT_TRUE(later.probe->heard.empty());
  EXPECT_EQ(high.probe->heard.size(), 3u);

  // Same canvas: the later sibling is drawn on top.
  high.canvas->SetEnabled(false);
  Object* sibling = CreateObject("Sibling", &low.canvas->Owner());
  // Anchors from 0 to 1 with a zero size delta stretch the sibling over the whole canvas, so it
  // overlaps the first element at the tapped point.
  sibling->AddComponent<RectTransform>([](RectTransform& r) {
    r.SetAnchorMin({0, 0});
    r.SetAnchorMax({1, 1});
    r.SetSizeDelta({0, 0});
  });
  sibling->AddComponent<Image>();
  auto& top = sibling->AddComponent<PointerProbe>();
  // `later` had the same order as `low`. Lowering it leaves the two siblings as the only contest
  // at that point.
  later.canvas->SetSortingOrder(0);
  Input::Tap({300, 300});
  World().Frame();
  EXPECT_TRUE(low.probe->heard.empty());
  EXPECT_EQ(top.heard.size(), 3u);
}

// The hit test keeps a list of the enabled graphics instead of scanning every
// object: after each change below (cumulative) it must answer as the scan does
// at every probe point, including which of two overlapping graphics is on top.
TEST_F(UiInputTest, TheKeptGraphicsListAnswersAsAScanOfAllObjects) {
  auto a = Make({0, 0, 600, 600}, 0);
  auto b = Make({300, 300, 600, 600}, 0);
  auto c = Make({200, 200, 300, 900}, 3);
  // Filled in by later steps through reference captures, so the steps that use `spare` and `extra`
  // must come after the steps that set them.
  Object* spare = nullptr;
  Scene* extra = nullptr;
  // Only registers the scene. Its canvas and element are created when one of the load steps runs
  // the function.
  SceneManager::SetBuildList({SceneDefinition{"Extra", [] {
                                Object* canvas = CreateObject("ExtraCanvas");
                                canvas->AddComponent<Canvas>();
                                canvas->AddComponent<UiRaycaster>();
                                Object* e = CreateObject("ExtraElement", canvas);
                                e->AddComponent<RectTransform>([](RectTransform& r) {
                                  r.SetAnchor({0, 0});
                                  r.SetPivot({0, 0});
                                  r.SetSizeDelta({500, 500});
                                });
                                e->AddComponent<Image>();
                              }}});
  struct Change {
    const char* name;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"as built", [] {}},
      {"earlier image off and on again (joins the list last)",
       [&] {
         a.element->GetComponent<Image>()->SetEnabled(false);
         a.element->GetComponent<Image>()->SetEnabled(true);
       }},
      {"earlier element inactive and active again",
       [&] {
         b.element->SetActive(false);
         b.element->SetActive(true);
       }},
      {"canvas inactive", [&] { a.canvas->Owner().SetActive(false); }},
      {"canvas active", [&] { a.canvas->Owner().SetActive(true); }},
      {"second graphic on the first element", [&] { a.element->AddComponent<RawImage>(); }},
      {"first graphic of it off", [&] { a.element->GetComponent<Image>()->SetEnabled(false); }},
      {"sorting orders equal", [&] { c.canvas->SetSortingOrder(0); }},
      {"earlier element moved under a later canvas", [&] { a.element->SetParent(&b.canvas->Owner(), false); }},
      {"a copy of the first canvas", [&] { spare = Instantiate(&a.canvas->Owner()); }},
      {"the copy's canvas raised", [&] { spare->GetComponent<Canvas>()->SetSortingOrder(7); }},
      {"raycaster off", [&] { spare->GetComponent<UiRaycaster>()->SetEnabled(false); }},
      {"a group that blocks no rays", [&] { b.canvas->Owner().AddComponent<CanvasGroup>().SetBlocksRaycasts(false); }},
      {"a group below it that ignores its parents",
       [&] { a.element->AddComponent<CanvasGroup>().SetIgnoreParentGroups(true); }},
      {"not a raycast target", [&] { c.element->GetComponent<Image>()->SetRaycastTarget(false); }},
      {"destroy of an image is pending",
       [&] {
         // No frame runs in this step, so the probes see the image while its destruction is still
         // pending. The next step runs the frame that applies it.
         Destroy(b.element->GetComponent<Image>());
       }},
      {"destroyed image", [&] { World().Frame(); }},
      {"destroyed element", [&] {
         Destroy(c.element);
         World().Frame();
       }},
      {"additive scene", [&] { extra = SceneManager::LoadSceneNow(0, LoadSceneMode::Additive); }},
      {"scene unloaded", [&] {
         auto t = SceneManager::UnloadSceneAsync(extra);
         World().Frames(3);
       }},
      {"single load drops everything", [&] {
         SceneManager::LoadSceneNow(0);
         World().Frames(2);
       }},
  };
  std::vector<Vector2> probes;
  // A grid of 11 columns (50 to 1050) by 19 rows (50 to 1850), 209 points for each change. The
  // points lie between the multiples of 100 used for the rectangles, so none falls on an edge.
  for (float x = 50; x < 1080; x += 100)
    for (float y = 50; y < 1920; y += 100) probes.push_back({x, y});
  std::set<Object*> seen;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.apply();
    for (const Vector2& p : probes) {
      Object* kept = detail::HitTestUi(p);
      ASSERT_EQ(kept, detail::HitTestUiFullScan(p)) << p.x << "," << p.y;
      // A point that hits nothing adds null, which counts as one of the distinct results.
      seen.insert(kept);
    }
  }
  EXPECT_GE(seen.size(), 5u);  // the probes met several different tops
}

TEST_F(UiInputTest, AnchoredPositionsOnAnOverlayCanvasArePixels) {
  auto s = Make({0, 0, 50, 50});
  auto* rt = s.element->GetComponent<RectTransform>();
  rt->SetAnchoredPosition({100, 200});
  EXPECT_EQ(s.element->Tf().Position(), Vector3(100, 200, 0));
  EXPECT_EQ(rt->AnchoredPosition(), Vector2(100, 200));
  // A centred anchor measures from the middle of the screen.
  rt->SetAnchor({0.5f, 0.5f});
  // The element stays at pixel (100, 200) and only the way it is expressed changes: 540 and 960
  // are half the screen, giving (-440, -760).
  EXPECT_EQ(rt->AnchoredPosition(), Vector2(100 - 540, 200 - 960));
  EXPECT_EQ(s.canvas->GetComponent<RectTransform>()->Size(), Vector2(1080, 1920));
  EXPECT_TRUE(s.canvas->IsRootCanvas());
  EXPECT_EQ(s.canvas->RenderingDisplaySize(), Vector2(1080, 1920));
}

TEST_F(UiInputTest, CameraModeCanvasesSitInFrontOfTheCameraInPixelUnits) {
  Object* camObj = CreateObject("Camera");
  camObj->Tf().SetPosition({1, 2, -10});
  camObj->Tf().SetEulerAngles({0, 30, 0});
  auto& cam = camObj->AddComponent<Camera>();
  auto s = Make({270, 480, 100, 100});
  s.canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
  s.canvas->SetWorldCamera(&cam);
  s.canvas->SetPlaneDistance(1);

  const Transform& ct = s.canvas->GetTransform();
  // The plane distance is 1 and the forward vector has unit length, so the canvas is expected
  // exactly one forward step from the camera.
  const Vector3 expected = camObj->Tf().Position() + camObj->Tf().Forward();
  EXPECT_NEAR(Vectors::Distance(ct.Position(), expected), 0.f, 1e-5f);
  EXPECT_NEAR(Rotations::Angle(ct.Rotation(), camObj->Tf().Rotation()), 0.f, 1e-2f);
  // At distance 1 the view is 2 * tan(30°), about 1.1547 units high. Divided over 1920 pixels,
  // that makes one canvas unit about 0.0006 world units.
  EXPECT_NEAR(ct.LocalScale().x, 2.f * std::tan(30.f * Scalars::kDegToRad) / 1920.f, 1e-8f);

  // The element's corner projects back onto its pixel, and taps reach it through the camera.
  const Vector3 corner = cam.WorldToScreenPoint(s.element->Tf().Position());
  EXPECT_NEAR(corner.x, 270.f, 0.05f);
  EXPECT_NEAR(corner.y, 480.f, 0.05f);
  // The middle of the element: 270 + 50 and 480 + 50.
  Input::Tap({320, 530});
  World().Frame();
  EXPECT_EQ(s.probe->heard.size(), 3u);
}

TEST_F(UiInputTest, ButtonsClickWhileInteractable) {
  auto s = Make();
  auto& button = s.element->AddComponent<Button>();
  int clicks = 0;
  button.OnClick.AddListener([] { throw std::runtime_error("listener failed"); });
  button.OnClick.AddListener([&] { ++clicks; });

  // Clicks the element directly, without a queued event or a frame, so the count can be checked on
  // the next line.
  EXPECT_TRUE(Input::ClickElement(*s.element));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Console::Count(LogType::Exception), 1u);  // contained; the next listener still ran
  Input::Tap({10, 10});
  World().Frame();
  EXPECT_EQ(clicks, 2);

  button.SetInteractable(false);
  Input::ClickElement(*s.element);
  EXPECT_EQ(clicks, 2);
  button.SetInteractable(true);
  auto& group = s.canvas->Owner().AddComponent<CanvasGroup>();
  // A group on the canvas switches off the button below it, although the button itself is
  // interactable again.
  group.SetInteractable(false);
  Input::ClickElement(*s.element);
  EXPECT_EQ(clicks, 2);
  // This nearer group is interactable and ignores its parents, so the canvas's group no longer
  // counts for the button.
  s.element->AddComponent<CanvasGroup>().SetIgnoreParentGroups(true);
  Input::ClickElement(*s.element);
  EXPECT_EQ(clicks, 3);
  // Matches `clicks`: the attempts made while the button was not interactable are not counted.
  EXPECT_EQ(button.ClickCount(), 3u);
}

TEST_F(UiInputTest, KeyAndPointerEdgesLastOneFrame) {
  Input::PressKey(Key::F);
  EXPECT_TRUE(Input::KeyPressedThisFrame(Key::F));
  EXPECT_TRUE(Input::AnyHeld());
  World().Frame();
  EXPECT_FALSE(Input::KeyPressedThisFrame(Key::F));
  EXPECT_TRUE(Input::KeyHeld(Key::F));

  bool releasedDuringFrame = false;
  // A release is cleared by the end of the frame, so the test cannot see it from outside. The hook
  // samples it during the UI stage of that frame.
  auto hook = World().AddStageHook(Stage::UiEvents, [&] { releasedDuringFrame = Input::KeyReleasedThisFrame(Key::F); });
  Input::ReleaseKey(Key::F);
  World().Frame();
  EXPECT_TRUE(releasedDuringFrame);
  EXPECT_FALSE(Input::KeyReleasedThisFrame(Key::F));
  EXPECT_FALSE(Input::AnyHeld());
  World().Frame();
  // The hook ran again in this frame and overwrote the flag, which shows that the release lasted
  // for one frame only.
  EXPECT_FALSE(releasedDuringFrame);
  // The hook writes to a local variable by reference, so it must not stay registered once this
  // test returns.
  World().RemoveStageHook(hook);

  Input::SetPointer({5, 6}, true);
  EXPECT_TRUE(Input::PointerPressedThisFrame());
  EXPECT_TRUE(Input::AnyHeld());
  EXPECT_EQ(Input::PointerPosition(), Vector2(5, 6));
  World().Frame();
  EXPECT_FALSE(Input::PointerPressedThisFrame());
  EXPECT_TRUE(Input::PointerHeld());
}

TEST_F(UiInputTest, ElementValueRules) {
  Object* o = CreateObject("Element");
  auto& image = o->AddComponent<Image>();
  // Values are limited to 0 to 1. NaN needs a rule of its own because it compares false with both
  // limits and could slip through a plain clamp; it becomes 0.
  const std::pair<float, float> fills[] = {{-1.f, 0.f}, {0.25f, 0.25f}, {1.5f, 1.f}, {NAN, 0.f}};
  for (auto [in, out] : fills) {
    image.SetFillAmount(in);
    EXPECT_EQ(image.FillAmount(), out) << in;
  }
  auto& label = o->AddComponent<TextLabel>();
  // Markup and characters outside ASCII must come back unchanged: the label stores the text as
  // given and does not return a parsed form.
  const std::string rich = "<sprite name=\"coin\"> 12 ∞ <b>x</b>";
  label.SetText(rich);
  EXPECT_EQ(label.GetText(), rich);
  // Checked at compile time, so breaking one of these rules stops the build instead of failing a
  // test.
  static_assert(!CanAddAtRunTime<TextLabel>());
  static_assert(!CanAddAtRunTime<LayoutGroup>());
  static_assert(CanAddAtRunTime<HorizontalLayoutGroup>());
  static_assert(CanAddAtRunTime<Image>());
}

// The refresh keeps what it found above a canvas and on it; every change of
// the hierarchy or of the components found must be seen at the next frame.
TEST_F(UiInputTest, CanvasRefreshFollowsHierarchyChanges) {
  auto s = Make();
  Canvas& canvas = *s.canvas;
  Object& own = canvas.Owner();
  Object* holder = CreateObject("Holder");
  Object* outer = CreateObject("Outer", holder);
  Object* other = CreateObject("Other");
  // Works out the expected answer from the hierarchy as it stands, keeping nothing between calls.
  // A disabled canvas above counts too, because the component is looked up without asking whether
  // it is enabled.
  auto fresh = [&] {
    for (Object* p = own.Parent(); p != nullptr; p = p->Parent())
      if (p->GetComponent<Canvas>() != nullptr) return false;
    return true;
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    bool root;
  };
  Canvas* outerCanvas = nullptr;
  // The steps build on each other. For instance, the disabled canvas stays on `holder`, so moving
  // back under `outer` makes this canvas nested again until `outer` itself is detached.
  const Step steps[] = {
      {"alone", [] {}, true},
      {"under a plain object", [&] { own.SetParent(outer); }, true},
      {"a canvas added above", [&] { outerCanvas = &holder->AddComponent<Canvas>(); }, false},
      {"that canvas destroyed", [&] { engine::Destroy(outerCanvas); }, true},
      {"a disabled canvas added above",
       [&] { holder->AddComponent<Canvas>([](Canvas& c) { c.SetEnabled(false); }); }, false},
      {"moved out from under it", [&] { own.SetParent(other); }, true},
      {"moved back", [&] { own.SetParent(outer); }, false},
      {"the object between reparented away", [&] { outer->SetParent(nullptr); }, true},
      {"the canvas's own rectangle replaced",
       [&] {
         // The frame lets the destruction finish before a new rectangle is added, so the old and
         // the new one never share the object.
         engine::Destroy(own.GetComponent<RectTransform>());
         World().Frame();
         own.AddComponent<RectTransform>().SetSizeDelta({1, 1});
       },
       true},
      {"its owner moved", [&] { own.Tf().SetPosition({5, 5, 5}); }, true},
  };
  for (const Step& step : steps) {
    step.change();
    // A marker size. The frame must overwrite it with the screen size on a root canvas and leave
    // it alone on a nested one, which shows whether the refresh treated the canvas as root.
    if (RectTransform* rt = own.GetComponent<RectTransform>()) rt->SetSizeDelta({7, 7});
    World().Frame();
    EXPECT_EQ(canvas.IsRootCanvas(), step.root) << step.what;
    EXPECT_EQ(canvas.IsRootCanvas(), fresh()) << step.what;
    RectTransform* rt = own.GetComponent<RectTransform>();
    ASSERT_NE(rt, nullptr) << step.what;
    EXPECT_EQ(rt->SizeDelta(), step.root ? Vector2(1080, 1920) : Vector2(7, 7)) << step.what;
    if (step.root) {
      // A root canvas is put back at the middle of the screen, (1080 / 2, 1920 / 2), even after
      // the last step moved its object to (5, 5, 5).
      EXPECT_EQ(own.Tf().Position(), Vector3(540, 960, 0)) << step.what;
    }
  }
}

TEST_F(UiInputTest, SafeAreaFitterFollowsTheScreen) {
  auto s = Make();
  Screen::SetSafeArea({0, 100, 1080, 1700});
  auto& fitter = s.element->AddComponent<SafeAreaFitter>();
  auto* rt = s.element->GetComponent<RectTransform>();
  // No frame has run since the fitter was added, so it applies the current safe area as soon as it
  // is enabled.
  EXPECT_EQ(rt->Size(), Vector2(1080, 1700));
  // The first corner is the lower left one, and it sits at the bottom of the safe area, y = 100.
  EXPECT_NEAR(rt->WorldCorners()[0].y, 100.f, 1e-3f);
  Screen::SetSafeArea({0, 0, 1080, 1800});
  // A safe area that changes later is picked up during a frame, not inside the call that sets it.
  World().Frame();
  EXPECT_EQ(rt->Size(), Vector2(1080, 1800));
  fitter.SetEnabled(false);
  Screen::Reset();
}

}  // namespace
