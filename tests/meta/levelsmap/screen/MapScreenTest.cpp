// The map as a screen, frame by frame: the fades and camera swaps, input and
// camera drag blocked and given back, the reveal of a bought venue, the popup's
// entrance and button, the HUD button's guards and the requirement labels.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/services/startup/ModelWindow.h"
#include "core/services/startup/ScreenFadeModel.h"
#include "engine/Animator.h"
#include "engine/Time.h"
#include "meta/levelsmap/screen/LevelsMapPresenter.h"
#include "meta/levelsmap/screen/MapControls.h"
#include "meta/levelsmap/screen/UiNewCafePopupModel.h"
#include "tests/meta/levelsmap/MapFixture.h"
#include "world/camera/ServiceCamera.h"
#include "world/player/ServiceJoystick.h"

namespace {

using namespace map_test;
using namespace Modules::LevelsMap::UI;

// Used only to print positions when an expectation fails.
std::string Vec(const engine::Vector3& v) {
  return "(" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + ")";
}

// Puts the parts of the screen around the fixture's map: fade, main camera, joystick, HUD button,
// reveal animator, venue window, popup and the presenter that connects them. Tests trigger one
// action, run frames until the fades are over and then look at the cameras, the input and the
// popup.
class MapScreenTest : public MapFixture {
 protected:
  // Fifty frames a second, so a frame is 0.02 s and a tolerance of 0.05 allows two and a half of
  // them.
  static constexpr double kStep = 1.0 / 50;

  void BuildScreen(std::array<int, 3> levels) {
    auto& w = World();
    // The presenter's callback passes it neither the fade, the main camera nor the joystick, so
    // they are created well before it and must be there when it looks for them.
    fade = &w.CreateObject("Fade")->AddComponent<Core::Services::ScreenFadeModel>();
    auto* mainObject = w.CreateObject("MainCamera");
    mainCamera = &mainObject->AddComponent<engine::Camera>();
    mainObject->AddComponent<World::Camera::ServiceCamera>();
    joystick = &w.CreateObject("Joystick")->AddComponent<World::Player::ServiceJoystick>();
    hudButton = w.CreateObject("HudMapButton");
    buttonModel = &hudButton->AddComponent<UiLevelsMapButtonModel>();
    BuildMap(levels);
    auto* controller = w.CreateAsset<engine::AnimatorController>("Map", [](engine::AnimatorController& c) {
      engine::AnimatorLayerSpec layer;
      // The reveal states carry the names the spots use as trigger keys, so their hashes match.
      // Venue 0 is open in every test that builds the screen and needs no state of its own.
      layer.states = {{"Idle", 1.f, true, {}}, {"Reveal1", 1.f, false, {}}, {"Reveal2", 1.f, false, {}}};
      c.layers = {layer};
    });
    animator = &root->AddComponent<engine::Animator>();
    animator->SetController(controller);
    // BuildMap creates the map without an animator, so it is attached here, before the first frame
    // can use it.
    map->_animator = animator;
    window = &w.CreateObject("CafeWindow")->AddComponent<Core::Services::ModelWindow>();
    root->AddComponent<BlockCameraScrolling>([&](BlockCameraScrolling& b) {
      b._levelsMapModel = map;
      b._cafeWindowModel = window;
    });
    auto* popupObject = w.CreateObject("Popup");
    popup = &popupObject->AddComponent<UiNewCafePopupModel>();
    backdrop = &w.CreateObject("Backdrop", popupObject)->AddComponent<engine::Image>();
    icon = &w.CreateObject("Icon", popupObject)->AddComponent<engine::Image>();
    title = &w.CreateObject("Title", popupObject)->AddComponent<engine::TextLabel>();
    auto* groupObject = w.CreateObject("HeaderAndButton", popupObject);
    // The canvas group and the button share one object, so fading the group fades the header and
    // the button together.
    group = &groupObject->AddComponent<engine::CanvasGroup>();
    button = &groupObject->AddComponent<engine::Button>();
    view = &popupObject->AddComponent<UiNewCafePopupView>([&](UiNewCafePopupView& v) {
      v._title = title;
      v._icon = icon;
      v._button = button;
    });
    entrance = &popupObject->AddComponent<UiNewCafePopupAnimation>([&](UiNewCafePopupAnimation& a) {
      a._popupModel = popup;
      a._fade = backdrop;
      a._icon = icon;
      a._button = button;
      a._buttonAndHeaderGroup = group;
    });
    // Joins the popup's data to its view: a venue set on the model reaches the title and icon this
    // way, and a press of the button reaches the model.
    popupObject->AddComponent<UiNewCafePopupPresenter>([&](UiNewCafePopupPresenter& p) {
      p._model = popup;
      p._view = view;
    });
    presenter = &w.CreateObject("MapPresenter")->AddComponent<LevelsMapPresenter>([&](LevelsMapPresenter& p) {
      p._levelsMapModel = map;
      p._levelsMapCamera = camera;
      p._mapButtonObject = hudButton;
    });
    // Each finished fade leaves an entry such as "in 0.40" or "out 1.30". The tests rely on these
    // prefixes when they cut the time out of the text.
    fade->FadeInCompleted.AddListener([this] { log.push_back("in " + Time()); });
    fade->FadeOutCompleted.AddListener([this] { log.push_back("out " + Time()); });
  }
  static std::string Time() {
    char buf[32];
    // Two decimals are enough to tell frames of 0.02 s apart. The time is the real clock's, so a
    // changed time scale does not distort it.
    std::snprintf(buf, sizeof buf, "%.2f", engine::Time::RealtimeSinceStartupAsDouble());
    return buf;
  }
  // A condition that never comes true is reported as a failure, but an assertion in a helper
  // leaves only the helper, so the calling test still goes on.
  void Until(const std::function<bool()>& pred) { ASSERT_TRUE(World().RunUntil(pred, 2000, kStep)); }
  // Waits for one whole fade, in and out, and for the screen to be clear. Clear the log before
  // starting another fade, or the two entries of the last one would satisfy this at once.
  void Settle() { Until([this] { return log.size() >= 2 && fade->Fade.Value() == 0.f; }); }
  // All three switches must agree. This and LevelOnScreen are both false if a swap is only half
  // done, so a camera left on by mistake fails either check.
  bool MapOnScreen() const {
    return cameraObject->ActiveSelf() && !mainCamera->Owner().ActiveSelf() && root->ActiveSelf();
  }
  bool LevelOnScreen() const {
    return !cameraObject->ActiveSelf() && mainCamera->Owner().ActiveSelf() && !root->ActiveSelf();
  }

