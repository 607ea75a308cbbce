/*
 * Runs the service side of a checkout: whether someone can serve, how far the current service has
 * got, and where a place on the queue lies in the world. Trigger signals and cashier level changes
 * move the sleep deadline or the visit flag, TickPresence turns the deadline into CashierActive,
 * and HasCashier combines both for RunService. The caller accumulates the service time and passes
 * it in, so only the resulting ratio is published here. OnCreate must run before the queue is
 * evaluated, since it measures the spline.
 */
#include "customers/common/CashboxBase.h"

#include "core/mvvm/Listener.h"
#include "engine/Time.h"
#include "world/triggers/TriggerInvoker.h"

namespace Customers::Common {

using Core::MVVM::MakeListener;
using World::Triggers::SignalTrigger;
using World::Triggers::TriggerState;

CashboxBase::CashboxBase() {
  BRIO_EXPOSE(CashierActive, CashierAwake, SellCooldown, HasQueue, IsWorking, ChannelTriggerServe,
              ChannelTriggerCashier, PlayerCheckout);
}

int CashboxBase::CashierLevel() const {
  const Core::Progression::ProgressionNode* n = nodeCashier.TryGet();
  return n != nullptr ? n->Progress.Value() : -1;
}

float CashboxBase::Cooldown() const {
  // Without an upgrade node the default CashboxLevel applies, a cooldown of 1.
  return nodeCashierUpgrade.node ? nodeCashierUpgrade.Level().cooldown : CashboxLevel{}.cooldown;
}

// An unset node (level -1) and level 0 both mean nobody is hired, so then only a visit lets
// service run.
bool CashboxBase::HasCashier() const { return _isVisit || (CashierLevel() > 0 && CashierActive.Value()); }

bool CashboxBase::RunService(float serviceTime) {
  if (!HasCashier()) return false;
  IsWorking.SetValue(true);
  const float cooldown = Cooldown();
  // A service time of 0 or less (or NaN) completes at the first step.
  const float ratio = cooldown > 0.f ? serviceTime / cooldown : 1.f;
  SellCooldown.SetValue(ratio);
  // With a cooldown of 2, a service time of 2 gives exactly 1 and is not finished, while 2.5 gives
  // 1.25 and is. The negated test also keeps a NaN ratio unfinished.
  if (!(ratio > 1.f) && cooldown > 0.f) return false;
  // Depends on the visit alone, so it is emitted even when a hired cashier is awake as well.
  if (_isVisit) PlayerCheckout.Emit();
  return true;
}

QueueMemberValues CashboxBase::EvaluateQueue(float offset) const {
  QueueMemberValues v;
  const engine::Spline* spline = queueSpline.TryGet();
  // Without a spline the defaults come back: the origin, looking along +z, with +y up.
  if (spline == nullptr) return v;
  const engine::SplineSample s = spline->Evaluate(NormalisedOffset(offset));
  v.position = s.position;
  v.look = -s.tangent;
  v.up = s.up;
  return v;
}

void CashboxBase::OnCreate() {
  ProgressionBuilding::OnCreate();
  if (const engine::Spline* spline = queueSpline.TryGet()) _splineLength = spline->Length();
  // Remembers the node that gets the listener, so OnDestroy unhooks that same one even if
  // nodeCashier is reassigned later.
  listenedNode_ = nodeCashier;
  if (auto* n = listenedNode_.TryGet()) {
    n->Progress.AddListener(MakeListener<&CashboxBase::OnCashierLevel>(this));
  } else {
    // With no node there is no level change to start the active time, so it starts here.
    RollSleepTime();
  }
  ChannelTriggerServe.AddListener(MakeListener<&CashboxBase::OnServe>(this));
  ChannelTriggerCashier.AddListener(MakeListener<&CashboxBase::OnCashier>(this));
}

void CashboxBase::OnDestroy() {
  if (auto* n = listenedNode_.TryGet()) n->Progress.RemoveListener(MakeListener<&CashboxBase::OnCashierLevel>(this));
  ProgressionBuilding::OnDestroy();
}

void CashboxBase::RollSleepTime() {
  // An absolute deadline: a roll of 22 at second 100 gives 122. A new roll replaces the old
  // deadline instead of adding to it.
  _cashierSleepTime = engine::Time::RealtimeSinceStartupAsDouble() + static_cast<double>(cashierActiveTime.Roll());
}

void CashboxBase::OnCashierLevel(const int& /*level*/) { RollSleepTime(); }

void CashboxBase::OnServe(const SignalTrigger& signal) {
  // Stay changes nothing; each state other than Enter and Stay counts as leaving.
  if (signal.State == TriggerState::Stay) return;
  const bool on = signal.State == TriggerState::Enter;
  // Set before the animation checks, so service works without an animation name, an invoker or a
  // matching flag.
  _isVisit = on;
  if (activatorAnimation.empty()) return;
  if (auto* invoker = signal.Invoker.TryGet()) {
    if (auto* vm = invoker->VM().TryGet())
      if (auto* flag = vm->GetData<bool>(activatorAnimation)) flag->SetValue(on);
  }
}

void CashboxBase::OnCashier(const SignalTrigger& signal) {
  // Only entering wakes the cashier; standing in the area does not extend the deadline.
  if (signal.State != TriggerState::Enter) return;
  // Rolled before the virtual hook, so an override already sees the new deadline.
  RollSleepTime();
  Core::MVVM::AViewModel* visitor = nullptr;
  if (auto* invoker = signal.Invoker.TryGet()) visitor = invoker->VM().TryGet();
  OnVisitorEnteredWakeArea(visitor);
}

void CashboxBase::OnVisitorEnteredWakeArea(Core::MVVM::AViewModel* visitor) {
  // Emitted even without a visitor, who is needed only for the hit animation.
  CashierAwake.Emit();
  if (visitor != nullptr && !hitAnimation.empty())
    if (auto* command = visitor->GetCommand(hitAnimation)) command->Emit();
}

void CashboxBase::TickPresence() {
  // Past the deadline the cashier still stays active until cashierSleepAllowed holds.
  const bool active =
      engine::Time::RealtimeSinceStartupAsDouble() < _cashierSleepTime || !cashierSleepAllowed.Ok();
  CashierActive.SetValue(active);
  if (!active) IsWorking.SetValue(false);
}

void CashboxBase::OnUpdate() { TickPresence(); }

}  // namespace Customers::Common
