#pragma once
// BindHaptic: plays its pattern through the haptic service on every emission of
// the bound command. A missing service fails with the locator's "not
// registered" error, which the command's emission logs.

#include "core/mvvm/ABindingCommand.h"
#include "core/services/startup/ServiceBrioHaptic.h"

namespace Core::Haptic {

class BindHaptic : public Core::MVVM::ABindingCommand<> {
  BRIO_COMPONENT(BindHaptic, Core::MVVM::ABindingCommand<>)

 public:
  HapticPattern pattern = HapticPattern::Light;
  BRIO_FIELDS(pattern)

  static ServiceBrioHaptic* BrioHaptic() { return Core::DependencyManagement::BrioLocator::Resolve<ServiceBrioHaptic>(); }

 protected:
  void OnCommand() override { BrioHaptic()->Pattern(pattern); }
};

}  // namespace Core::Haptic
