/*
 * Pointer events are put into engine::Input, a world frame delivers them in order, and the tests
 * compare what a Walker heard as a string of letters. The joystick keeps a stack of listeners and
 * talks to the one on top, so tests of locking look at both the letters and the stack.
 * Registering, releasing or disabling acts at once, without a frame, which is why some checks
 * follow such calls directly. The overlay pointer tests share the camera setup but need no
 * joystick.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableData.h"
#include "engine/Camera.h"
#include "engine/EngineMath.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"
#include "world/camera/PassMainCamera.h"
#include "world/camera/ServiceCamera.h"
#include "world/player/BindJoystickLocker.h"
#include "world/player/CommandJoystick.h"
#include "world/player/ComponentOverlayPointer.h"
#include "world/player/ServiceJoystick.h"

namespace player_input_test {

using World::Player::CommandJoystick;
using World::Player::JoystickState;

// A listener that writes what it hears.
class Walker : public engine::Component {
  BRIO_COMPONENT(Walker, engine::Component)

 public:
  // Kept in the order of arrival, so a test can read the value that belongs to a letter by its
  // index.
  std::vector<CommandJoystick> heard;
  void OnJoystick(const CommandJoystick& c) { heard.push_back(c); }
  // Makes a new listener on each call. The joystick tests rely on two of them for the same Walker
  // comparing equal, so none has to be kept for a later Release.
  World::Player::JoystickListener Listener() { return Core::MVVM::MakeListener<&Walker::OnJoystick>(this); }
  // One letter per command, with R for whatever is neither Press nor Move. A press, two moves and
  // a release read "PMMR".
  std::string States() const {
    std::string s;
    for (const auto& c : heard) s += c.state == JoystickState::Press ? 'P' : c.state == JoystickState::Move ? 'M' : 'R';
    return s;
  }
};

class WindowModel : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(WindowModel, Core::MVVM::AViewModel)

 public:
  // Exposed by name, because the locker test finds it through the property string "Locked";
  // renaming one means renaming the other.
  Core::MVVM::ObservableData<bool> Locked{false};
  WindowModel() { BRIO_EXPOSE(Locked); }
};

class Chest : public engine::Component, public World::Player::IClickable {
  BRIO_COMPONENT(Chest, engine::Component)

 public:
  int clicks = 0;
  void OnClick() override { ++clicks; }
};

}  // namespace player_input_test

namespace {

using engine::Object;
using engine::Vector2;
using engine::Vector3;
using player_input_test::Chest;
using player_input_test::Walker;
using player_input_test::WindowModel;
using ::World::Camera::PassMainCamera;
using ::World::Camera::ServiceCamera;
using ::World::Player::BindJoystickLocker;
using ::World::Player::ComponentOverlayPointer;
using ::World::Player::JoystickState;
using ::World::Player::ServiceJoystick;

// The easing test computes its expected position from this step as 16/60, so a different step
// needs a different number there.
constexpr float kDt = 1.f / 60.f;

class PlayerInputTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The screen is static state shared between tests, so it is reset before the camera is made.
    engine::Screen::Reset();
    auto* c = World().CreateObject("Main Camera");
    c->SetTag("MainCamera");
    c->AddComponent<engine::Camera>();
    camera = &c->AddComponent<ServiceCamera>();
  }

  // A full-screen overlay canvas with the joystick surface; base and knob are
  // anchored at the bottom left, so their anchored positions are pixels.
  ServiceJoystick* Joystick() {
    auto* root = World().CreateObject("HUD");
    root->AddComponent<engine::RectTransform>();
    root->AddComponent<engine::Canvas>();
    root->AddComponent<engine::UiRaycaster>();
    auto pixelElement = [&](const char* name) {
      auto* o = World().CreateObject(name, root);
      auto& r = o->AddComponent<engine::RectTransform>();
      r.SetAnchor({0, 0});
      return &r;
    };
    // Both elements are made before the surface, because the joystick's callback copies these two
    // pointers. Calling Joystick() again would overwrite them.
    anchor = pixelElement("Anchor");
    stick = pixelElement("Stick");
    auto* surface = World().CreateObject("Surface", root);
    // Covers the whole screen, whose middle is at 540, 960, so a pointer event at any position on
    // it lands on the surface.
    surface->AddComponent<engine::RectTransform>([](engine::RectTransform& r) { r.SetSizeDelta({1080, 1920}); });
    surface->AddComponent<engine::Image>();
    return &surface->AddComponent<ServiceJoystick>([&](ServiceJoystick& j) {
      j.anchor = anchor;
      j.stick = stick;
    });
  }

  Walker* Listener(const std::string& name) { return &World().CreateObject(name)->AddComponent<Walker>(); }

  ServiceCamera* camera = nullptr;
  engine::RectTransform* anchor = nullptr;
  engine::RectTransform* stick = nullptr;
};

// A drag is divided by 100 pixels, cut to length 1 and then turned by the camera's yaw. Up by 50
// gives (0, 0.5) at yaw 0 and (0.5, 0) at yaw 90, while up by 300 is cut from 3 to 1. At pitch 90
// the camera's forward axis has no horizontal part, yet the result must stay the same as when
// level.
TEST_F(PlayerInputTest, DragValuesAreInTheCameraHorizontalFrame) {
  auto* joy = Joystick();
  struct Case {
    float yaw, pitch;
    Vector2 drag;
    Vector2 value;
  };
  // Camera along +z; looking down changes nothing; turned 90 degrees the stick follows.
  for (const Case& k : {Case{0, 0, {0, 50}, {0, 0.5f}}, Case{0, 0, {0, 300}, {0, 1}}, Case{0, 0, {60, 0}, {0.6f, 0}},
                        Case{0, 0, {-30, -40}, {-0.3f, -0.4f}}, Case{0, 0, {0, 0.000001f}, {0, 0}},
                        Case{0, 60, {0, 50}, {0, 0.5f}}, Case{90, 0, {0, 50}, {0.5f, 0}},
                        Case{90, 30, {50, 0}, {0, -0.5f}}, Case{180, 0, {0, 200}, {0, -1}},
                        Case{0, 90, {0, 50}, {0, 0.5f}}}) {
    SCOPED_TRACE(std::to_string(k.yaw) + "/" + std::to_string(k.pitch) + " drag " + std::to_string(k.drag.x) + "," +
                 std::to_string(k.drag.y));
    // FromEuler takes pitch before yaw, the reverse of the order in Case.
    camera->Tf().SetRotation(engine::Rotations::FromEuler(k.pitch, k.yaw, 0));
    const Vector2 v = joy->ValueFor(k.drag);
    EXPECT_NEAR(v.x, k.value.x, 1e-4f);
    EXPECT_NEAR(v.y, k.value.y, 1e-4f);
  }
}

TEST_F(PlayerInputTest, APressMovesAndReleasesThroughTheSurface) {
  auto* joy = Joystick();
  auto* player = Listener("Player");
  joy->Register(player->Listener());
  // Drops anything heard on registering, so that the letters below come from the pointer alone.
  player->heard.clear();
  EXPECT_FALSE(anchor->Owner().ActiveSelf());
  EXPECT_FALSE(stick->Owner().ActiveSelf());

  engine::Input::PointerDown({500, 500});
  World().Frame(kDt);
  EXPECT_TRUE(joy->Pressed());
  EXPECT_TRUE(anchor->Owner().ActiveSelf());
  EXPECT_EQ(anchor->AnchoredPosition(), Vector2(500, 500));
  EXPECT_EQ(stick->AnchoredPosition(), Vector2(500, 500));
  engine::Input::PointerMove({500, 550});
  World().Frame(kDt);
  ASSERT_EQ(player->States(), "PM");
  EXPECT_NEAR(player->heard[1].value.y, 0.5f, 1e-5f);
  EXPECT_EQ(stick->AnchoredPosition(), Vector2(500, 550));
  // This is 300 pixels above the press. The value stops at 1 and the stick at 100 pixels, y = 600,
  // while the anchor stays where the finger went down.
  engine::Input::PointerMove({500, 800});
  World().Frame(kDt);
  EXPECT_NEAR(player->heard[2].value.y, 1.f, 1e-5f);
  EXPECT_NEAR(engine::Vectors::Distance(stick->AnchoredPosition(), Vector2(500, 600)), 0.f, 1e-3f);
  EXPECT_EQ(anchor->AnchoredPosition(), Vector2(500, 500));
  engine::Input::PointerUp({500, 800});
  World().Frame(kDt);
  EXPECT_EQ(player->States(), "PMMR");
  // A release carries a zero value, even though the finger was lifted at full deflection.
  EXPECT_EQ(player->heard.back().value, Vector2(0, 0));
  EXPECT_FALSE(joy->Pressed());
  EXPECT_FALSE(stick->Owner().ActiveSelf());
  EXPECT_EQ(joy->JoyValue().state, JoystickState::Release);
  ExpectNoErrors();
}

// Follows the stack through registering, duplicates and removal. It grows to player, window,
// other, window and shrinks back to the player alone, and a change made during a drag ends that
// drag for the listener then in charge.
TEST_F(PlayerInputTest, OnlyTheTopListenerIsServedAndEveryChangeEndsTheDrag) {
  auto* joy = Joystick();
  auto* player = Listener("Player");
  auto* window = Listener("Window");
  joy->Register(player->Listener());
  engine::Input::PointerDown({500, 500});
  engine::Input::PointerMove({500, 540});
  World().Frame(kDt);
  EXPECT_EQ(player->States(), "PM");  // nobody was there to hear the first Register's release

  // A lock while walking: the player hears Release first, and the finger must be lifted.
  joy->Register(window->Listener());
  // No frame has run since Register, so the player is told before the call returns.
  EXPECT_EQ(player->States(), "PMR");
  EXPECT_FALSE(joy->Pressed());
  // The finger is still down from before the change. Its movement must not reach the window as a
  // drag that never had a press.
  engine::Input::PointerMove({500, 600});
  World().Frame(kDt);
  EXPECT_EQ(window->States(), "");
  engine::Input::PointerUp({500, 600});
  engine::Input::Drag({300, 300}, {300, 400}, 2);
  World().Frame(kDt);
  // The first R comes from lifting the old finger; P, M, M, R is the new drag with its two steps.
  EXPECT_EQ(window->States(), "RPMMR");
  EXPECT_EQ(player->States(), "PMR");

  // Releasing a listener below the top keeps the top in charge, yet ends the drag.
  auto* other = Listener("Other");
  joy->Register(other->Listener());
  joy->Register(window->Listener());  // present twice now
  window->heard.clear();
  engine::Input::PointerDown({500, 500});
  World().Frame(kDt);
  // Four entries become three: player, window, window. The window on top hears R although it was
  // not the one removed.
  joy->Release(other->Listener());
  EXPECT_EQ(window->States(), "PR");
  EXPECT_EQ(joy->Listeners.Count(), 3u);
  // A listener made anew for the same handler matches; its first occurrence goes.
  joy->Release(window->Listener());
  EXPECT_EQ(joy->Listeners.Count(), 2u);
  EXPECT_TRUE(joy->Listeners.Peek() == window->Listener());
  joy->Release(window->Listener());
  EXPECT_TRUE(joy->Listeners.Peek() == player->Listener());
  player->heard.clear();
  // The last drag has already ended, yet the listener on top still gets a Release.
  joy->ForcePointerUp();
  EXPECT_EQ(player->States(), "R");
}

TEST_F(PlayerInputTest, TheLockerHoldsTheStickWhileItsBooleanIsTrue) {
  auto* joy = Joystick();
  auto* player = Listener("Player");
  joy->Register(player->Listener());
  engine::Input::PointerDown({500, 500});
  engine::Input::PointerMove({500, 540});
  World().Frame(kDt);
  player->heard.clear();

  // False from the start: nothing released, but the drag in progress ends.
  auto* o = World().CreateObject("Window");
  auto& vm = o->AddComponent<WindowModel>();
  // Added after the view model on the same object, so the property it names already exists when it
  // binds.
  auto& locker = o->AddComponent<BindJoystickLocker>([](BindJoystickLocker& b) { b.property = "Locked"; });
  EXPECT_EQ(player->States(), "R");
  EXPECT_EQ(joy->Listeners.Count(), 1u);

  vm.Locked.SetValue(true);
  EXPECT_TRUE(locker.Holding());
  // Lifts the finger held since before the lock, so the drag that follows is a complete new
  // gesture and its silence is due to the lock.
  engine::Input::PointerUp({500, 540});
  engine::Input::Drag({200, 200}, {200, 300}, 3);
  World().Frame(kDt);
  EXPECT_EQ(player->States(), "RR");  // the lock's own release, nothing of the drag
  vm.Locked.SetValue(false);
  EXPECT_EQ(joy->Listeners.Count(), 1u);
  engine::Input::Drag({200, 200}, {200, 300}, 1);
  World().Frame(kDt);
  // Just P, M and R were added to "RR", so unlocking itself sent the player nothing.
  EXPECT_EQ(player->States(), "RRPMR");

  // A window destroyed while locked gives the controls back.
  vm.Locked.SetValue(true);
  // Destroying the window must take its lock off the stack. Otherwise the player would stay cut
  // off by an entry whose owner is gone.
  World().Destroy(o);
  EXPECT_EQ(joy->Listeners.Count(), 1u);
  EXPECT_TRUE(joy->Listeners.Peek() == player->Listener());
  ExpectNoErrors();
}

TEST_F(PlayerInputTest, ADisabledJoystickTakesNoInputAndEndsItsDrag) {
  auto* joy = Joystick();
  auto* player = Listener("Player");
  joy->Register(player->Listener());
  engine::Input::PointerDown({500, 500});
  engine::Input::PointerMove({500, 540});
  World().Frame(kDt);
  joy->SetEnabled(false);
  // The release arrives from SetEnabled itself, before another frame.
  EXPECT_EQ(player->States(), "PMR");
  EXPECT_FALSE(stick->Owner().ActiveSelf());
  // The end of the old drag and a whole new one both happen while disabled. Neither may be kept
  // and delivered later: after enabling, the letters grow by the P, M, R of the last drag alone.
  engine::Input::PointerMove({500, 600});
  engine::Input::PointerUp({500, 600});
  engine::Input::Drag({100, 100}, {100, 200}, 2);
  World().Frame(kDt);
  EXPECT_EQ(player->States(), "PMR");
  joy->SetEnabled(true);
  engine::Input::Drag({100, 100}, {100, 200}, 1);
  World().Frame(kDt);
  EXPECT_EQ(player->States(), "PMRPMR");
}

TEST_F(PlayerInputTest, ATapClicksTheClickableItsRayHitsButNotThroughZonesNorAfterADrag) {
  Joystick();
  auto* chestObject = World().CreateObject("Chest");
  // The camera stands at the origin and looks along +z, so the ray through the middle of the
  // screen meets the chest 10 units ahead.
  chestObject->Tf().SetPosition({0, 0, 10});
  chestObject->AddComponent<engine::BoxCollider>();
  auto& chest = chestObject->AddComponent<Chest>();

  engine::Input::Tap({540, 960});  // the middle of the screen: straight ahead
  World().Frame(kDt);
  EXPECT_EQ(chest.clicks, 1);
  // Well left of the middle, so this ray passes beside the chest and the count stays at 1.
  engine::Input::Tap({100, 960});
  World().Frame(kDt);
  EXPECT_EQ(chest.clicks, 1);
  engine::Input::Drag({540, 960}, {540, 1000}, 2);  // past the drag threshold: a walk, not a tap
  World().Frame(kDt);
  EXPECT_EQ(chest.clicks, 1);

  // A zone volume in front of it (layer 2) does not stop the ray.
  auto* zone = World().CreateObject("Zone");
  // Halfway between camera and chest, on the same ray. The position stays fixed for both taps, so
  // the layer alone decides whether the chest is reached.
  zone->Tf().SetPosition({0, 0, 5});
  zone->SetLayer(2);
  zone->AddComponent<engine::BoxCollider>();
  engine::Input::Tap({540, 960});
  World().Frame(kDt);
  EXPECT_EQ(chest.clicks, 2);
  // An ordinary collider in front does.
  zone->SetLayer(0);
  engine::Input::Tap({540, 960});
  World().Frame(kDt);
  EXPECT_EQ(chest.clicks, 2);
}

class OverlayPointerTest : public PlayerInputTest {
 protected:
  // Each call builds a separate overlay and target and overwrites the target and arrow pointers,
  // so a test that calls it in a loop has to destroy the previous set first.
  ComponentOverlayPointer* Pointer(const Vector3& targetAt, bool lerp, bool trackOnlyVisible = false) {
    auto* root = World().CreateObject("Overlay");
    root->AddComponent<engine::RectTransform>();
    root->AddComponent<engine::Canvas>();
    root->AddComponent<PassMainCamera>();
    auto* t = World().CreateObject("Target");
    t->Tf().SetPosition(targetAt);
    target = &t->Tf();
    auto* p = World().CreateObject("Pointer", root);
    p->AddComponent<engine::RectTransform>();
    auto* arrowObject = World().CreateObject("Arrow", p);
    arrow = &arrowObject->Tf();
    return &p->AddComponent<ComponentOverlayPointer>([&](ComponentOverlayPointer& c) {
      c.target = target;
      c.pointer = arrow;
      c.lerp = lerp;
      c.trackOnlyVisible = trackOnlyVisible;
    });
  }
  engine::Transform* target = nullptr;
  engine::Transform* arrow = nullptr;
};

TEST_F(OverlayPointerTest, OnScreenItSitsOverThePointAboveTheTarget) {
  auto* ptr = Pointer({1, 0, 10}, false);
  World().Frames(30, kDt);
  EXPECT_FALSE(ptr->OffScreen());
  engine::Camera* cam = camera->Camera();
  const Vector3 at = cam->WorldToScreenPoint(ptr->Tf().Position());
  // The pointer aims 2 units above the target: a target at (1, 0, 10) gives (1, 2, 10).
  const Vector3 aim = cam->WorldToScreenPoint({1, 2, 10});
  EXPECT_NEAR(at.x, aim.x, 0.5f);
  EXPECT_NEAR(at.y, aim.y, 0.5f);
  // Matching screen coordinates leave the depth open, so the distance of 1 from the camera is
  // checked separately.
  EXPECT_NEAR(engine::Vectors::Distance(ptr->Tf().Position(), cam->GetTransform().Position()), 1.f, 1e-4f);
  EXPECT_LT(arrow->Up().y, -0.99f);  // turned along the pointer's downward axis
}

TEST_F(OverlayPointerTest, OffScreenItIsHeldInsideTheScreenLessThePaddings) {
  // Half the 1080 x 1920 screen less a padding of 32 on each side: 508 and 928, measured from the
  // centre as the local position is.
  const float hx = 540 - 32, hy = 960 - 32;
  struct Case {
    Vector3 target;
    // When false, the border check is skipped; the pointer must still count as off screen and stay
    // within the limits.
    bool onBorder;
  };
  for (const Case& k : {Case{{100, 0, 10}, true}, Case{{0, 0, -10}, true}, Case{{-1, 3, -10}, true},
                        Case{{30, -40, -10}, true}, Case{{0.5f, 9.8f, 10}, false}}) {
    SCOPED_TRACE(std::to_string(k.target.x) + "," + std::to_string(k.target.y) + "," + std::to_string(k.target.z));
    auto* ptr = Pointer(k.target, false);
    World().Frame(kDt);
    EXPECT_TRUE(ptr->OffScreen());
    const Vector3 l = ptr->Tf().LocalPosition();
    EXPECT_EQ(l.z, 0.f);
    EXPECT_LE(std::abs(l.x), hx + 1e-3f);
    EXPECT_LE(std::abs(l.y), hy + 1e-3f);
    if (k.onBorder) {
      // Touching one edge is enough, so either coordinate may be at its limit while the other is
      // anywhere inside.
      const bool border = std::abs(std::abs(l.x) - hx) < 1e-2f || std::abs(std::abs(l.y) - hy) < 1e-2f;
      EXPECT_TRUE(border) << l.x << "," << l.y;
    }
    // On the side the target lies (straight behind: the bottom edge).
    if (k.target.x != 0) {
      // Perspective mirrors points behind the camera, so a raw projection of (-1, 3, -10) would
      // land on the right. The pointer has to stay on the left, where the target really is.
      EXPECT_EQ(l.x > 0, k.target.x > 0);
    } else {
      EXPECT_NEAR(l.y, -hy, 1e-3f);
    }
    // Removing the overlay root takes the pointer and arrow with it. The target stands outside
    // that tree and is destroyed on its own.
    World().Destroy(&ptr->Owner().Parent()->Tf().Owner());
    World().Destroy(&target->Owner());
    World().Frame(kDt);
  }
}

TEST_F(OverlayPointerTest, EasingAndTheArrowOffScreen) {
  auto* ptr = Pointer({100, 0, 10}, true);
  World().Frame(kDt);
  // From the middle towards the right edge by clamp01(dt x 16).
  EXPECT_NEAR(ptr->Tf().LocalPosition().x, 508.f * (16.f / 60.f), 0.05f);
  // Each frame leaves 44/60 of the remaining way, so the gap of 508 falls below 0.01 after about
  // 35 frames and 120 leave ample room.
  World().Frames(120, kDt);
  EXPECT_NEAR(ptr->Tf().LocalPosition().x, 508.f, 1e-2f);
  EXPECT_GT(arrow->Up().x, 0.99f);  // pointing out of the screen towards the target
  // The arrow keeps the pointer's forward axis, so it is turned within the overlay's plane and not
  // tilted out of it.
  EXPECT_NEAR(engine::Vectors::Distance(arrow->Forward(), ptr->Tf().Forward()), 0.f, 1e-3f);
}

// The same target that is held at 508 in the clamping test here lands beyond 1000. OffScreen stays
// false in this mode, although the pointer lies outside the visible area.
TEST_F(OverlayPointerTest, TrackOnlyVisibleNeverClampsToTheEdges) {
  auto* ptr = Pointer({100, 0, 10}, false, true);
  World().Frame(kDt);
  EXPECT_FALSE(ptr->OffScreen());
  EXPECT_GT(ptr->Tf().LocalPosition().x, 1000.f);
}

}  // namespace
