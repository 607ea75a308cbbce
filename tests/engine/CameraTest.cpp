/*
 * Checks how a camera maps between world, viewport and screen points and rays, which camera counts
 * as the main one, and what Screen reports. The expected numbers rest on the default 1080 by 1920
 * screen and a vertical field of view of 60 degrees. Screen is shared static state, so the fixture
 * resets it after each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Camera.h"
#include "engine/EngineMath.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace engine;

void ExpectVec(const Vector3& actual, const Vector3& expected, float tol = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << "x";
  EXPECT_NEAR(actual.y, expected.y, tol) << "y";
  EXPECT_NEAR(actual.z, expected.z, tol) << "z";
}

class CameraTest : public brio::testing::EngineTest {
 protected:
  void TearDown() override {
    // Without this, the size and safe area set in one test would carry over to the next in the
    // same process and spoil its pixel values.
    Screen::Reset();
    EngineTest::TearDown();
  }
  Camera& MakeCamera(const std::string& tag = "MainCamera") {
    Object* o = CreateObject("Camera");
    o->SetTag(tag);
    return o->AddComponent<Camera>();
  }
};

TEST_F(CameraTest, PerspectiveProjectionAndBack) {
  Camera& cam = MakeCamera();
  cam.GetTransform().SetPosition({0, 10, -10});
  cam.GetTransform().SetEulerAngles({45, 0, 0});
  const Vector3 target(0, 0, 0);
  // Pitched 45 degrees down from 10 up and 10 back, the camera looks straight at the origin. The
  // point is therefore central, with its distance of about 14.14 as z.
  ExpectVec(cam.WorldToViewportPoint(target), {0.5f, 0.5f, std::sqrt(200.f)});

  // The top edge of the view is half the vertical field of view up.
  Camera& flat = MakeCamera("Untagged");
  const float top = std::tan(30.f * Scalars::kDegToRad) * 10.f;
  ExpectVec(flat.WorldToViewportPoint({0, top, 10}), {0.5f, 1.f, 10.f});
  // The tolerance is wider because pixel values are in the hundreds and thousands, where float
  // rounding is coarser.
  ExpectVec(flat.WorldToScreenPoint({0, top, 10}), {540.f, 1920.f, 10.f}, 0.05f);
  EXPECT_LT(flat.WorldToViewportPoint({0, 0, -3}).z, 0.f);  // behind

  const Vector3 p(3, -2, 25);
  // The way back needs the depth that WorldToScreenPoint leaves in z. Without it a pixel stands
  // for a whole line of points.
  ExpectVec(cam.ScreenToWorldPoint(cam.WorldToScreenPoint(p)), p);
  ExpectVec(cam.ViewportToWorldPoint(cam.WorldToViewportPoint(p)), p);
}

TEST_F(CameraTest, OrthographicScreenPointsAtDepthZeroDiffer) {
  Camera& cam = MakeCamera();
  cam.SetOrthographic(true);
  cam.SetOrthographicSize(10);
  cam.GetTransform().SetPosition({0, 20, 0});
  cam.GetTransform().SetEulerAngles({90, 0, 0});  // looking down
  // Looking down, the top of the screen points along world +z and depth runs along -y, so depth 0
  // keeps y at 20. The centre pixel gives (0, 20, 0) and the top right corner (5.625, 20, 10).
  const Vector3 a = cam.ScreenToWorldPoint({540, 960, 0});
  const Vector3 b = cam.ScreenToWorldPoint({1080, 1920, 0});
  ExpectVec(a, {0, 20, 0});
  // Half the screen height is the orthographic size; the width follows the aspect.
  ExpectVec(b, {10.f * 1080.f / 1920.f, 20, 10});
  const Ray r = cam.ScreenPointToRay({1080, 1920});
  // In orthographic view the ray starts at the pixel's own world point and runs along the view
  // direction. The perspective ray in the next test starts at the camera instead.
  ExpectVec(r.origin, b);
  ExpectVec(r.direction, {0, -1, 0});
}

TEST_F(CameraTest, ScreenRaysHitWhatTheCameraSees) {
  Camera& cam = MakeCamera();
  cam.GetTransform().SetPosition({0, 5, -10});
  Object* box = CreateObject("Box");
  box->Tf().SetPosition({2, 5, 0});
  box->AddComponent<BoxCollider>();
  const Vector3 screen = cam.WorldToScreenPoint({2, 5, 0});
  const Ray ray = cam.ScreenPointToRay({screen.x, screen.y});
  ExpectVec(ray.origin, {0, 5, -10});
  EXPECT_NEAR(Vectors::Length(ray.direction), 1.f, 1e-5f);
  auto hit = Physics::Raycast(ray);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, Ref<Object>(box));
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCamera) {
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera& other = MakeCamera("Untagged");
  Camera& first = MakeCamera();
  Camera& second = MakeCamera();
  EXPECT_EQ(Camera::Main(), &first);
  first.SetEnabled(false);
  EXPECT_EQ(Camera::Main(), &second);
  // Here the camera itself stays enabled and its object is switched off, which must rule it out
  // just the same.
  second.Owner().SetActive(false);
  EXPECT_EQ(Camera::Main(), nullptr);
  first.SetEnabled(true);
  EXPECT_EQ(Camera::Main(), &first);
  // The tag plays no part in this list, so other is in it. second is left out because its object
  // is inactive.
  EXPECT_EQ(Camera::AllCameras(), (std::vector<Camera*>{&other, &first}));
}

TEST_F(CameraTest, ScreenSizeDisplaysAndSafeArea) {
  EXPECT_EQ(Screen::Width(), 1080);
  EXPECT_EQ(Screen::Height(), 1920);
  Screen::SetSize(1080, 1620);
  EXPECT_EQ(Screen::Displays().front().renderingHeight, 1620);
  EXPECT_EQ(Screen::SafeArea(), Rect(0, 0, 1080, 1620));
  Screen::SetSafeArea({0, 60, 1080, 1500});
  EXPECT_EQ(Screen::SafeArea().y, 60.f);
  Camera& cam = MakeCamera();
  // The aspect comes from the full 1080 by 1620 size, about 0.667, and not from the safe area,
  // which would give 0.72.
  EXPECT_FLOAT_EQ(cam.Aspect(), 1080.f / 1620.f);
}

}  // namespace
