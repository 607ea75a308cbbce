/*
 * Checks how a list of focused camera states steers one main camera, and what depends on that
 * camera: zoom areas, visibility, focus bindings, canvases and billboards. The fixture builds a
 * camera object with its service, and anchors that carry states. A test focuses or warps a state,
 * the service puts it at the front of its list, and the following frames ease the camera towards
 * that state's pose. List changes show at once, while easing, waits, key input and billboard jobs
 * need World().Frame. Screen size and time scale are static engine settings, so they must be set
 * before the reads or frames that depend on them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "engine/Camera.h"
#include "engine/EngineMath.h"
#include "engine/Input.h"
#include "engine/Jobs.h"
#include "engine/StageHooks.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"
#include "world/camera/CameraState.h"
#include "world/camera/ComponentCameraZoomArea.h"
#include "world/camera/FocusBindings.h"
#include "world/camera/LookCameraComponent.h"
#include "world/camera/PassMainCamera.h"
#include "world/camera/ServiceCamera.h"
#include "world/camera/ServiceLookCameraSystem.h"

namespace camera_test {

// The bindings under test find these members by text, through property = "Show" or "Peek".
// Renaming a member therefore means changing those strings too, and a new member has to be listed
// in BRIO_EXPOSE.
class FocusModel : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(FocusModel, Core::MVVM::AViewModel)

 public:
  Core::MVVM::ObservableData<bool> Show{false};
  Core::MVVM::ObservableCommand<> Peek;
  FocusModel() { BRIO_EXPOSE(Show, Peek); }
};

}  // namespace camera_test

namespace {

using engine::Object;
using engine::Quaternion;
using engine::Vector3;
using ::World::Camera::BindFocusCameraState;
using ::World::Camera::BindFocusCameraStateOneShot;
using ::World::Camera::CameraState;
using ::World::Camera::ComponentCameraZoomArea;
using ::World::Camera::FocusCameraStateOnKey;
using ::World::Camera::LookCameraComponent;
using ::World::Camera::PassMainCamera;
using ::World::Camera::ServiceCamera;
using ::World::Camera::ServiceLookCameraSystem;

// With the default state speed of 3, one such frame closes 3 x 1/60 = 0.05 of a gap, the share
// behind the 0.95 factors below.
constexpr float kDt = 1.f / 60.f;

class CameraTest : public brio::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The screen size is static and outlives a test. Without the reset, the sizes set by the tall
    // screen test could change the distances in the tests after it.
    engine::Screen::Reset();
  }

  // Adds the engine camera before the service, because the canvas test expects the service's
  // camera to be handed out as soon as this returns, with no frame in between. A second call adds
  // a second live service beside the first.
  ServiceCamera* Service(const Vector3& at = {0, 0, 0}) {
    auto* o = World().CreateObject("Main Camera");
    o->SetTag("MainCamera");
    o->Tf().SetPosition(at);
    o->AddComponent<engine::Camera>();
    return &o->AddComponent<ServiceCamera>();
  }

  // An anchor looking along `forward` (default: down the z axis at 45 degrees).
  CameraState* State(const std::string& name, const Vector3& at, float speed = 3.f,
                     const Vector3& forward = {0, -1, 1}) {
    // The new state is not focused or listed; the test does that with Focus or Warp. The object
    // belongs to the world, so the returned pointer is good only while the object lives.
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition(at);
    o->Tf().SetForward(forward);
    return &o->AddComponent<CameraState>([&](CameraState& s) { s.speed = speed; });
  }

  ComponentCameraZoomArea* ZoomArea(const std::string& name, const Vector3& at, float size, float zoom) {
    auto* o = World().CreateObject(name);
    o->Tf().SetPosition(at);
    // The box is a cube of edge `size` around the object: with 4 it reaches 2 units to each side,
    // so an anchor at x = 10 is outside an area at the origin.
    o->AddComponent<engine::BoxCollider>([&](engine::BoxCollider& b) { b.SetSize({size, size, size}); });
    return &o->AddComponent<ComponentCameraZoomArea>([&](ComponentCameraZoomArea& a) { a.zoom = zoom; });
  }

  // Turns the list into names so that a failed comparison prints readably. An entry whose state is
  // gone becomes "dead", which makes a stale reference fail the comparison instead of being
  // dereferenced.
  static std::vector<std::string> Listed(const ServiceCamera& cam) {
    std::vector<std::string> out;
    for (const auto& s : cam.States()) out.push_back(s ? s->Owner().Name() : "dead");
    return out;
  }
};

using Names = std::vector<std::string>;

TEST_F(CameraTest, StatesAreMostRecentlyFocusedFirstWithoutDuplicates) {
  auto* cam = Service();
  auto* a = State("A", {0, 0, 0});
  auto* b = State("B", {5, 0, 0});
  auto* c = State("C", {9, 0, 0});
  a->Focus();
  b->Focus();
  c->Focus();
  EXPECT_EQ(Listed(*cam), (Names{"C", "B", "A"}));
  a->Focus();  // already listed: moves to the front
  EXPECT_EQ(Listed(*cam), (Names{"A", "C", "B"}));
  EXPECT_EQ(cam->CurrentState(), a);
  cam->Forget(*c);
  cam->Forget(*c);  // not listed: nothing
  EXPECT_EQ(Listed(*cam), (Names{"A", "B"}));
  EXPECT_TRUE(cam->Contains(*b));
  EXPECT_FALSE(c->IsFocused());
  // No frame runs between the destruction and the next check, so the list has to be right as soon
  // as Destroy returns.
  World().Destroy(&b->Owner());  // a destroyed state forgets itself
  EXPECT_EQ(Listed(*cam), (Names{"A"}));
}

TEST_F(CameraTest, WithoutAServiceStatesDoNothingAndWithoutStatesTheCameraStays) {
  auto* s = State("A", {0, 0, 0});
  s->Focus();
  s->Warp();
  s->Forget();
  EXPECT_FALSE(s->IsFocused());
  EXPECT_EQ(CameraState::Camera(), nullptr);

  // The service arrives after A asked for focus. That request was dropped, not queued, so the list
  // is empty and ten frames leave the camera where it was placed.
  auto* cam = Service({1, 2, 3});
  World().Frames(10);
  EXPECT_EQ(cam->Tf().Position(), Vector3(1, 2, 3));
}

TEST_F(CameraTest, DistanceGrowsOnTallScreens) {
  struct Case {
    int w, h;
    float aspect, distance;
  };
  // The aspect is height over width, but at least 1.7, and the distance is 20 times that.
  // 1080x1620 gives 1.5 and is raised to 1.7, so 34; 1000x3000 gives 3, so 60. The landscape case
  // (0.5625) meets the same lower bound.
  for (const Case& c : {Case{1080, 1920, 1920.f / 1080.f, 20.f * 1920.f / 1080.f}, Case{1080, 1620, 1.7f, 34.f},
                        Case{1920, 1080, 1.7f, 34.f}, Case{1000, 3000, 3.f, 60.f}}) {
    engine::Screen::SetSize(c.w, c.h);
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_FLOAT_EQ(CameraState::AspectRatio(), c.aspect);
    // The distance comes from the state and the screen alone: there is no service in this test and
    // nothing is focused.
    auto* s = State("S", {0, 0, 0});
    EXPECT_FLOAT_EQ(s->Distance(), c.distance);
  }
  engine::Screen::SetSize(1080, 1920);
  EXPECT_NEAR(State("T", {0, 0, 0})->Distance(), 35.56f, 0.01f);
}

TEST_F(CameraTest, WarpPutsTheCameraOnThePoseAtOnce) {
  auto* cam = Service();
  auto* s = State("A", {10, 0, 10}, 3.f, {1, -1, 0});
  s->Warp();
  EXPECT_TRUE(s->IsFocused());
  // The camera sits behind the anchor, against its forward direction, at the state's distance. No
  // frame has run since Warp, so the pose can't be the result of easing.
  const Vector3 goal = Vector3(10, 0, 10) - s->Tf().Forward() * s->Distance();
  EXPECT_NEAR(engine::Vectors::Distance(cam->Tf().Position(), goal), 0.f, 1e-4f);
  EXPECT_NEAR(engine::Rotations::Angle(cam->Tf().Rotation(), s->Tf().Rotation()), 0.f, 1e-3f);
}

TEST_F(CameraTest, TrackClosesAShareOfTheGapEachFrameAndHandsBackOnForget) {
  auto* cam = Service();
  auto* player = State("Player", {0, 0, 0});
  player->Warp();
  World().Frame();
  const Vector3 home = cam->Tf().Position();

  auto* view = State("View", {40, 0, 0});
  view->Focus();
  const Vector3 goal = view->GoalPosition();
  // Both anchors share direction and distance, so the camera's gap equals the anchors' gap of 40
  // units; after one frame 38 are left.
  const float gap0 = engine::Vectors::Distance(home, goal);
  World().Frame(kDt);
  // speed 3 at 60 frames per second: 5 % of the gap.
  EXPECT_NEAR(engine::Vectors::Distance(cam->Tf().Position(), goal), gap0 * 0.95f, 1e-3f);
  // 0.95 to the power of 300 is about 2e-7, which leaves roughly 0.00001 of the 40 units, well
  // within the tolerance.
  World().Frames(300, kDt);
  EXPECT_NEAR(engine::Vectors::Distance(cam->Tf().Position(), goal), 0.f, 1e-3f);

  // Forgetting the current state hands the camera back; it eases in from where it is.
  view->Forget();
  // The player was never forgotten, so it moves up to the front when the view leaves. The first
  // frame back again covers 5 %: 38 of the 40 units to home remain.
  World().Frame(kDt);
  const Vector3 p = cam->Tf().Position();
  EXPECT_NEAR(engine::Vectors::Distance(p, home), engine::Vectors::Distance(goal, home) * 0.95f, 1e-3f);
}

TEST_F(CameraTest, LongFramesLandOnThePoseInsteadOfOvershooting) {
  auto* cam = Service();
  auto* s = State("A", {0, 0, 0}, 3.f, {0, 0, 1});
  s->Warp();
  // Turn the anchor by 90 degrees and move it; then frames with speed x dt far above 1.
  auto* t = State("B", {30, 0, 0}, 3.f, {1, 0, 0});
  t->Focus();
  // The limit is lifted so that the long step reaches the camera uncut: 0.1 s x 15 is 1.5 s of
  // game time, times speed 3 a share of 4.5. Unless the share is capped at 1, each frame would
  // multiply the gap by 1 - 4.5 = -3.5, and the camera would swing ever further past the pose.
  engine::Time::SetMaxDeltaTime(std::numeric_limits<float>::infinity());
  engine::Time::SetTimeScale(15.f);  // the prewarm
  for (int i = 0; i < 5; ++i) {
    World().Frame(0.1);
    SCOPED_TRACE(i);
    EXPECT_NEAR(engine::Rotations::Angle(cam->Tf().Rotation(), t->Tf().Rotation()), 0.f, 0.05f);
    EXPECT_NEAR(engine::Vectors::Distance(cam->Tf().Position(), t->GoalPosition()), 0.f, 1e-3f);
  }
}

TEST_F(CameraTest, ZoomAreasScaleTheTrackedStatesDistance) {
  auto* cam = Service();
  auto* s = State("Player", {0, 0, 0});
  s->Warp();
  ZoomArea("Wide", {0, 0, 0}, 4, 2.f);
  auto* close = ZoomArea("Close", {0, 0, 0}, 4, 0.5f);  // newer: wins where both hold the anchor
  // The zoom eases as the position does, so it needs many frames: 0.95 to the power of 400 is
  // about 1e-9. The camera follows the changing distance and settles at half of the normal one.
  World().Frames(400, kDt);
  EXPECT_NEAR(s->Zoom, 0.5f, 1e-3f);
  EXPECT_NEAR(engine::Vectors::Distance(cam->Tf().Position(), s->Tf().Position()),
              20.f * 0.5f * CameraState::AspectRatio(), 1e-2f);

  close->Owner().SetActive(false);  // a disabled area leaves the set
  World().Frames(400, kDt);
  EXPECT_NEAR(s->Zoom, 2.f, 1e-3f);

  s->Tf().SetPosition({10, 0, 0});  // out of every area: back to 1
  World().Frame(kDt);
  // One frame takes 5 % of the way from 2 to 1, so 1.95: leaving an area eases the zoom and
  // doesn't make it jump.
  EXPECT_NEAR(s->Zoom, 2.f + 0.05f * (1.f - 2.f), 1e-4f);
  World().Frames(400, kDt);
  EXPECT_NEAR(s->Zoom, 1.f, 1e-3f);

  // A state that is not tracked keeps its zoom.
  auto* other = State("Other", {0, 0, 0});
  // This anchor stands inside the Wide area, which would pull its zoom towards 2 if the service
  // tracked it.
  other->Zoom = 0.7f;
  World().Frames(10, kDt);
  EXPECT_FLOAT_EQ(other->Zoom, 0.7f);
}

TEST_F(CameraTest, CantSeeTheViewportMarginsNorBehindTheCamera) {
  auto* cam = Service();  // at the origin looking along +z
  engine::Camera* c = cam->Camera();
  ASSERT_NE(c, nullptr);
  struct Case {
    float x, y, depth;
    bool cantSee;
  };
  // The cases bracket the margins: at the left, right and top a strip of about 5 % counts as
  // unseen (x = 0.04 is out, 0.06 is in), while the bottom has no margin, so y = 0 is seen and
  // -0.01 is not.
  for (const Case& k : {Case{0.5f, 0.97f, 10, true}, Case{0.04f, 0.5f, 10, true}, Case{0.5f, 0.f, 10, false},
                        Case{0.5f, 0.5f, 10, false}, Case{0.06f, 0.94f, 10, false}, Case{0.96f, 0.5f, 10, true},
                        Case{0.5f, -0.01f, 10, true}}) {
    const Vector3 p = c->ViewportToWorldPoint({k.x, k.y, k.depth});
    SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
    EXPECT_EQ(cam->CantSee(p), k.cantSee);
    EXPECT_EQ(cam->CanSee(p), !k.cantSee);
  }
  // Behind the camera: its projection lands mid-screen, yet it is not seen.
  const Vector3 behind(0, 0, -10);
  // Dividing by a negative depth mirrors a point through the screen centre, and one on the
  // camera's axis stays at 0.5. The viewport position alone can't reject it; the depth has to be
  // tested as well.
  EXPECT_NEAR(c->WorldToViewportPoint(behind).x, 0.5f, 1e-5f);
  EXPECT_TRUE(cam->CantSee(behind));
  auto* o = World().CreateObject("Target");
  o->Tf().SetPosition({0, 0, 10});
  EXPECT_TRUE(cam->CanSee(o->Tf()));
  o->Tf().SetPosition(behind);
  EXPECT_TRUE(cam->CantSee(o->Tf()));
}

TEST_F(CameraTest, FocusBindingFollowsItsBooleanFromTheFirstValue) {
  auto* cam = Service();
  auto* o = World().CreateObject("Window");
  auto& vm = o->AddComponent<camera_test::FocusModel>();
  // The value is set before the binding exists, so no change event will come. The binding must
  // apply the current value when it is added, and it does so without a frame.
  vm.Show.SetValue(true);
  o->AddComponent<BindFocusCameraState>([](BindFocusCameraState& b) { b.property = "Show"; });
  auto* s = o->GetComponent<CameraState>();  // added with default settings
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(s->distance, 20.f);
  EXPECT_EQ(cam->CurrentState(), s);
  vm.Show.SetValue(false);
  EXPECT_FALSE(s->IsFocused());
  vm.Show.SetValue(true);
  EXPECT_TRUE(s->IsFocused());
}

TEST_F(CameraTest, OneShotFocusesForItsDurationOfGameTime) {
  auto* cam = Service();
  auto* player = State("Player", {0, 0, 0});
  player->Focus();
  auto* o = World().CreateObject("Feedback");
  auto& vm = o->AddComponent<camera_test::FocusModel>();
  auto& b = o->AddComponent<BindFocusCameraStateOneShot>([](BindFocusCameraStateOneShot& x) {
    x.property = "Peek";
    x.duration = 1.f;
  });
  vm.Peek.Emit();
  CameraState* s = b.State().Get();
  EXPECT_EQ(cam->CurrentState(), s);

  engine::Time::SetTimeScale(0.f);  // paused game time: the focus holds
  World().Frames(120, kDt);
  EXPECT_TRUE(s->IsFocused());
  engine::Time::SetTimeScale(1.f);
  World().Frames(30, kDt);
  // This comes 0.5 s into the first wait. The 40 frames that follow make 70/60 = 1.17 s since the
  // first emission but only 0.67 s since the second, so a wait restarted by the second would still
  // hold the focus.
  vm.Peek.Emit();  // overlapping: the first wait still forgets at its own end
  World().Frames(40, kDt);
  EXPECT_FALSE(s->IsFocused());
  EXPECT_EQ(cam->CurrentState(), player);
  vm.Peek.Emit();
  // Only the binding component is destroyed, not its object, so the wait has to finish without it.
  World().Destroy(&b);  // the binding goes; the focus is still taken back
  World().Frames(70, kDt);
  EXPECT_FALSE(s->IsFocused());
}

TEST_F(CameraTest, DebugKeyTogglesTheFocusOnRelease) {
  auto* cam = Service();
  auto* s = State("Debug", {0, 0, 0});
  // The key component sits on a child and the state on its parent, so the state must be found up
  // the hierarchy.
  auto* child = World().CreateObject("Key", &s->Owner());
  child->AddComponent<FocusCameraStateOnKey>([](FocusCameraStateOnKey& k) { k.key = engine::Key::C; });
  World().Frame();
  engine::Input::PressKey(engine::Key::C);
  World().Frame();
  EXPECT_FALSE(cam->Contains(*s));
  engine::Input::ReleaseKey(engine::Key::C);
  World().Frame();
  EXPECT_TRUE(cam->Contains(*s));
  // A release counts for one frame only. If it were seen again here, the focus would toggle
  // straight back off.
  World().Frame();
  EXPECT_TRUE(cam->Contains(*s));
  engine::Input::PressKey(engine::Key::C);
  World().Frame();
  engine::Input::ReleaseKey(engine::Key::C);
  World().Frame();
  EXPECT_FALSE(cam->Contains(*s));
}

TEST_F(CameraTest, CanvasesGetTheCameraOfEveryLiveService) {
  auto* overlay = World().CreateObject("HUD");
  overlay->AddComponent<engine::RectTransform>();
  auto& hud = overlay->AddComponent<engine::Canvas>([](engine::Canvas& c) { c.SetSortingOrder(7); });
  overlay->AddComponent<PassMainCamera>();
  EXPECT_EQ(hud.GetRenderMode(), engine::RenderMode::ScreenSpaceOverlay);  // no service yet

  auto* cam = Service({0, 5, 0});
  // An overlay canvas is switched to the camera mode, one unit in front of the camera and on the
  // "Overlay" layer, but keeps its own sorting order. The change comes with the service itself,
  // with no frame in between.
  EXPECT_EQ(hud.GetRenderMode(), engine::RenderMode::ScreenSpaceCamera);
  EXPECT_EQ(hud.WorldCamera().TryGet(), cam->Camera());
  EXPECT_FLOAT_EQ(hud.PlaneDistance(), 1.f);
  EXPECT_EQ(hud.SortingLayerName(), "Overlay");
  EXPECT_EQ(hud.SortingOrder(), 7);

  auto* world = World().CreateObject("Sign");
  auto& sign = world->AddComponent<engine::Canvas>([](engine::Canvas& c) {
    c.SetRenderMode(engine::RenderMode::WorldSpace);
  });
  world->AddComponent<PassMainCamera>();  // the current service at once
  // A canvas in world space receives the camera alone; its mode, plane distance and layer stay as
  // they were.
  EXPECT_EQ(sign.GetRenderMode(), engine::RenderMode::WorldSpace);
  EXPECT_EQ(sign.WorldCamera().TryGet(), cam->Camera());
  EXPECT_FLOAT_EQ(sign.PlaneDistance(), 100.f);
  EXPECT_EQ(sign.SortingLayerName(), "Default");

  // A newer service hands its camera over too.
  auto* next = Service({0, 9, 0});
  EXPECT_EQ(hud.WorldCamera().TryGet(), next->Camera());
  EXPECT_EQ(sign.WorldCamera().TryGet(), next->Camera());
}

class BillboardTest : public CameraTest {
 protected:
  LookCameraComponent* Billboard(const std::string& name) {
    auto* o = World().CreateObject(name);
    return &o->AddComponent<LookCameraComponent>();
  }
  // Runs up to an exact frame number, because the rebuild rule depends on the number itself. It
  // does nothing if that frame has already been reached.
  void FramesUntil(std::int64_t frame) {
    while (engine::Time::FrameCount() < frame) World().Frame(kDt);
  }
};

TEST_F(BillboardTest, BillboardsTakeTheCameraRotationAndJoinTheListByTheFrameRule) {
  auto* cam = Service();
  cam->Tf().SetRotation(engine::Rotations::FromEuler(30, 45, 0));
  auto* first = Billboard("First");
  World().CreateObject("Billboards")->AddComponent<ServiceLookCameraSystem>();
  World().Frame(kDt);
  EXPECT_EQ(first->Tf().Rotation(), cam->Tf().Rotation());

  // Enabled during frame 32 (a multiple of 16): not rebuilt that frame, but after 33.
  FramesUntil(31);
  LookCameraComponent* late = nullptr;
  const auto hook = World().AddStageHook(engine::Stage::Motion, [&] {
    // The billboard is created from inside the frame, so that it is enabled while the count is 32;
    // code between two World().Frame calls can't do that. The null test keeps it to one billboard.
    if (engine::Time::FrameCount() == 32 && late == nullptr) late = Billboard("Late");
  });
  World().Frame(kDt);
  World().RemoveStageHook(hook);
  ASSERT_NE(late, nullptr);
  cam->Tf().SetRotation(engine::Rotations::FromEuler(10, 90, 0));
  World().Frame(kDt);  // frame 33: the job still runs on the old list, then the rebuild
  EXPECT_NE(late->Tf().Rotation(), cam->Tf().Rotation());
  EXPECT_EQ(first->Tf().Rotation(), cam->Tf().Rotation());
  World().Frame(kDt);
  EXPECT_EQ(late->Tf().Rotation(), cam->Tf().Rotation());

  // Enabled between frames 34 and 35: rebuilt after 35, turned in 36.
  auto* third = Billboard("Third");
  World().Frame(kDt);
  World().Frame(kDt);
  EXPECT_EQ(third->Tf().Rotation(), cam->Tf().Rotation());

  // A disabled billboard is still turned until the next rebuild; a destroyed one is skipped.
  third->SetEnabled(false);
  World().Destroy(&late->Owner());
  cam->Tf().SetRotation(engine::Rotations::FromEuler(0, 180, 0));
  World().Frame(kDt);
  EXPECT_EQ(third->Tf().Rotation(), cam->Tf().Rotation());
  Billboard("Fourth");  // marks the list dirty: the rebuild drops the disabled one
  World().Frame(kDt);
  // The camera turns after the rebuild, so a billboard left out of the list keeps its old rotation
  // and differs from the camera.
  cam->Tf().SetRotation(engine::Rotations::FromEuler(0, 0, 0));
  World().Frame(kDt);
  EXPECT_NE(third->Tf().Rotation(), cam->Tf().Rotation());
  EXPECT_EQ(first->Tf().Rotation(), cam->Tf().Rotation());
  ExpectNoErrors();
  // No job handle may stay open, even though a billboard was destroyed while it was listed.
  EXPECT_EQ(engine::Jobs::OpenJobCount(), 0u);
}

}  // namespace
