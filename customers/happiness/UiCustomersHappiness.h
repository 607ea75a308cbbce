#pragma once
// The on-screen happiness bar: its presenter follows the service's global
// happiness (at once when the scene starts, then smoothly through the view)
// and shows the smile of the band the value lies in.

#include "core/mvvm/AViewModel.h"
#include "customers/happiness/ServiceCustomersHappiness.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/UI.h"

namespace Customers::Happiness {

class UiCustomersHappinessBarModel : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiCustomersHappinessBarModel, Core::MVVM::AViewModel)
};

class UiCustomersHappinessBarView : public engine::Component {
  BRIO_COMPONENT(UiCustomersHappinessBarView, engine::Component)

 public:
  float _lerpSpeed = 10.f;
  engine::Ref<engine::Image> _happinessFill;
  engine::Ref<engine::Image> _smile;
  BRIO_FIELDS(_lerpSpeed, _happinessFill, _smile)

  float EndHappinessValue() const { return _endHappinessValue; }
  float Fill() const;
  // End value and fill at once.
  void SetImmediate(float happiness);
  void SetEnd(float happiness, engine::Ref<engine::Sprite> smile);
  void Tick(float deltaTime);

 protected:
  void OnUpdate() override;

 private:
  float _endHappinessValue = 0.f;
};

class UiCustomersHappinessPresenter : public engine::Component {
  BRIO_COMPONENT(UiCustomersHappinessPresenter, engine::Component)

 public:
  engine::Ref<UiCustomersHappinessBarModel> _model;
  engine::Ref<UiCustomersHappinessBarView> _view;
  BRIO_FIELDS(_model, _view)

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  void OnHappiness(const float& value);

  engine::Ref<ServiceCustomersHappiness> _service;
};

}  // namespace Customers::Happiness
