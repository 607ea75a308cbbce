#pragma once
// BindProgressionWindowFeedback: on each emission of the bound command, hides
// the upgrades window, closes the shop window, points the camera at this
// object and holds the joystick with an empty listener; after
// `delayBeforeFeedback` seconds (scaled) it emits the view model's command
// named `commandFeedback` (looked up once; none: nothing is emitted), and
// after `delayAfterFeedback` more it gives the camera and the joystick back.
// Both are given back even if the binding went meanwhile.

#include <string>

#include "core/mvvm/ABindingCommand.h"
#include "world/player/CommandJoystick.h"

class BindProgressionWindowFeedback : public ::Core::MVVM::ABindingCommand<void> {
  BRIO_COMPONENT(BindProgressionWindowFeedback, ::Core::MVVM::ABindingCommand<void>)

 public:
  std::string commandFeedback;
  float delayBeforeFeedback = 1.f;
  float delayAfterFeedback = 1.f;
  BRIO_FIELDS(commandFeedback, delayBeforeFeedback, delayAfterFeedback)

  // Where the feedback is emitted; null without a name or a match.
  ::Core::MVVM::ObservableCommand<>* Feedback();
  void Hold(const ::World::Player::CommandJoystick& /*ignored*/) {}

 protected:
  void OnCommand() override;

 private:
  ::Core::MVVM::ObservableCommand<>* feedback_ = nullptr;
  bool looked_ = false;
};
