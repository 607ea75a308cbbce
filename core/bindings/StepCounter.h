#pragma once
// StepCounter: each "EventStep" animation event of its object's animator
// upgrades `node` by one (not rewarded); a locked node ignores it. It sits
// with the bindings because core/utils is below the progression nodes.

#include <string_view>

#include "core/progression/ProgressionNode.h"
#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace Core::Utils {

class StepCounter : public engine::Component, public engine::IAnimationEventHandler {
  BRIO_COMPONENT(StepCounter, engine::Component)

 public:
  engine::Ref<Core::Progression::ProgressionNode> node;
  BRIO_FIELDS(node)

  void EventStep() { node->Upgrade(false); }

  bool OnAnimationEvent(std::string_view function) override {
    if (function != "EventStep") return false;
    EventStep();
    return true;
  }
};

}  // namespace Core::Utils
