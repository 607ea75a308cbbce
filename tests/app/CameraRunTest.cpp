#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

// The camera demo: scripted drags on the joystick surface steer a walker, and
// the camera follows it into the zoom area and out again.
TEST(CameraRun, DragsSteerTheWalkerAndTheCameraFollowsThroughTheZoomArea) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  const std::string a = out.str();
  for (const char* line :
       {"camera: follows the walker from (-40.00, 20.11, -20.11), distance 28.44 (aspect 1.78)",
        "camera: finger down on the joystick at (540, 400)", "joystick Move (0.00, 1.00)", "joystick Move (0.37, 0.93)",
        "camera: the walker enters the zoom area CloseUp", "camera: the walker leaves the zoom area CloseUp",
        "joystick Move (0.00, -0.80)", "zoom 0.60, distance 17.", "camera: done", "errors: 0"})
    EXPECT_NE(a.find(line), std::string::npos) << line << "\n" << a;
  EXPECT_LT(a.find("enters the zoom area"), a.find("leaves the zoom area"));
}

}  // namespace
