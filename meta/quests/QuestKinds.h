#pragma once
// The quest kinds a scene's queue is authored from. Each is one condition; the
// console lines name them by TypeName() ("QuestQueue Enter QuestLootAmount").
// Comparisons by ComparsionMode: Exact v = n, Min v >= n, Max v <= n; any
// other mode throws at every check, so that quest never completes.

#include <string>

#include "core/progression/ProgressionNode.h"
#include "core/utils/ComparsionMode.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "meta/quests/AQuest.h"
#include "meta/upgrades/ModelUpgradeTrigger.h"
#include "meta/upgrades/ProgressionWindow.h"
#include "world/looting/LootableDefinition.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableMerger.h"
#include "world/stacking/StackableDefinition.h"

namespace Modules::Quests {

using ::Core::Utils::ComparsionMode;

// v against n by mode; `error` is thrown for a mode outside the three.
bool Compare(int v, int n, ComparsionMode mode, const char* error);

// Done once delaySeconds of game time passed after the quest was entered.
class QuestDelay : public AQuest {
  BRIO_COMPONENT(QuestDelay, AQuest)

 public:
  float delaySeconds = 0.f;
  BRIO_FIELDS(delaySeconds)

  bool IsDone() const { return isDone_; }
  bool Done() override { return isDone_; }
  void OnEnter() override;

 private:
  bool isDone_ = false;
};

class QuestLootableBatch : public AQuest {
  BRIO_COMPONENT(QuestLootableBatch, AQuest)

 public:
  engine::Ref<::World::Looting::ModelLootableBatch> batch;
  ComparsionMode mode = ComparsionMode::Min;
  int count = 0;
  bool invert = false;
  BRIO_FIELDS(batch, mode, count, invert)

  bool Done() override;
};

class QuestStackableBatch : public AQuest {
  BRIO_COMPONENT(QuestStackableBatch, AQuest)

 public:
  engine::Ref<::World::Stacking::ModelStackableBatch> batch;
  ComparsionMode mode = ComparsionMode::Min;
  int count = 0;
  bool invert = false;
  BRIO_FIELDS(batch, mode, count, invert)

  bool Done() override;
};

class QuestStackComparsion : public AQuest {
  BRIO_COMPONENT(QuestStackComparsion, AQuest)

 public:
  engine::Ref<::World::Stacking::ModelStack> stack;
  ComparsionMode mode = ComparsionMode::Min;
  int count = 0;
  bool invert = false;
  BRIO_FIELDS(stack, mode, count, invert)

  bool Done() override;
};

// The merger's occupied cells holding requiredDefinition, against amount.
class QuestMergerCondition : public AQuest {
  BRIO_COMPONENT(QuestMergerCondition, AQuest)

 public:
  engine::Ref<::World::Stacking::ModelStackableMerger> merger;
  engine::Ref<::World::Stacking::StackableDefinition> requiredDefinition;
  ComparsionMode mode = ComparsionMode::Min;
  int amount = 0;
  BRIO_FIELDS(merger, requiredDefinition, mode, amount)

  bool Done() override;
};

// Done while the bound bool differs from invert; never without the property.
class QuestModelBool : public AQuestModelData<bool> {
  BRIO_COMPONENT(QuestModelBool, AQuestModelData<bool>)

 public:
  bool invert = false;
  BRIO_FIELDS(invert)

  bool Done() override;
};

// The node at nodeLevelReq or above; with a trigger whose next upgrade the
// inventory cannot pay yet, the precondition fails (hint, no arrows).
class QuestNodeLevel : public AQuest {
  BRIO_COMPONENT(QuestNodeLevel, AQuest)

 public:
  engine::Ref<::Core::Progression::ProgressionNode> node;
  engine::Ref<::Modules::Progression::UpgradeTrigger::ModelUpgradeTrigger> trigger;
  int nodeLevelReq = 1;
  BRIO_FIELDS(node, trigger, nodeLevelReq)

  bool Done() override;
  bool IsPreConditionSatisfied() override;
};

class QuestNodeLevelCount : public AQuestCount {
  BRIO_COMPONENT(QuestNodeLevelCount, AQuestCount)

 public:
  engine::Ref<::Core::Progression::ProgressionNode> node;
  int nodeLevelReq = 1;
  BRIO_FIELDS(node, nodeLevelReq)

  int Current() override { return node.Get()->Progress.Value(); }
  int Target() override { return nodeLevelReq; }
};

// Raises the node by one level (not rewarded) at its first check and is done.
class QuestNodeUpgrader : public AQuest {
  BRIO_COMPONENT(QuestNodeUpgrader, AQuest)

 public:
  engine::Ref<::Core::Progression::ProgressionNode> node;
  BRIO_FIELDS(node)

  bool Done() override;
};

// The inventory's balance of a currency towards requiredAmount.
class QuestLootAmount : public AQuestCount {
  BRIO_COMPONENT(QuestLootAmount, AQuestCount)

 public:
  engine::Ref<::World::Looting::LootableDefinition> type;
  int requiredAmount = 0;
  BRIO_FIELDS(type, requiredAmount)

  int Current() override;
  int Target() override { return requiredAmount; }
};

// The items of one kind in a stack towards count.
class QuestStackCount : public AQuestCount {
  BRIO_COMPONENT(QuestStackCount, AQuestCount)

 public:
  engine::Ref<::World::Stacking::ModelStack> stack;
  int count = 0;
  engine::Ref<::World::Stacking::StackableDefinition> definition;
  BRIO_FIELDS(stack, count, definition)

  int Current() override;
  int Target() override { return count; }
};

// The visitor inside the bounds of the quest's own collider (a box is added
// when there is none).
class QuestTriggerVisit : public AQuest {
  BRIO_COMPONENT(QuestTriggerVisit, AQuest)

 public:
  engine::Ref<engine::Transform> visitor;
  BRIO_FIELDS(visitor)

  bool Done() override;
};

// The node at targetLevel or above, guiding through the upgrades window every
// frame while shown: Step1 open it, Step2 choose the tab, Step3 upgrade.
class QuestUpgradeUI : public AQuest {
  BRIO_COMPONENT(QuestUpgradeUI, AQuest)

 public:
  engine::Ref<::ModelProgressionWindow> window;
  int tabIndex = 2;
  engine::Ref<::Core::Progression::ProgressionNode> node;
  int targetLevel = 1;
  BRIO_FIELDS(window, tabIndex, node, targetLevel)

  ::Core::MVVM::ObservableData<bool> Step1{false};
  ::Core::MVVM::ObservableData<bool> Step2{false};
  ::Core::MVVM::ObservableData<bool> Step3{false};

  QuestUpgradeUI() { BRIO_EXPOSE(Step1, Step2, Step3); }

  bool Done() override;
  void Guide();

 protected:
  void OnUpdate() override { Guide(); }
};

}  // namespace Modules::Quests
