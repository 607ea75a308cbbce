#include <gtest/gtest.h>

#include "core/utils/CameraDrag.h"
#include "engine/Camera.h"
#include "engine/EngineMath.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using Core::Utils::CameraDrag;
using engine::Input;
using engine::Vector2;
using engine::Vector3;

// An orthographic map camera (10 units tall on a 1080 x 1920 screen, so 192
// pixels a unit) under a rig, dragged inside local x in [-5, 5], y in [-2, 2].
class CameraDragTest : public brio::testing::EngineTest {
 public:
  void SetUp() override {
    EngineTest::SetUp();
    engine::Object* rig = World().CreateObject("Rig");
    rig->Tf().SetPosition({100, 0, 0});
    engine::Object* cam = World().CreateObject("MapCamera", rig);
    camera = &cam->AddComponent<engine::Camera>([](engine::Camera& c) {
      c.SetOrthographic(true);
      c.SetOrthographicSize(5);
    });
    cam->Tf().SetLocalPosition({1, 1, -10});
    drag = &rig->AddComponent<CameraDrag>([&](CameraDrag& d) {
      d._camera = camera;
      d._minBounds = {-5, -2};
      d._maxBounds = {5, 2};
    });
  }

  void Hold(Vector2 screen) {
    Input::SetPointer(screen, true);
    World().Frame(1.0 / 60);
  }
  void Lift() {
    Input::SetPointer(Input::PointerPosition(), false);
    World().Frame(1.0 / 60);
  }
  Vector3 Local() const { return camera->GetTransform().LocalPosition(); }
  Vector3 WorldUnder(Vector2 screen) const { return camera->ScreenToWorldPoint({screen.x, screen.y, 0}); }

  engine::Camera* camera = nullptr;
  CameraDrag* drag = nullptr;
};

bool Near(const Vector3& a, const Vector3& b) { return engine::Vectors::Distance(a, b) < 1e-3f; }

TEST_F(CameraDragTest, TheGrabbedPointStaysUnderTheFinger) {
  EXPECT_EQ(drag->DefaultLocalPosition(), Vector3(1, 1, -10));
  const Vector3 grabbed = WorldUnder({540, 960});
  Hold({540, 960});
  EXPECT_EQ(Local(), Vector3(1, 1, -10));  // the first frame only grabs
  Hold({348, 1152});                        // one unit left and one up
  EXPECT_TRUE(Near(WorldUnder({348, 1152}), grabbed));
  EXPECT_TRUE(Near(Local(), {2, 0, -10}));
  Hold({348, 1152});
  EXPECT_TRUE(Near(Local(), {2, 0, -10}));

  // Lifting ends the drag: the next press grabs afresh where it lands.
  Lift();
  EXPECT_FALSE(drag->IsDragging());
  Hold({900, 100});
  EXPECT_TRUE(Near(Local(), {2, 0, -10}));
  Hold({708, 100});
  EXPECT_TRUE(Near(Local(), {3, 0, -10}));
}

TEST_F(CameraDragTest, ABoundStopsItsAxisWhileTheOtherStillFollows) {
  Hold({540, 960});
  Hold({540 - 192 * 10, 960 - 192 * 0.5f});  // ten units right, half a unit down
  EXPECT_TRUE(Near(Local(), {5, 1.5f, -10}));
  Hold({540 - 192 * 10, 960 - 192 * 5.f});
  EXPECT_TRUE(Near(Local(), {5, 2, -10}));
}

TEST_F(CameraDragTest, BlockersSwitchDraggingOffAndADragBegunWhileBlockedDoesNothing) {
  int token = 0, other = 0;
  drag->AddBlock(&token);
  drag->AddBlock(&token);
  Hold({540, 960});
  Hold({348, 960});
  EXPECT_EQ(Local(), Vector3(1, 1, -10));
  EXPECT_FALSE(drag->IsDragging());

  // Twice the same blocker counts once; the next frame with the finger down
  // grabs where it is, so the camera does not jump.
  drag->RemoveBlock(&token);
  Hold({348, 960});
  EXPECT_EQ(Local(), Vector3(1, 1, -10));
  Hold({156, 960});
  EXPECT_TRUE(Near(Local(), {2, 1, -10}));

  // A drag in progress waits while blocked and goes on from its first grab.
  drag->AddBlock(&other);
  Hold({540, 960});
  EXPECT_TRUE(Near(Local(), {2, 1, -10}));
  drag->ClearBlocks();
  Hold({540, 960});
  EXPECT_TRUE(Near(Local(), {0, 1, -10}));

  drag->SetIsEnabled(false);
  Hold({0, 960});
  EXPECT_TRUE(Near(Local(), {0, 1, -10}));
}

TEST_F(CameraDragTest, SetLocalPositionIsImmediateAndUnclamped) {
  drag->SetLocalPosition({40, -30, -10});
  EXPECT_EQ(Local(), Vector3(40, -30, -10));
  drag->SetDefaultLocalPosition();
  EXPECT_EQ(Local(), Vector3(1, 1, -10));
}

}  // namespace
