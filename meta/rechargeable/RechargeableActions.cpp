/*
 * Runs timed actions that can be used again after a cooldown. The definition is the shared hub:
 * emitting its Performed signal makes the handler start the cooldown and record the time, while
 * separate listeners grant money, schedule a reminder and redraw the button. The handler then
 * counts down each frame, sending CooldownTick at intervals and Recharged at the end. The other
 * listeners read InCooldown and RemainingTime from the definition, so the handler has to react to
 * Performed before they do.
 */
#include "meta/rechargeable/RechargeableActions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/mvvm/Listener.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/Time.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "meta/notifications/ServiceNotificationScheduler.h"
#include "world/looting/ServiceInventory.h"

namespace Modules::RechargeableActions {

using ::Core::MVVM::MakeListener;
using ::Core::Utils::LocalDateTime;

std::string RechargeableActionDefinition::PrefKey() const {
  // The same string names the stored time of use and identifies the reminder handed to the
  // scheduler.
  return std::string("action_time_") + (_node ? _node->guid : std::string());
}

std::string CountdownText(float seconds) {
  // NaN, infinity and negative values become zero, and the upper cap keeps the cast within range
  // of long long. Fractions are cut and hours wrap at 24: 3725.9 gives 01:02:05, 90061 gives
  // 01:01:01.
  const double s = std::isfinite(seconds) && seconds > 0 ? std::min<double>(seconds, 1e15) : 0.0;
  const auto whole = static_cast<long long>(s);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(whole / 3600 % 24), static_cast<int>(whole / 60 % 60),
                static_cast<int>(whole % 60));
  return buf;
}

void RechargeableActionHandler::OnCreate() {
  Component::OnCreate();
  // Subscribed from creation to destruction rather than while enabled, so a use is recorded even
  // when this component is disabled.
  if (auto* d = Definition()) d->Performed.AddListener(MakeListener<&RechargeableActionHandler::OnActionPerformed>(this));
  Load();
}

void RechargeableActionHandler::Load() {
  auto* d = Definition();
  if (d == nullptr) return;
  const LocalDateTime now = LocalDateTime::Now();
  const double cooldown = _cooldownInSeconds;
  // Starts as if the last use were one full cooldown ago, so a missing or unreadable record leaves
  // the action ready.
  _lastClickTime = now.AddSeconds(-cooldown);
  const std::string key = d->PrefKey();
  if (engine::Prefs::HasKey(key)) {
    if (auto stored = ::Core::Utils::FromJsonDateTime(engine::Prefs::GetString(key), now.OffsetSeconds()))
      _lastClickTime = *stored;
    else
      engine::Console::LogError("RechargeableActionHandler: the last use under " + key +
                                " is not a date-time; the action counts as never used");
  }
  // With a 60 s cooldown and a use 45 s ago, 15 s remain. A stored time 100 s ahead of the clock
  // gives 160, which is cut to 60.
  const double elapsed = now.SecondsSince(_lastClickTime);
  d->InCooldown.SetValue(elapsed < cooldown);
  // A clock set back after the use never leaves more than one full cooldown.
  d->RemainingTime.SetValue(static_cast<float>(std::clamp(cooldown - elapsed, 0.0, cooldown)));
  // A full interval timer makes the first Tick of a running cooldown emit at once instead of after
  // one interval.
  _timer = _tickCooldown;
}

void RechargeableActionHandler::Tick(float dt) {
  auto* d = Definition();
  if (d == nullptr || !d->InCooldown.Value()) return;
  // The end is noticed one call late: 0.01 s left and a dt of 0.016 leave -0.006, and the
  // following Tick sets zero and emits Recharged. Listeners can therefore receive a slightly
  // negative remainder, which CountdownText shows as zeros.
  if (d->RemainingTime.Value() > 0.f) {
    _timer += dt;
    d->RemainingTime.SetValue(d->RemainingTime.Value() - dt);
    if (_timer >= _tickCooldown) {
      _timer = 0.f;
      d->CooldownTick.Emit(d->RemainingTime.Value());
    }
    return;
  }
  d->RemainingTime.SetValue(0.f);
  d->InCooldown.SetValue(false);
  _timer = 0.f;
  // Must stay last: a listener may emit Performed from here and start a new cooldown, which any
  // state reset after this call would wipe out.
  d->Recharged.Emit();
}

