/*
 * Runs the stand-still purchase and defines helpers that the instalment and rewarded zones also
 * use. Signals arrive through ChannelTrigger and go by state to Enter, Stay or Exit, while the
 * node's Progress drives OnLevel, which sets the CanUpgrade flag that Enter tests. UpgradeVisible
 * holds a visit together: Enter raises it, Exit clears it, and Stay fills nothing without it.
 * After a full fill the payment comes first, and a detached task raises the node later.
 */
#include "meta/upgrades/ModelUpgradeTrigger.h"

#include "core/mvvm/Listener.h"
#include "core/services/startup/ServiceBrioHaptic.h"
#include "core/utils/Helper.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "world/looting/ServiceInventory.h"
#include "world/triggers/TriggerInvoker.h"

namespace Modules::Progression::UpgradeTrigger {

using ::Core::Progression::ProgressionNode;
using ::Core::Progression::Prices::NodeLevelInfo;
using ::World::Looting::LootEntry;
using ::World::Looting::ServiceInventory;
using ::World::Triggers::SignalTrigger;
using ::World::Triggers::TriggerState;

namespace {

// Not tied to the zone: the level is raised even if the zone goes meanwhile.
engine::Task<> RaiseLater(engine::Ref<ProgressionNode> node, engine::Ref<ModelUpgradeTrigger> zone) {
  co_await engine::Delay(ModelUpgradeTrigger::kRaiseDelay, engine::TimeKind::Scaled);
  if (auto* n = node.TryGet()) n->Upgrade(false);
  if (auto* z = zone.TryGet()) z->ChannelBuy.Emit();
}

}  // namespace

// Because last follows the invoker, a drift of 0.005 a frame counts as still however far it leads,
// while a single step of 0.02 does not.
bool StayedStill(const ::World::Triggers::TriggerInvoker& invoker, engine::Vector3& last) {
  const engine::Vector3 pos = invoker.GetTransform().Position();
  const bool still = ::Core::Utils::Helper::WithinRadius(pos, last, kStillRadius);
  last = pos;
  return still;
}

// With three entries, levels 0 to 2 give a price, and -1 or 3 gives null. The pointer leads into
// the caller's vector, so it must not be kept across a change of that vector.
const NodeLevelInfo* NextLevelInfo(const ProgressionNode* node, const std::vector<NodeLevelInfo>& upgrades) {
  if (node == nullptr) return nullptr;
  const int level = node->Progress.Value();
  if (level < 0 || level >= static_cast<int>(upgrades.size())) return nullptr;
  return &upgrades[static_cast<std::size_t>(level)];
}

// Captures the field, not the node it holds now, because the zones call this in their
// constructors, before node has been filled in.
std::function<::Core::MVVM::ObservableData<int>*()> NodeLevelGetter(const engine::Ref<ProgressionNode>& node) {
  return [&node]() -> ::Core::MVVM::ObservableData<int>* {
    auto* n = node.TryGet();
    return n != nullptr ? &n->Progress : nullptr;
  };
}

ModelUpgradeTrigger::ModelUpgradeTrigger() {
  BRIO_EXPOSE(Accumulation, UpgradeVisible, CanPay, CanUpgrade, UpgradeLabel, ChannelTrigger, ChannelTick, ChannelPay,
              ChannelBuy);
  ExposeGetter<::Core::MVVM::ObservableData<int>>("NodeLevel", NodeLevelGetter(node));
}

const NodeLevelInfo* ModelUpgradeTrigger::NextUpgrade() const { return NextLevelInfo(node.TryGet(), upgrades); }

void ModelUpgradeTrigger::OnLevel(const int& level) {
  CanUpgrade.SetValue(level >= 0 && level < static_cast<int>(upgrades.size()));
  // NextUpgrade reads the level from the node itself, not from the argument, so the label relies
  // on Progress already holding the new value.
  const NodeLevelInfo* next = NextUpgrade();
  UpgradeLabel.SetValue(next != nullptr ? next->BuildUpgradeLabel() : std::string());
}

void ModelUpgradeTrigger::OnCreate() {
  AViewModel::OnCreate();
  // Remembers which node was subscribed to, so that OnDestroy unsubscribes from that one even if
  // the public node field has changed.
  listened_ = node;
  if (auto* n = listened_.TryGet()) n->Progress.AddListener(::Core::MVVM::MakeListener<&ModelUpgradeTrigger::OnLevel>(this));
}

void ModelUpgradeTrigger::OnStart() {
  AViewModel::OnStart();
  ChannelTrigger.AddListener(::Core::MVVM::MakeListener<&ModelUpgradeTrigger::OnSignal>(this));
}

void ModelUpgradeTrigger::OnDestroy() {
  if (auto* n = listened_.TryGet()) n->Progress.RemoveListener(::Core::MVVM::MakeListener<&ModelUpgradeTrigger::OnLevel>(this));
  ChannelTrigger.RemoveListener(::Core::MVVM::MakeListener<&ModelUpgradeTrigger::OnSignal>(this));
  AViewModel::OnDestroy();
}

void ModelUpgradeTrigger::OnSignal(const SignalTrigger& signal) {
  switch (signal.State) {
    case TriggerState::Enter: Enter(); break;
    case TriggerState::Stay: Stay(signal); break;
    case TriggerState::Exit: Exit(); break;
  }
}

void ModelUpgradeTrigger::Enter() {
  const NodeLevelInfo* next = NextUpgrade();
  if (!CanUpgrade.Value() || next == nullptr) return;
  const std::vector<LootEntry> price = next->ComposePrice();
  // An unaffordable upgrade is still shown with its price; CanPay being false only makes Stay
  // return at once.
  CanPay.SetValue(ServiceInventory::Container().Resolve()->CanPay(price));
  UpgradeVisible.SetValue(true);
  Accumulation.SetValue(0.f);
  hapticTimer_ = 0.f;
}

void ModelUpgradeTrigger::Stay(const SignalTrigger& signal) {
  if (!CanPay.Value()) return;
  auto* invoker = signal.Invoker.TryGet();
  if (invoker == nullptr || !StayedStill(*invoker, activatorPos_)) return;
  const NodeLevelInfo* next = NextUpgrade();
  if (next == nullptr || !UpgradeVisible.Value()) return;

  const float dt = engine::Time::DeltaTime();
  hapticTimer_ += dt;
  // The timer restarts from zero and drops the overshoot: with a step of 0.5 and frames of 0.2 s,
  // the tick falls on the third frame, at 0.6.
  if (hapticTimer_ > vibrationStep) {
    hapticTimer_ = 0.f;
    ChannelTick.Emit();
    ::Core::Haptic::ServiceBrioHaptic::Container().Resolve()->Light();
  }
  Accumulation.SetValue(Accumulation.Value() + dt / duration);
  if (Accumulation.Value() < 1.f) return;

  // Closing the offer before paying means a refused payment is not tried again on the next frame:
  // Stay needs UpgradeVisible, which only a new Enter sets.
  Exit();
  // The purchase: all or nothing, then the coins fly and the level follows.
  const std::vector<LootEntry> price = next->ComposePrice();
  if (!ServiceInventory::Container().Resolve()->TryPay(price)) return;
  const engine::Ref<engine::Transform> target(&Tf());
  for (const LootEntry& entry : price) entry.Animate(invoker->GetTransform(), target);
  ChannelPay.Emit();
  engine::Spawn(RaiseLater(node, engine::Ref<ModelUpgradeTrigger>(this)));
}

void ModelUpgradeTrigger::Exit() {
  Accumulation.SetValue(0.f);
  UpgradeVisible.SetValue(false);
}

}  // namespace Modules::Progression::UpgradeTrigger
