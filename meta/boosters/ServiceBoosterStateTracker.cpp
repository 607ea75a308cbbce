/*
 * Passes a polled flag through BoosterStatus to the component's own listener, which emits the
 * event with the launch count read at that moment. The listener is attached only between enable
 * and disable.
 */
#include "meta/boosters/ServiceBoosterStateTracker.h"

#include "core/mvvm/Listener.h"

namespace Modules::Boosters {

void ServiceBoosterStateTracker::OnBoosterStatus(const bool& /*status*/) {
  const auto* b = booster.TryGet();
  // Read afresh: the payload describes the booster, not the mirrored value.
  BoosterStatusChanged.Emit({b != nullptr && b->Active(), b != nullptr ? b->LaunchAmount() : 0});
}

void ServiceBoosterStateTracker::Tick() {
  const auto* b = booster.TryGet();
  // An empty booster reference counts as inactive, matching the payload's false and 0.
  BoosterStatus.SetValue(b != nullptr && b->Active());
}

void ServiceBoosterStateTracker::OnEnable() {
  BrioBehaviour::OnEnable();
  BoosterStatus.AddListener(::Core::MVVM::MakeListener<&ServiceBoosterStateTracker::OnBoosterStatus>(this));
}

void ServiceBoosterStateTracker::OnDisable() {
  BoosterStatus.RemoveListener(::Core::MVVM::MakeListener<&ServiceBoosterStateTracker::OnBoosterStatus>(this));
  BrioBehaviour::OnDisable();
}

}  // namespace Modules::Boosters