  Core::Services::ScreenFadeModel* fade = nullptr;
  engine::Camera* mainCamera = nullptr;
  World::Player::ServiceJoystick* joystick = nullptr;
  engine::Object* hudButton = nullptr;
  UiLevelsMapButtonModel* buttonModel = nullptr;
  engine::Animator* animator = nullptr;
  Core::Services::ModelWindow* window = nullptr;
  UiNewCafePopupModel* popup = nullptr;
  engine::Image* backdrop = nullptr;
  engine::Image* icon = nullptr;
  engine::TextLabel* title = nullptr;
  engine::CanvasGroup* group = nullptr;
  engine::Button* button = nullptr;
  UiNewCafePopupView* view = nullptr;
  UiNewCafePopupAnimation* entrance = nullptr;
  LevelsMapPresenter* presenter = nullptr;
  std::vector<std::string> log;
};

TEST_F(MapScreenTest, ALevelStartsWithOneFadeAndBrowsingSwapsCamerasAndInput) {
  BuildScreen({1, 1, -1});
  Settle();
  // 0.4 s in, 0.5 s on the level (scaled), 0.4 s out, all on the real clock here.
  ASSERT_EQ(log.size(), 2u);
  // Skips the prefixes "in " with three characters and "out " with four, leaving only the number
  // for stod.
  const double in = std::stod(log[0].substr(3)), out = std::stod(log[1].substr(4));
  EXPECT_NEAR(in, 0.4, 0.05);
  // From one entry to the next lie the 0.5 s on the level and the 0.4 s fade out, together 0.9 s.
  EXPECT_NEAR(out - in, 0.9, 0.05);
  EXPECT_TRUE(LevelOnScreen());
  EXPECT_TRUE(joystick->Enabled());
  EXPECT_TRUE(hudButton->ActiveSelf());
  EXPECT_EQ(presenter->MainCamera(), mainCamera);

  log.clear();
  buttonModel->Clicked.Emit();
  EXPECT_FALSE(joystick->Enabled()) << "input is taken at once";
  EXPECT_FALSE(hudButton->ActiveSelf());
  buttonModel->Clicked.Emit();  // during the fade: ignored
  Settle();
  EXPECT_TRUE(MapOnScreen());
  EXPECT_TRUE(map->CloseButtonActive.Value());
  EXPECT_FALSE(popup->Visible.Value()) << "browsing reveals nothing";

  // The venue window blocks the drag while it is open; closing gives the camera back.
  window->Visible.SetValue(true);
  EXPECT_TRUE(drag->IsBlocked());
  window->Visible.SetValue(false);
  EXPECT_FALSE(drag->IsBlocked());

  log.clear();
  int cleared = 0;
  // Subscribed only now, so the count covers the closing alone and not the fades before it.
  presenter->LabelsCleared.AddListener([&] { ++cleared; });
  map->Close.Emit();
  Settle();
  EXPECT_TRUE(LevelOnScreen());
  EXPECT_EQ(cleared, 1);
  EXPECT_TRUE(joystick->Enabled());
  EXPECT_TRUE(hudButton->ActiveSelf());
  // Closing also returns the animator to its resting state, so a later reveal starts from there.
  EXPECT_EQ(animator->CurrentState(0).shortNameHash, engine::Animator::StringToHash("Idle"));
}

TEST_F(MapScreenTest, TheHudButtonIsIgnoredWhileTheNextVenuesZoneOffersItself) {
  BuildScreen({1, 0, -1});
  // The opening fade must be over first: clicks during a fade are ignored anyway and would hide
  // the effect of the zone.
  Settle();
  auto& zone = World().CreateObject("NextVenueZone")->AddComponent<Modules::Progression::UpgradeTrigger::ModelUpgradeTrigger>();
  World().CreateObject("Provider")->AddComponent<TriggerPurchaseNewLevelProvider>(
      [&](TriggerPurchaseNewLevelProvider& p) { p._trigger = &zone; });
  // The same click is sent twice, and the zone's offer is the only thing that changes in between.
  zone.UpgradeVisible.SetValue(true);
  buttonModel->Clicked.Emit();
  EXPECT_FALSE(map->Visible.Value());
  zone.UpgradeVisible.SetValue(false);
  buttonModel->Clicked.Emit();
  // No frame has run since the click: the map turns visible within the click itself, and the fade
  // follows.
  EXPECT_TRUE(map->Visible.Value());
}

TEST_F(MapScreenTest, TheHudButtonShowsFromItsRequiredLevelWhileItsNodeIsUnlocked) {
  struct Case {
    int level;  // -1: locked
    bool shown;
  };
  // The required level is 2, so 1 lies just below the limit and 2 exactly on it. The locked case
  // has no progress either, so it must stay hidden too.
  for (const auto& c : std::vector<Case>{{-1, false}, {0, false}, {1, false}, {2, true}, {5, true}}) {
    RestartWorld();
    auto* gate = World().CreateAsset<ProgressionNode>("Gate", [](ProgressionNode& p) { p.guid = "gate"; });
    auto* node = World().CreateAsset<ProgressionNode>("MapButtonNode", [&](ProgressionNode& p) {
      p.guid = "mapbutton";
      if (c.level < 0) p.parent = gate;
    });
    if (c.level > 0) node->SetProgress(c.level);
    auto* o = World().CreateObject("HudButton");
    o->AddComponent<CanvasLevelsMapButton>([&](CanvasLevelsMapButton& b) {
      b._node = node;
      b._requiredLevel = 2;
    });
    // The button's visibility is read after one frame, once the component has had the chance to
    // start.
    World().Frames(1);
    EXPECT_EQ(o->ActiveSelf(), c.shown) << c.level;
  }
}

TEST_F(MapScreenTest, APurchaseFadesRevealsThePopupAndItsButtonHidesTheMap) {
  BuildScreen({1, 1, 0});
  Settle();
  log.clear();
  std::vector<std::string> steps;
  // The three listeners write to one list, so it shows the order as well as the times: appearing,
  // appeared, popup ready.
  parts[2]->AppearingStarted.AddListener([&] { steps.push_back("appearing " + Time()); });
  parts[2]->AppearingFinished.AddListener([&] { steps.push_back("appeared " + Time()); });
  entrance->AnimationCompleted.AddListener([&] { steps.push_back("popup ready " + Time()); });
  nodes[2]->Upgrade();
  // The first entry arrives when the venue begins to appear. By then the fade has covered the
  // swap, so the map must already be on screen.
  Until([&] { return !steps.empty(); });
  EXPECT_TRUE(MapOnScreen());
  EXPECT_TRUE(floorObjects[1]->ActiveSelf()) << "the new venue's floor shows during its reveal";
  EXPECT_TRUE(drag->IsBlocked()) << "no dragging during the reveal";
  EXPECT_FALSE(joystick->Enabled());
  // The key holds the hash of "Reveal2", the state made for this venue; the star reads the value
  // out of its wrapper.
  EXPECT_EQ(animator->CurrentState(0).shortNameHash, *parts[2]->AnimationTriggerKey);
  Until([&] { return steps.size() == 3; });
  EXPECT_EQ(popup->CurrentData.Value(), cafes[2]);
  EXPECT_TRUE(popup->Visible.Value());
  EXPECT_EQ(title->GetText(), "Cafe 2");
  // Revealed after about the state's 1 s; the popup's button opens 2.0 s later.
  const double appeared = std::stod(steps[1].substr(9)), ready = std::stod(steps[2].substr(12));
  EXPECT_NEAR(ready - appeared, 2.0, 0.06);
  EXPECT_TRUE(button->Interactable());
  EXPECT_FLOAT_EQ(group->Alpha(), 1.f);
  EXPECT_NEAR(backdrop->GetColor().a, 0.98f, 1e-6f);
  EXPECT_TRUE(backdrop->RaycastTarget());

  // The checks that follow run without another frame: the popup, the map, the marker and the drag
  // block all change within this one press.
  button->OnClick.Invoke();
  EXPECT_FALSE(popup->Visible.Value());
  EXPECT_FALSE(map->Visible.Value());
  EXPECT_FALSE(marker->Owner().ActiveSelf());
  EXPECT_FALSE(drag->IsBlocked()) << "the block ends with the reveal state";
}

TEST_F(MapScreenTest, ASecondVenueWhileThePopupPlaysRestartsItsEntrance) {
  BuildScreen({1, 0, -1});
  Settle();
  int started = 0;
  entrance->AnimationStarted.AddListener([&] { ++started; });
  // Setting the venue is enough to start the entrance, so neither a purchase nor the map is needed
  // here.
  popup->CurrentData.SetValue(cafes[1]);
  // Sixty frames are 1.2 s, less than the 2.0 s the entrance takes, so the next venue arrives in
  // the middle of it.
  World().Frames(60, kStep);
  EXPECT_GT(backdrop->GetColor().a, 0.f);
  popup->CurrentData.SetValue(cafes[0]);
  World().Frames(1, kStep);
  EXPECT_EQ(started, 2);
  // An alpha of 0 shows that the entrance began anew, instead of going on from the value it had
  // reached.
  EXPECT_FLOAT_EQ(backdrop->GetColor().a, 0.f) << "back to the prepared state";
  EXPECT_FALSE(button->Interactable());
  // The same venue again is no change, so a running entrance is left alone.
  popup->CurrentData.SetValue(cafes[0]);
  World().Frames(1, kStep);
  EXPECT_EQ(started, 2) << "an unchanged venue starts nothing";
}

TEST_F(MapScreenTest, RequirementLabelsLandOneAfterAnother) {
  BuildScreen({1, 0, -1});
  auto* canvas = World().CreateObject("LabelCanvas");
  canvas->AddComponent<engine::Canvas>();
  auto* tmplObject = World().CreateObject("LabelTemplate");
  auto& text = tmplObject->AddComponent<engine::TextLabel>();
  auto& tmpl = tmplObject->AddComponent<UiRequiredLevelDisplay>([&](UiRequiredLevelDisplay& d) { d._displayOutput = &text; });
  // The fixture wires the operations without a canvas or a label template; only this test shows
  // labels, so it supplies both.
  ops->_canvas = canvas->GetComponent<engine::Canvas>();
  ops->_requiredLevelTemplate = &tmpl;
  ops->ShowRequiredLevels();
  // Two venues are not open, but only venue 1, unlocked and not yet bought, gets a label; the
  // locked venue 2 gets none.
  ASSERT_EQ(ops->RequiredLevelDisplays().size(), 1u);
  auto* label = ops->RequiredLevelDisplays()[0].TryGet();
  EXPECT_EQ(label->_displayOutput->GetText(), "Level 3");
  EXPECT_EQ(label->Owner().Parent(), canvas);
  // Asks the operations for the marker point's place on the canvas, so the test need not repeat
  // the conversion.
  const engine::Vector3 target = ops->GetPosition(*parts[1]->MarkerPoint());
  // The label has to start well away from its place, otherwise arriving there would prove nothing.
  EXPECT_GT(glm::distance(label->Owner().Tf().Position(), target), 1.f)
      << Vec(label->Owner().Tf().Position()) << Vec(target);
  World().Frames(12, kStep);  // 0.24 s > 0.2 s
  EXPECT_LT(glm::distance(label->Owner().Tf().Position(), target), 1e-3f);
  // This reference turns false once the object is gone, whereas the plain label pointer would
  // dangle and must not be used after the clearing.
  engine::Ref<engine::Object> spawned(&label->Owner());
  ops->ClearRequiredLevelDisplays();
  // One frame is given for the destruction to take effect before the reference is checked.
  World().Frames(1, kStep);
  EXPECT_TRUE(ops->RequiredLevelDisplays().empty());
  EXPECT_FALSE(spawned) << "the label is destroyed";
}

}  // namespace
