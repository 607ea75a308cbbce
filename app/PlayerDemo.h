#pragma once
// The player part of the demo level: once the camera demo's drags are done,
// the player appears beside the walker, takes the joystick and the camera,
// and scripted drags on the surface walk it on the navigation floor.

#include <iosfwd>

namespace engine {
class World;
}

namespace brio::app {

// Before the scenes: the player's level and speed nodes and its speed booster.
void CreatePlayerContent(engine::World& world);
// After each frame: builds the player when its turn comes, drives and reports.
void ObservePlayer(std::ostream& out);

}  // namespace brio::app
