#pragma once
// BindJoystickLocker: while the bound boolean is true the joystick is held by
// a listener that ignores every command (windows and cut-scenes lock the
// player this way). Each value, the first at subscription included, ends the
// current drag: true registers the lock, false releases it. A locker that is
// destroyed while holding the joystick lets go of it, so a window that goes
// away while locked never leaves the player without controls.

#include "core/mvvm/ABindingData.h"
#include "world/player/CommandJoystick.h"

namespace World::Player {

class ServiceJoystick;

class BindJoystickLocker : public Core::MVVM::ABindingData<bool> {
  BRIO_COMPONENT(BindJoystickLocker, Core::MVVM::ABindingData<bool>)

 public:
  // The joystick service (required: throws when none is registered).
  static ServiceJoystick& Input();
  bool Holding() const { return _holding; }

 protected:
  void OnValue(const bool& value) override;
  void OnDestroy() override;

 private:
  void Ignore(const CommandJoystick&) {}
  JoystickListener LockListener() { return Core::MVVM::MakeListener<&BindJoystickLocker::Ignore>(this); }

  bool _holding = false;
};

}  // namespace World::Player
