#pragma once
// The player of the demo level: one character that carries the goods, sets off
// the zones, loots the money and is followed by the camera. Once the level is
// ready the run steers it along app/DemoRoute.h with scripted drags on the
// joystick surface through the input stand-in, and prints its route. A new
// player's first delivery to the counter raises its level to 1; the level
// bar's celebration raises it further; each level's reward is credited.

#include <iosfwd>

#include "app/DemoRoute.h"

namespace Core::Progression {
class ProgressionNode;
}

namespace engine {
class Object;
class World;
}

namespace brio::app {

// Before the scenes: the player's level and speed nodes and its speed booster.
void CreatePlayerContent(engine::World& world);
// Inside a level's build, once the camera and the joystick are there: the
// player with its walk, its camera view, its level reward and the zones', the
// goods' and the money's parts. Returns its object.
engine::Object* BuildPlayer();
// After each frame: drags the player along its route and reports.
void ObservePlayer(std::ostream& out);
// At the end of the run: where the route ended and the player's level.
void SummarisePlayer(std::ostream& out);

// The player's level node: its first delivery and the level bar raise it.
Core::Progression::ProgressionNode* PlayerLevelNode();

// Cakes the player has put on the cafe's goods pile so far.
int PlayerCafeTopUps();

// The leg of the route the player is on (Waiting before it begins).
route::Leg PlayerLeg();
// The player keeps on its rounds through the cafe after its route.
bool PlayerOnRounds();

// Real time since the route began, in seconds (0 before).
double PlayerRouteSeconds();

}  // namespace brio::app
