/*
 * Turns a bound boolean into a registered or released joystick listener, with _holding remembering
 * whether teardown must release it.
 */
#include "world/player/BindJoystickLocker.h"

#include "world/player/ServiceJoystick.h"

namespace World::Player {

ServiceJoystick& BindJoystickLocker::Input() { return *ServiceJoystick::Container().Resolve(); }

void BindJoystickLocker::OnValue(const bool& value) {
  if (value) {
    Input().Register(LockListener());
    // Set after Register, so when Input throws for want of a service, _holding is not raised.
    _holding = true;
  } else {
    Input().Release(LockListener());
    _holding = false;
  }
}

void BindJoystickLocker::OnDestroy() {
  ABindingData<bool>::OnDestroy();
  if (!_holding) return;
  _holding = false;
  // At teardown the joystick may be gone first.
  if (ServiceJoystick* joystick = ServiceJoystick::Container().Resolve(true)) joystick->Release(LockListener());
}

}  // namespace World::Player
