#pragma once
// Where the demo level's areas stand along the player's route (x, in metres;
// every area is a 2 m box), and the legs of that route. The player waits away
// from every area until the level is ready, walks to the shelf's give area,
// past the workbench's toggle area, the hide area, the bonus pile, the door's
// locked trigger and the chest's coins to the counter's take area and its till
// (inside the camera's zoom area), back to the shelf, to the counter again,
// and takes a few steps inside the zoom area. Its second wait at the shelf is
// inside the oven's upgrade zone. Then it runs its errands farther off: onto
// the walkway east of the counter, where it lets itself be carried, to the
// buyer's money pile in the workers' corner, and to the cafe's counter, the
// tray of the bake line's cake branch, where it takes cakes to top the cafe's
// goods pile up, the goods pile, its till and its tips piles. Every walk is a
// drag on the joystick surface.

namespace brio::app::route {

constexpr float kStartX = -14.f;  // away from every area until the walk
constexpr float kShelfX = -10.f;
constexpr float kWorkbenchX = -6.f;
constexpr float kHideX = -2.f;
constexpr float kBonusX = 0.f;
constexpr float kDoorX = 2.f;
constexpr float kChestX = 4.f;
constexpr float kCounterX = 6.f;
// The zoom area: a box around the counter and the ground in front of it.
constexpr float kZoomX = 7.f;
constexpr float kZoomZ = 3.f;
constexpr float kZoomSize = 8.f;
constexpr float kZoom = 0.6f;
// The oven's upgrade zone: round the shelf's give area, where the player waits
// the second time (its first wait there is too short to fill the zone).
constexpr float kOvenZoneX = kShelfX;
// The walkway east of the zoom area, pushing along +z.
constexpr float kWalkwayX = 24.f;
constexpr float kWalkwayZ = 3.5f;
constexpr float kWalkwayPushZ = 1.f;

// In walking order; Done once the last step ended.
enum class Leg {
  Waiting,
  ToShelf,
  AtShelf,
  ToCounter,
  AtCounter,
  BackToShelf,
  AtShelfAgain,
  ToCounterAgain,
  AtCounterAgain,
  Forward,
  TurnRight,
  StepBack,
  ToWalkway,
  OnWalkway,
  ToBuyerMoney,
  AtBuyerMoney,
  ToCafeCounter,
  AtCafeCounter,
  ToCakeTray,
  AtCakeTray,
  ToCafeGoods,
  AtCafeGoods,
  ToCafeMoney,
  ToCafeTips,
  Done,
};

// The walk round the counter, under the camera's eye, is over: the errands farther off follow.
constexpr bool PastCounterWalk(Leg leg) { return leg > Leg::StepBack; }

}  // namespace brio::app::route
