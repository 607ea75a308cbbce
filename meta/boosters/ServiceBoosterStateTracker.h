#pragma once
// ServiceBoosterStateTracker: turns the watched booster's Active, polled each
// frame, into BoosterStatusChanged. Enabling it subscribes to BoosterStatus,
// and a new listener hears the current value at once, so every enable emits one
// payload with the present state. Not registered with the locator: its users
// hold an authored reference.

#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "engine/Ref.h"
#include "meta/boosters/BoosterDefinition.h"

namespace Modules::Boosters {

struct BoosterStateTrackerPayload {
  bool Status = false;
  int TotalAmount = 0;  // the launch count, this launch included
  friend bool operator==(const BoosterStateTrackerPayload&, const BoosterStateTrackerPayload&) = default;
};

class ServiceBoosterStateTracker : public ::Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ServiceBoosterStateTracker, ::Core::MVVM::BrioBehaviour)

 public:
  engine::Ref<Core::BoosterDefinition> booster;
  BRIO_FIELDS(booster)

  ::Core::MVVM::ObservableData<bool> BoosterStatus{false};
  ::Core::MVVM::ObservableCommand<BoosterStateTrackerPayload> BoosterStatusChanged;

  void OnBoosterStatus(const bool& status);
  // The frame's work.
  void Tick();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override { Tick(); }
};

}  // namespace Modules::Boosters
