#pragma once
// TriggerArea: a zone tested by position. Its command is the
// ObservableCommand<SignalTrigger> that `property` names on the nearest view
// model above it (ChannelTrigger of a locked trigger, a cashbox's serve
// channel). The invokers (TriggerInvoker) do the testing and call Emit.
//   Set()      the enabled areas (joined when enabled, left when disabled).
//   Hitbox()   the first collider on the object or below it, inactive ones
//              included; only its world bounds are used. An area without one
//              is warned about once and contains nothing.
// The object moves to layer 2 (skipped by default ray casts) on its first frame.

#include "core/mvvm/ABindingCommand.h"
#include "core/services/locator/EntitySet.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "world/triggers/SignalTrigger.h"

namespace World::Triggers {

class TriggerArea : public Core::MVVM::ABindingCommand<SignalTrigger> {
  BRIO_COMPONENT(TriggerArea, Core::MVVM::ABindingCommand<SignalTrigger>)

 public:
  static constexpr int kZoneLayer = 2;

  static Core::DependencyManagement::EntitySet<TriggerArea>& Set();

  engine::Ref<engine::Collider> Hitbox();
  // The hitbox's world bounds; empty (containing nothing) without a live hitbox.
  engine::Bounds WorldBounds();

  // Reports {this area, invoker, state} on the bound command; listeners run at once.
  void Emit(TriggerInvoker& invoker, TriggerState state);

 protected:
  void OnEnable() override;
  void OnStart() override;
  void OnDisable() override;

 private:
  bool hitboxChecked_ = false;
  // Hitbox's answer, kept after the first call as the child lookup keeps it
  // (every invoker asks every area on every frame).
  engine::Ref<engine::Collider> hitbox_;
};

}  // namespace World::Triggers
