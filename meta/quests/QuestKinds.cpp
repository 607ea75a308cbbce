/*
 * Answers what the queue asks of the current quest: whether its condition holds, how far a count
 * has come and whether its precondition allows it. The conditions read live state at each check,
 * so a quest already satisfied on entry completes at once; the delay instead waits for a flag that
 * a spawned task sets. Number checks share Compare, and where a quest has invert, `!= invert`
 * flips the result.
 */
#include "meta/quests/QuestKinds.h"

#include <array>

#include "engine/Errors.h"
#include "engine/Object.h"
#include "engine/Physics.h"
#include "engine/Task.h"
#include "engine/World.h"
#include "world/looting/ServiceInventory.h"

namespace Modules::Quests {

// There is no default case, so a mode value outside the enumerators reaches the throw. With v = 3
// and n = 5 only Max holds.
bool Compare(int v, int n, ComparsionMode mode, const char* error) {
  switch (mode) {
    case ComparsionMode::Exact:
      return v == n;
    case ComparsionMode::Min:
      return v >= n;
    case ComparsionMode::Max:
      return v <= n;
  }
  throw engine::InvalidOperationError(error);
}

namespace {

engine::Task<> FinishAfter(engine::Ref<QuestDelay> self, float seconds, bool* flag, engine::CancelToken token) {
  co_await engine::Delay(seconds, engine::TimeKind::Scaled, token);
  // The flag lives inside the quest, so it may be written only while the quest still exists after
  // the wait.
  if (self.TryGet() != nullptr) *flag = true;
}

::World::Looting::ServiceInventory& Inventory() { return *::World::Looting::ServiceInventory::Container().Resolve(); }

}  // namespace

void QuestDelay::OnEnter() {
  engine::Spawn(FinishAfter(engine::Ref<QuestDelay>(this), delaySeconds, &isDone_, engine::World::Get().OwnerToken(this)));
}

bool QuestLootableBatch::Done() { return Compare(batch.Get()->Count(), count, mode, "Inconsistent state!") != invert; }

bool QuestStackableBatch::Done() {
  return Compare(batch.Get()->Amount.Value(), count, mode, "Inconsistent state!") != invert;
}

bool QuestStackComparsion::Done() { return Compare(stack.Get()->Count(), count, mode, "Inconsistent state!") != invert; }

bool QuestMergerCondition::Done() {
  const auto* kind = requiredDefinition.TryGet();
  int held = 0;
  // Empty cells are skipped, so only items count, one per cell.
  for (const auto* cell : merger.Get()->Cells()) {
    const auto* item = cell != nullptr ? cell->Content() : nullptr;
    if (item != nullptr && item->Definition.TryGet() == kind) ++held;
  }
  return Compare(held, amount, mode, "Invalid state");
}

bool QuestModelBool::Done() {
  auto* data = Data();
  return data != nullptr && data->Value() != invert;
}

bool QuestNodeLevel::Done() { return node.Get()->Progress.Value() >= nodeLevelReq; }

bool QuestNodeLevel::IsPreConditionSatisfied() {
  const auto* zone = trigger.TryGet();
  // A missing trigger or one with no further upgrade has no price to wait for, so neither holds
  // the quest back.
  if (zone == nullptr) return true;
  const auto* next = zone->NextUpgrade();
  if (next == nullptr) return true;
  const auto price = next->ComposePrice();
  return Inventory().CanPay(price);
}

bool QuestNodeUpgrader::Done() {
  // This check changes state: every call upgrades again, so the caller has to stop checking after
  // the first true.
  node.Get()->Upgrade(false);
  return true;
}

int QuestLootAmount::Current() { return Inventory().GetAmount(type.Get()); }

int QuestStackCount::Current() {
  const std::array<::World::Stacking::StackableDefinition*, 1> kinds{definition.Get()};
  return stack.Get()->CountAny(kinds);
}

bool QuestTriggerVisit::Done() {
  auto hitbox = ResolveComponent<engine::Collider>(false);
  if (!hitbox) hitbox = engine::Ref<engine::Collider>(&Owner().AddComponent<engine::BoxCollider>());
  return hitbox.Get()->Bounds().Contains(visitor.Get()->Position());
}

bool QuestUpgradeUI::Done() { return node.Get()->Progress.Value() >= targetLevel; }

void QuestUpgradeUI::Guide() {
  if (!Visible.Value()) return;
  auto* w = window.TryGet();
  bool open = w != nullptr && w->Visible.Value();
  bool onTab = false;
  if (open) {
    auto* list = w->uiLevelProgression.TryGet();
    // A tabIndex outside the list leaves onTab false: index 2 with two tabs keeps Step2 lit while
    // the window is open.
    if (list != nullptr && tabIndex >= 0 && static_cast<std::size_t>(tabIndex) < list->tabs.size()) {
      const auto& shown = list->Content.Value();
      onTab = shown && shown == list->tabs[static_cast<std::size_t>(tabIndex)];
    }
  }
  Step1.SetValue(!open);
  Step2.SetValue(open && !onTab);
  Step3.SetValue(open && onTab);
}

}  // namespace Modules::Quests