void RechargeableActionHandler::OnEnable() {
  Component::OnEnable();
}

void RechargeableActionHandler::OnUpdate() { Tick(static_cast<float>(engine::Time::DeltaTime())); }

void RechargeableActionHandler::OnLateUpdate() { SaveUse(); }

// The flag merges several uses in one frame into a single save and makes the calls from disable
// and destroy free when nothing is pending.
void RechargeableActionHandler::SaveUse() {
  if (!_useUnsaved) return;
  _useUnsaved = false;
  engine::Prefs::Save();
}

void RechargeableActionHandler::OnDisable() {
  _timer = _tickCooldown;
  // A disabled component gets no late update, so a pending use is written now.
  SaveUse();
  Component::OnDisable();
}

void RechargeableActionHandler::OnDestroy() {
  SaveUse();
  if (auto* d = Definition()) {
    d->Performed.RemoveListener(MakeListener<&RechargeableActionHandler::OnActionPerformed>(this));
    // Only the live state goes back to ready. The stored time of use stays, and the next Load
    // rebuilds the cooldown from it.
    d->InCooldown.SetValue(false);
    d->RemainingTime.SetValue(0.f);
  }
  Component::OnDestroy();
}

void RechargeableActionHandler::OnActionPerformed() {
  auto* d = Definition();
  if (d == nullptr) return;
  _timer = _tickCooldown;
  // Both values are set before the tick goes out and before later Performed listeners run, since
  // those read them to redraw and to time the reminder. A use during a cooldown restarts it at
  // full length.
  d->InCooldown.SetValue(true);
  d->RemainingTime.SetValue(_cooldownInSeconds);
  d->CooldownTick.Emit(d->RemainingTime.Value());
  _lastClickTime = LocalDateTime::Now();
  engine::Prefs::SetString(d->PrefKey(), ::Core::Utils::ToJsonDateTime(_lastClickTime));
  // The handler reacts first; the money and the reminder come after it in this emission.
  _useUnsaved = true;
}

void RechargeableActionView::OnCreate() {
  Component::OnCreate();
  if (auto* b = _button.TryGet()) {
    engine::Ref<RechargeableActionView> self(this);
    // The callback holds a Ref instead of a bare pointer, so a click arriving after the view is
    // gone does nothing.
    _click = b->OnClick.AddListener([self] {
      if (auto* v = self.TryGet()) v->ButtonClicked.Emit();
    });
  }
  ShowDefault();
}

void RechargeableActionView::OnDestroy() {
  // An id of zero stands for no subscription, as when there was no button at creation.
  if (auto* b = _button.TryGet(); b != nullptr && _click != 0) b->OnClick.RemoveListener(_click);
  Component::OnDestroy();
}

void RechargeableActionView::ShowDefault() {
  if (auto* b = _button.TryGet()) {
    b->Owner().SetActive(true);
    b->SetInteractable(true);
  }
  if (auto* t = _buttonText.TryGet()) t->Owner().SetActive(true);
  if (auto* t = _remainingText.TryGet()) t->Owner().SetActive(false);
}

// Mirrors ShowDefault: whatever is switched here has to be switched back there, or it would stay
// wrong after the recharge.
void RechargeableActionView::ShowCooldown(float remaining) {
  if (auto* b = _button.TryGet()) {
    b->SetInteractable(false);
    b->Owner().SetActive(false);
  }
  if (auto* t = _buttonText.TryGet()) t->Owner().SetActive(false);
  if (auto* t = _remainingText.TryGet()) t->Owner().SetActive(true);
  SetRemaining(remaining);
}

void RechargeableActionView::SetRemaining(float remaining) {
  if (auto* t = _remainingText.TryGet()) t->SetText(CountdownText(remaining));
}

