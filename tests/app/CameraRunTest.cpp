#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

// The camera demo: the player's route drags on the joystick surface, and the
// camera follows the player into the zoom area round the counter, out of it
// and in again, where it settles at the area's zoom.
TEST(CameraRun, DragsSteerThePlayerAndTheCameraFollowsThroughTheZoomArea) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  const std::string a = out.str();
  for (const char* line :
       {"camera: follows the player from (-14.00, 20.11, -20.11), distance 28.44 (aspect 1.78)",
        "joystick Move (1.00, 0.00)", "joystick Move (-1.00, 0.00)", "joystick Move (0.00, -0.80)",
        "camera: the player enters the zoom area CloseUp (zoom 0.6) at (3.07, 0.00, 0.00)",
        "camera: the player leaves the zoom area CloseUp", "zoom 0.60, distance 17.", "camera: done", "errors: 0"})
    EXPECT_NE(a.find(line), std::string::npos) << line << "\n" << a;
  const auto enters = a.find("enters the zoom area");
  EXPECT_LT(enters, a.find("leaves the zoom area"));
  EXPECT_NE(a.find("enters the zoom area", a.find("leaves the zoom area")), std::string::npos) << a;
  // The report ends once the route has, settled in the area.
  EXPECT_LT(a.find("player: steps back"), a.find("camera: done"));
}

}  // namespace
