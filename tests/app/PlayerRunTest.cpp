#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

// The one player takes the joystick and the camera when the level is ready;
// drags walk it along its route at full speed whatever the deflection, in the
// stick's direction in the camera's frame, twice as fast under the speed
// booster, and lifting the finger stops it.
TEST(PlayerRun, DragsWalkThePlayerAlongItsRouteUnderTheJoystick) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 600);
  std::ostringstream out;
  EXPECT_EQ(brio::app::Run(o, out), 0);
  const std::string a = out.str();
  for (const char* line :
       {"player: takes the joystick and the camera at (-14.00, 0.00, 0.00), level 0",
        "player: walks to the shelf's give area at (-13.73, 0.00, 0.00), joystick (1.00, 0.00), MoveSpeed 1.00",
        "player: stops at (-9.73, 0.00, 0.00), joystick (0.00, 0.00), MoveSpeed 0.00",
        "player: speed booster started for 1 s",
        "player: walks back to the shelf at (5.73, 0.00, 0.00), joystick (-1.00, 0.00), MoveSpeed 2.00",
        "player: walks forward under the joystick at (6.00, 0.00, 0.27), joystick (0.00, 1.00), MoveSpeed 1.00",
        "player: turns right at (6.10, 0.00, 2.91), joystick (0.37, 0.93), MoveSpeed 1.00",
        "player: steps back at (6.99, 0.00, 4.88), joystick (0.00, -0.80), MoveSpeed 1.00",
        "player: stops at (6.99, 0.00, 1.94), joystick (0.00, 0.00), MoveSpeed 0.00",
        "player: walked the whole route, at (6.99, 0.00, 1.94), level 1", "errors: 0"})
    EXPECT_NE(a.find(line), std::string::npos) << line << "\n" << a;
  EXPECT_LT(a.find("player: takes the joystick"), a.find("player: walks to the shelf"));
  EXPECT_LT(a.find("player: walks forward"), a.find("player: turns right"));
}

}  // namespace
