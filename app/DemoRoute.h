#pragma once
// Where the demo level's areas stand along the carrier's route (x, in metres;
// every area is a 2 m box). The carrier stays at the shelf's give area, walks
// past the workbench's toggle area, the hide area and the door's locked
// trigger to the counter's take area and its till, and back.

namespace brio::app::route {

constexpr float kStartX = -14.f;  // away from every area until the walk
constexpr float kShelfX = -10.f;
constexpr float kWorkbenchX = -6.f;
constexpr float kHideX = -2.f;
constexpr float kDoorX = 2.f;
constexpr float kCounterX = 6.f;

}  // namespace brio::app::route
