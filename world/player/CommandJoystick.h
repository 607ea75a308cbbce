#pragma once
// What the joystick sends to its listener.

#include <cstdint>

#include "core/mvvm/Listener.h"
#include "engine/Math.h"

namespace World::Player {

enum class JoystickState : std::uint8_t { Press = 0, Move = 1, Release = 2 };

// `value`: the stick in the camera's horizontal frame (x to the right, y
// forward on the ground), length at most 1; zero for Press and Release.
struct CommandJoystick {
  JoystickState state = JoystickState::Release;
  engine::Vector2 value{0, 0};
};

// A listener is identified by its owner and handler: a listener made anew with
// MakeListener<&C::OnJoystick>(this) matches the one registered.
using JoystickListener = Core::MVVM::Listener<CommandJoystick>;

// A component whose collider a tap's ray hits is clicked.
class IClickable {
 public:
  virtual ~IClickable() = default;
  virtual void OnClick() = 0;
};

}  // namespace World::Player
