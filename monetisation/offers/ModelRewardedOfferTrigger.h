#pragma once
// A fixed offer zone on the floor. Standing still inside it (two signals from
// one spot) opens the dialog once per stay, waiting while the dialog is open
// for another offer; leaving re-arms it. The dialog gets
// a copy of windowData with Free set for this opening: the authored data stays
// as it was.
//
// ModelBoosterOfferTrigger: pays a run of its booster (free while the booster
// has free uses) and mirrors the booster's Active every frame.

#include <string>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "meta/boosters/BoosterDefinition.h"
#include "monetisation/offers/RewardedOfferDefinition.h"
#include "world/triggers/SignalTrigger.h"

namespace Monetisation::Offers {

class AModelRewardedOfferTrigger : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(AModelRewardedOfferTrigger, ::Core::MVVM::AViewModel)

 public:
  RewardedOfferDialogData windowData;
  BRIO_FIELDS(windowData)

  ::Core::MVVM::ObservableCommand<::World::Triggers::SignalTrigger> Trigger;

  AModelRewardedOfferTrigger();

  const engine::Vector3& LastInvokerPos() const { return lastInvokerPos_; }
  bool IsUsed() const { return isUsed_; }

  virtual bool CheckFree() = 0;
  virtual void ApplyReward(const std::string& impressionId) = 0;

  void OnSignal(const ::World::Triggers::SignalTrigger& signal);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  engine::Vector3 lastInvokerPos_;
  bool isUsed_ = false;
};

class ModelBoosterOfferTrigger : public AModelRewardedOfferTrigger {
  BRIO_COMPONENT(ModelBoosterOfferTrigger, AModelRewardedOfferTrigger)

 public:
  engine::Ref<::Modules::Boosters::Core::BoosterDefinition> booster;
  float seconds = 0.f;
  BRIO_FIELDS(booster, seconds)

  ::Core::MVVM::ObservableData<bool> BoosterActive{false};

  ModelBoosterOfferTrigger();

  bool CheckFree() override;
  void ApplyReward(const std::string& impressionId) override;

 protected:
  void OnUpdate() override;
};

}  // namespace Monetisation::Offers