void RechargeableActionPresenter::OnEnable() {
  Component::OnEnable();
  auto* m = _model.TryGet();
  auto* d = m != nullptr ? m->Definition() : nullptr;
  if (auto* v = _view.TryGet()) v->ButtonClicked.AddListener(MakeListener<&RechargeableActionPresenter::OnButton>(this));
  if (d != nullptr) {
    d->Performed.AddListener(MakeListener<&RechargeableActionPresenter::Redraw>(this));
    d->Recharged.AddListener(MakeListener<&RechargeableActionPresenter::Redraw>(this));
    d->CooldownTick.AddListener(MakeListener<&RechargeableActionPresenter::OnTick>(this));
  }
  // Drawn after subscribing, to catch up on changes that happened while this component was
  // disabled and not listening.
  Redraw();
}

void RechargeableActionPresenter::OnStart() {
  Component::OnStart();
  // Draws again in case the cooldown was loaded between enabling and start.
  Redraw();
}

void RechargeableActionPresenter::OnDisable() {
  auto* m = _model.TryGet();
  auto* d = m != nullptr ? m->Definition() : nullptr;
  if (auto* v = _view.TryGet()) v->ButtonClicked.RemoveListener(MakeListener<&RechargeableActionPresenter::OnButton>(this));
  if (d != nullptr) {
    d->Performed.RemoveListener(MakeListener<&RechargeableActionPresenter::Redraw>(this));
    d->Recharged.RemoveListener(MakeListener<&RechargeableActionPresenter::Redraw>(this));
    d->CooldownTick.RemoveListener(MakeListener<&RechargeableActionPresenter::OnTick>(this));
  }
  Component::OnDisable();
}

void RechargeableActionPresenter::OnButton() {
  auto* m = _model.TryGet();
  // Only announces the use; cooldown, reward and redraw are the listeners' work. Nothing here
  // tests the cooldown, as the view hides and disables the button during it.
  if (auto* d = m != nullptr ? m->Definition() : nullptr) d->Performed.Emit();
}

void RechargeableActionPresenter::Redraw() {
  auto* m = _model.TryGet();
  auto* d = m != nullptr ? m->Definition() : nullptr;
  auto* v = _view.TryGet();
  if (d == nullptr || v == nullptr) return;
  if (!d->InCooldown.Value())
    v->ShowDefault();
  else
    v->ShowCooldown(d->RemainingTime.Value());
}

void RechargeableActionPresenter::OnTick(const float& remaining) {
  if (auto* v = _view.TryGet()) v->SetRemaining(remaining);
}

void GetMoneyOnRechargeableActionPerformed::OnEnable() {
  Component::OnEnable();
  auto* m = _rechargeableActionModel.TryGet();
  if (auto* d = m != nullptr ? m->Definition() : nullptr)
    d->Performed.AddListener(MakeListener<&GetMoneyOnRechargeableActionPerformed::OnPerformed>(this));
}

void GetMoneyOnRechargeableActionPerformed::OnDisable() {
  auto* m = _rechargeableActionModel.TryGet();
  if (auto* d = m != nullptr ? m->Definition() : nullptr)
    d->Performed.RemoveListener(MakeListener<&GetMoneyOnRechargeableActionPerformed::OnPerformed>(this));
  Component::OnDisable();
}

void GetMoneyOnRechargeableActionPerformed::OnPerformed() {
  auto* cafe = LevelsMap::LevelsMapModel::CurrentCafe();
  auto* inventory = World::Looting::ServiceInventory::Container().Resolve(true);
  if (inventory == nullptr) {
    engine::Console::LogError("GetMoneyOnRechargeableActionPerformed: no inventory; nothing granted");
    return;
  }
  // The fixed reward needs no venue, so it is handled before the venue check. With the flag set
  // but no currency type, control falls through to the reward table.
  if (_isHardCurrency && _hardLootEntry.type) {
    auto* currency = _hardLootEntry.type.TryGet();
    inventory->Receive(currency, _hardLootEntry.amount, World::Looting::LootTransactionReason::Other);
    _moneyReceived.Emit(currency);
    return;
  }
  if (cafe == nullptr || _lootReward == nullptr) {
    engine::Console::LogError("GetMoneyOnRechargeableActionPerformed: no current venue or reward table; nothing granted");
    return;
  }
  auto* currency = cafe->GetCurrencyDefinition();
  // The balance is changed before the signal goes out, so its listeners see the new amount.
  inventory->Receive(currency, _lootReward->GetReward(cafe->LevelIndex()), World::Looting::LootTransactionReason::Other);
  _moneyReceived.Emit(currency);
}

