#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

// After the camera demo, the player takes the joystick: a drag up the screen
// walks it forward at full speed, a nudge right turns it, lifting stops it.
TEST(PlayerRun, DragsWalkThePlayerUnderTheJoystick) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  const std::string a = out.str();
  for (const char* line : {"player: takes the joystick and the camera at (-60.00, 0.00, 0.00)",
                           "player: walks forward under the joystick at (-60.00, 0.00, 0.", "MoveSpeed 1.00",
                           "player: turns right at (-60.00, 0.00, 3.", "player: stops at (-56.", "MoveSpeed 0.00",
                           "errors: 0"})
    EXPECT_NE(a.find(line), std::string::npos) << line << "\n" << a;
  EXPECT_LT(a.find("camera: done"), a.find("player: takes the joystick"));
}

}  // namespace
