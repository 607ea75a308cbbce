#pragma once
// The camera and joystick part of the demo level: the level's camera with a
// follow state on a small walker, a zoom area on the walker's way, and the
// joystick surface on a full-screen canvas. Once the level is ready the run
// drags on the surface through the input stand-in; the walker goes where the
// stick points and the camera follows it through the zoom area.

#include <iosfwd>

namespace brio::app {

// Inside a level's build function.
void BuildCameraLevel();
// After each frame: drives the drags once the level is ready and reports.
void ObserveCamera(std::ostream& out);
// Whether the scripted drags have ended (the player's demo follows).
bool CameraDemoDone();

}  // namespace brio::app
