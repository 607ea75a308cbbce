#pragma once
// BindNodeUpgrader: once the bound int reaches `conditionLevel`, raises
// `targetNode` one level at a time (not rewarded, one analytics event each)
// until it stands at `targetLevel`. Nothing is ever lowered. The loop stops as
// soon as a raise leaves the level unchanged, so a locked target ends it.

#include "core/mvvm/ABindingData.h"
#include "core/progression/ProgressionNode.h"
#include "engine/Ref.h"

namespace Modules::Progression::UpgradeTrigger {

class BindNodeUpgrader : public ::Core::MVVM::ABindingData<int> {
  BRIO_COMPONENT(BindNodeUpgrader, ::Core::MVVM::ABindingData<int>)

 public:
  int conditionLevel = 0;
  engine::Ref<::Core::Progression::ProgressionNode> targetNode;
  int targetLevel = 0;
  BRIO_FIELDS(conditionLevel, targetNode, targetLevel)

 protected:
  void OnValue(const int& value) override {
    auto* target = targetNode.TryGet();
    if (target == nullptr || value < conditionLevel) return;
    while (target->Progress.Value() < targetLevel) {
      const int before = target->Progress.Value();
      target->Upgrade(false);
      if (target->Progress.Value() == before) break;
    }
  }
};

}  // namespace Modules::Progression::UpgradeTrigger