void ScheduleNotificationOnActionRecharged::OnEnable() {
  Component::OnEnable();
  auto* m = _action.TryGet();
  auto* d = m != nullptr ? m->Definition() : nullptr;
  if (d == nullptr) return;
  d->Performed.AddListener(MakeListener<&ScheduleNotificationOnActionRecharged::OnPerformed>(this));
  // Covers a cooldown that was already running when this component was enabled, for which no
  // Performed will arrive.
  if (d->InCooldown.Value()) Propose();
}

void ScheduleNotificationOnActionRecharged::OnDisable() {
  auto* m = _action.TryGet();
  if (auto* d = m != nullptr ? m->Definition() : nullptr)
    d->Performed.RemoveListener(MakeListener<&ScheduleNotificationOnActionRecharged::OnPerformed>(this));
  Component::OnDisable();
}

void ScheduleNotificationOnActionRecharged::OnPerformed() { Propose(); }

void ScheduleNotificationOnActionRecharged::Propose() const {
  auto* m = _action.TryGet();
  auto* d = m != nullptr ? m->Definition() : nullptr;
  auto* scheduler = Notifications::ServiceNotificationScheduler::Container().Resolve(true);
  if (d == nullptr || scheduler == nullptr) return;
  // The remaining time is turned into a clock time: 15 s left at 12:00:00 gives 12:00:15. After a
  // use this depends on the handler having set RemainingTime first.
  scheduler->UpdateDailyOfferReadyTime(LocalDateTime::Now().AddSeconds(d->RemainingTime.Value()), d->PrefKey());
}

void FakeTimerOfferButtonViewModel::OnStart() {
  AViewModel::OnStart();
  auto* d = ActionDefinition();
  if (d == nullptr) return;
  // Starts a cooldown if none is running, so there is a countdown to show. The tick sent during
  // this emission comes before the subscription below, but the handler's timer is left full and
  // its next Tick sends another.
  if (!d->InCooldown.Value()) d->Performed.Emit();
  // Keeps the definition actually subscribed to, so OnDestroy detaches from that one whatever
  // ActionDefinition() returns by then.
  _subscribed = d;
  d->Recharged.AddListener(MakeListener<&FakeTimerOfferButtonViewModel::OnRecharged>(this));
  d->CooldownTick.AddListener(MakeListener<&FakeTimerOfferButtonViewModel::OnTick>(this));
  TimerText.AddListener(MakeListener<&FakeTimerOfferButtonViewModel::OnText>(this));
}

void FakeTimerOfferButtonViewModel::OnDestroy() {
  if (auto* d = _subscribed.TryGet()) {
    d->Recharged.RemoveListener(MakeListener<&FakeTimerOfferButtonViewModel::OnRecharged>(this));
    d->CooldownTick.RemoveListener(MakeListener<&FakeTimerOfferButtonViewModel::OnTick>(this));
  }
  TimerText.RemoveListener(MakeListener<&FakeTimerOfferButtonViewModel::OnText>(this));
  AViewModel::OnDestroy();
}

void FakeTimerOfferButtonViewModel::OnRecharged() {
  // Using the action the moment it recharges makes the countdown start over without a click.
  if (auto* d = ActionDefinition()) d->Performed.Emit();
}

// The text passes through the observable, and OnText copies it to the label, so other observers of
// TimerText get the same string.
void FakeTimerOfferButtonViewModel::OnTick(const float& remaining) { TimerText.SetValue(CountdownText(remaining)); }

void FakeTimerOfferButtonViewModel::OnText(const std::string& text) {
  if (auto* t = _remainingTimeOutput.TryGet()) t->SetText(text);
}

}  // namespace Modules::RechargeableActions
