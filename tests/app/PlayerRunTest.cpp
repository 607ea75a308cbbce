#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "app/HeadlessRun.h"
#include "tests/app/RunHelpers.h"
#include "tests/support/EngineTest.h"

namespace {

using brio::testing::Has;

// The one player takes the joystick and the camera when the level is ready;
// drags walk it along its route at full speed whatever the deflection, in the
// stick's direction in the camera's frame, twice as fast under the speed
// booster, and lifting the finger stops it. Its errands take it onto the
// walkway, which carries it while it stands, to the buyer's money pile and
// to the cafe's counter, till and tips piles, whose money it loots itself, and
// it carries cakes from the tray of the bake line's cake branch to the cafe's
// goods pile, which its one slow worker leaves room on.
TEST(PlayerRun, DragsWalkThePlayerAlongItsRouteUnderTheJoystick) {
  brio::testing::TempDir dir;
  const auto o = brio::testing::QuietRun(dir, 1400);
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
        "player: walks onto the walkway at (7.26, 0.00, 1.96)",
        "player: speed booster started for 2 s", "player: walks to the buyer's money pile at (24.",
        "player: walks to the cafe's counter at (", "player: walks onto the cafe's till money at (",
        "player: walks along the cafe's tips piles at (",
        "player: walks to the cake line's tray at (", "player: walks to the cafe's goods pile at (",
        "player: first delivery made: the player level rises to 1", "player: reaches level 1; level reward 10 Coins",
        "player: reaches level 2; level reward 25 Gems",
        "player: walked the whole route, at (113.", "level 2\n", "errors: 0"})
    EXPECT_TRUE(Has(a, line)) << line << "\n" << a;
  EXPECT_FALSE(Has(a, "player: skips a walk")) << a;
  EXPECT_FALSE(Has(a, "player: did not get there")) << a;
  EXPECT_LT(a.find("player: takes the joystick"), a.find("player: walks to the shelf"));
  EXPECT_LT(a.find("player: walks forward"), a.find("player: turns right"));
  EXPECT_LT(a.find("player: steps back"), a.find("player: walks onto the walkway"));
  EXPECT_LT(a.find("player: walks to the buyer's money pile"), a.find("workers: the player collected"));
  // The cafe's money it walks over comes to its inventory.
  const auto cafe = a.find("player: walks onto the cafe's till money");
  const auto looted = a.rfind(" CafeMoney, balance ");
  EXPECT_TRUE(cafe != std::string::npos && looted != std::string::npos && cafe < looted) << a;

  // It leaves the tray with cakes in its hands and puts them on the goods pile,
  // the cafe's summary counting what it put there.
  const auto line = a.find(" cakes at the cake line's tray");
  ASSERT_NE(line, std::string::npos) << a;
  const auto took = a.rfind("player: takes ", line);
  ASSERT_NE(took, std::string::npos) << a;
  int cakes = 0;
  ASSERT_EQ(std::sscanf(a.c_str() + took, "player: takes %d cakes at the cake line's tray", &cakes), 1);
  EXPECT_GT(cakes, 0);
  const auto topUp = a.find("player: tops up the cafe's goods pile with ");
  ASSERT_NE(topUp, std::string::npos) << a;
  EXPECT_LT(took, topUp);
  int put = 0, holds = 0, capacity = 0;
  ASSERT_EQ(std::sscanf(a.c_str() + topUp, "player: tops up the cafe's goods pile with %d cakes; it holds %d of %d", &put,
                        &holds, &capacity),
            3);
  EXPECT_GT(put, 0);
  EXPECT_LE(put, cakes);
  EXPECT_LE(holds, capacity);
  EXPECT_TRUE(Has(a, "cafe: the player topped the goods pile up with " + std::to_string(put) + " cakes\n")) << a;
  EXPECT_TRUE(Has(a, "cakes put on the cafe's goods pile " + std::to_string(put) + "\n")) << a;

  // Standing on the walkway, the player is carried along it.
  const auto at = a.find("walkway: the player rode it for ");
  ASSERT_NE(at, std::string::npos) << a;
  float rode = 0, pushed = 0;
  ASSERT_EQ(std::sscanf(a.c_str() + at, "walkway: the player rode it for %f s of game time, pushed about %f", &rode,
                        &pushed),
            2);
  EXPECT_GE(rode, 1.f);
  EXPECT_GE(pushed, 1.f);
}

}  // namespace
