#pragma once
// One report of a trigger area: which area, who stands in it, and whether they
// entered, stay or left. Both sides are Refs: a listener may keep the report,
// and the Exit of an area that was destroyed while someone stood in it carries
// a Trigger that reads as none.

#include "engine/Ref.h"
#include "world/triggers/TriggerState.h"

namespace World::Triggers {

class TriggerArea;
class TriggerInvoker;

struct SignalTrigger {
  engine::Ref<TriggerArea> Trigger;
  engine::Ref<TriggerInvoker> Invoker;
  TriggerState State = TriggerState::Enter;

  SignalTrigger() = default;
  SignalTrigger(engine::Ref<TriggerArea> trigger, engine::Ref<TriggerInvoker> invoker, TriggerState state)
      : Trigger(trigger), Invoker(invoker), State(state) {}
};

}  // namespace World::Triggers
