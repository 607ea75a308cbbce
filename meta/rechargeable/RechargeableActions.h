#pragma once
// Daily rechargeable actions: something the player may do once per cooldown
// (by default one second short of a day). The last use is stored under
// "action_time_" + node guid as a quoted JSON date-time with its offset and
// saved explicitly once the use's reactions (the money, the reminder) have run,
// at the handler's next late update, so a kill never keeps the use without its
// money or the money without the use. Elapsed time is measured between
// instants, so a daylight-saving or zone change moves no cooldown. A clock set
// back never leaves more than one full cooldown to wait; set forward, it
// shortens the wait. A stored text that is not a date-time is logged and read
// as no use yet. While the game runs the countdown counts scaled game time.

#include <string>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "core/utils/JsonDateTime.h"
#include "engine/Asset.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/UI.h"
#include "monetisation/shop/IMoneyReceivedEvent.h"
#include "monetisation/shop/LootReward.h"
#include "world/looting/LootEntry.h"

namespace Modules::RechargeableActions {

class RechargeableActionDefinition : public engine::Asset {
  BRIO_ASSET(RechargeableActionDefinition)

 public:
  engine::Ref<::Core::Progression::ProgressionNode> _node;

  ::Core::MVVM::ObservableData<bool> InCooldown{false};
  ::Core::MVVM::ObservableData<float> RemainingTime{0.f};
  ::Core::MVVM::ObservableCommand<> Performed;
  ::Core::MVVM::ObservableCommand<float> CooldownTick;
  ::Core::MVVM::ObservableCommand<> Recharged;

  std::string PrefKey() const;
};

// "{0:D2}:{1:D2}:{2:D2}": hours of the day, minutes and seconds, truncated.
std::string CountdownText(float seconds);

class RechargeableActionHandler : public engine::Component {
  BRIO_COMPONENT(RechargeableActionHandler, engine::Component)

 public:
  float _cooldownInSeconds = 86399.f;
  float _tickCooldown = 1.f;
  engine::Ref<RechargeableActionDefinition> _definition;
  BRIO_FIELDS(_cooldownInSeconds, _tickCooldown, _definition)

  RechargeableActionDefinition* Definition() const { return _definition.TryGet(); }
  // The frame's countdown with `dt` seconds of scaled time.
  void Tick(float dt);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnUpdate() override;
  void OnLateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Load();
  void OnActionPerformed();
  void SaveUse();
  ::Core::Utils::LocalDateTime _lastClickTime;
  float _timer = 0.f;
  bool _useUnsaved = false;
};

class RechargeableActionModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(RechargeableActionModel, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<RechargeableActionDefinition> _definition;
  BRIO_FIELDS(_definition)

  RechargeableActionDefinition* Definition() const { return _definition.TryGet(); }
  int NodeLevel() const {
    auto* d = Definition();
    return d != nullptr && d->_node ? d->_node->Progress.Value() : -1;
  }
};

class RechargeableActionView : public engine::Component {
  BRIO_COMPONENT(RechargeableActionView, engine::Component)

 public:
  engine::Ref<engine::Button> _button;
  engine::Ref<engine::TextLabel> _buttonText;
  engine::Ref<engine::TextLabel> _remainingText;
  BRIO_FIELDS(_button, _buttonText, _remainingText)

  ::Core::MVVM::ObservableCommand<> ButtonClicked;

  void ShowDefault();
  void ShowCooldown(float remaining);
  void SetRemaining(float remaining);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  engine::UiEvent::ListenerId _click = 0;
};

class RechargeableActionPresenter : public engine::Component {
  BRIO_COMPONENT(RechargeableActionPresenter, engine::Component)

 public:
  engine::Ref<RechargeableActionModel> _model;
  engine::Ref<RechargeableActionView> _view;
  BRIO_FIELDS(_model, _view)

 protected:
  void OnEnable() override;
  void OnStart() override;
  void OnDisable() override;

 private:
  void OnButton();
  void Redraw();
  void OnTick(const float& remaining);
};

class GetMoneyOnRechargeableActionPerformed : public engine::Component,
                                              public InAppPurchases::Interfaces::IMoneyReceivedEvent {
  BRIO_COMPONENT(GetMoneyOnRechargeableActionPerformed, engine::Component)

 public:
  engine::Ref<InAppPurchases::LootReward> _lootReward;
  bool _isHardCurrency = false;
  World::Looting::LootEntry _hardLootEntry;
  engine::Ref<RechargeableActionModel> _rechargeableActionModel;
  BRIO_FIELDS(_lootReward, _isHardCurrency, _hardLootEntry, _rechargeableActionModel)

  ::Core::MVVM::ObservableCommand<World::Looting::LootableDefinition*>& MoneyReceived() override { return _moneyReceived; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnPerformed();
  ::Core::MVVM::ObservableCommand<World::Looting::LootableDefinition*> _moneyReceived;
};

// Proposes the recharge reminder at each use, and again when enabled during a
// cooldown, so a reminder stored before a clock or zone change follows the
// cooldown the handler read at start.
class ScheduleNotificationOnActionRecharged : public engine::Component {
  BRIO_COMPONENT(ScheduleNotificationOnActionRecharged, engine::Component)

 public:
  engine::Ref<RechargeableActionModel> _action;
  BRIO_FIELDS(_action)

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnPerformed();
  void Propose() const;
};

// Keeps an offer button's countdown looping: each recharge starts it again.
class FakeTimerOfferButtonViewModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(FakeTimerOfferButtonViewModel, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<RechargeableActionHandler> _rechargeableActionHandler;
  engine::Ref<engine::TextLabel> _remainingTimeOutput;
  BRIO_FIELDS(_rechargeableActionHandler, _remainingTimeOutput)

  ::Core::MVVM::ObservableData<std::string> TimerText;

  FakeTimerOfferButtonViewModel() { BRIO_EXPOSE(TimerText); }

  RechargeableActionDefinition* ActionDefinition() const {
    auto* h = _rechargeableActionHandler.TryGet();
    return h != nullptr ? h->Definition() : nullptr;
  }

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  void OnRecharged();
  void OnTick(const float& remaining);
  void OnText(const std::string& text);
  engine::Ref<RechargeableActionDefinition> _subscribed;
};

}  // namespace Modules::RechargeableActions
