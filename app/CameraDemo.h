#pragma once
// The camera and joystick part of the demo level: the level's camera, the
// joystick surface on a full-screen canvas, a zoom area round the counter, and
// the player (app/PlayerDemo.h), whose camera state the camera follows. Once
// the level is ready the player's route drags on the surface; the camera
// follows the player into the zoom area and out again, and the run reports
// both.

#include <iosfwd>

namespace brio::app {

// At the start of a run: the camera's report starts afresh.
void ResetCameraDemo();
// Inside a level's build function.
void BuildCameraLevel();
// After each frame: reports the joystick, the player and the camera.
void ObserveCamera(std::ostream& out);
// Whether the camera's report has ended (a while after the player's route).
bool CameraDemoDone();

}  // namespace brio::app
