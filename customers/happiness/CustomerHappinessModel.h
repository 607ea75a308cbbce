#pragma once
// A customer's patience (CustomerHappinessModel), the presenter that applies it
// to the venue's happiness and drives the smile bubble (CustomerHappinessView).
//
// The model resets on every enable, so a pooled customer starts each visit at
// happiness 1, not started. Visible and BlockVisibleTime are kept across
// visits. Patience runs on scaled time.
//
// The models are not on the engine's update list: one pass per world ticks,
// after the frame's updates, only those whose tick can still change something
// (started with a customer and patience left, or a smile block running). A
// model joins it again when that may have changed: enabled, IsStarted or
// BlockVisibleTime raised, Happiness written from outside.

#include <memory>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/EntitySet.h"
#include "core/tween/EZQueue.h"
#include "customers/happiness/HappinessTypes.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/UI.h"

namespace Customers::Happiness {

class CustomerHappinessModel : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(CustomerHappinessModel, Core::MVVM::AViewModel)

 public:
  float _duration = 60.f;
  engine::Ref<engine::Transform> _viewPoint;
  std::vector<SpriteRange> _smileRanges;
  BRIO_FIELDS(_duration, _viewPoint, _smileRanges)

  Core::MVVM::ObservableData<float> Happiness{1.f};
  Core::MVVM::ObservableData<bool> Visible{false};
  Core::MVVM::ObservableData<bool> IsStarted{false};
  Core::MVVM::ObservableData<bool> WasHappinessApplied{false};
  Core::MVVM::ObservableData<float> BlockVisibleTime{0.f};
  Core::MVVM::ObservableCommand<> ApplyHappiness;
  Core::MVVM::ObservableCommand<> HappinessOver;

  CustomerHappinessModel() {
    BRIO_EXPOSE(Happiness, Visible, IsStarted, WasHappinessApplied, BlockVisibleTime, ApplyHappiness,
                HappinessOver);
  }

  static Core::DependencyManagement::EntitySet<CustomerHappinessModel>& Set();

  // The nearest IHappinessCustomer on this object or above, found on first use.
  IHappinessCustomer* HappinessCustomer();
  float CurrentTime() const { return _currentTime; }

  // Shows the smile for `duration` seconds of game time, then blocks it for
  // `blockDuration`; nothing while blocked. Not awaited: a wait that ends
  // after the customer went back to its pool acts on the pooled model, one
  // whose model was destroyed does nothing.
  void ShowHappiness(float duration, float blockDuration);
  // An empty _smileRanges shows no smile (logged once as a content error).
  bool HasSuitableRange();
  // The first band containing Happiness, else row 0; none when there are none.
  const SpriteRange* GetSmileRange();

  // One frame of the patience.
  void Tick(float deltaTime);
  // In the per-frame pass (a model whose tick changes nothing is left out).
  bool Ticking() const { return _ticking; }

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend struct PatiencePass;
  void OnStartHappiness();
  void OnApplyHappiness();
  void OnWatched(const bool& value);
  void OnWatchedTime(const float& value);
  void Join();
  void Leave();
  void Park();
  // Tick; true when the next tick would write nothing and emit nothing.
  bool Step(float deltaTime);

  engine::Ref<IHappinessCustomer> _customerOwner;
  IHappinessCustomer* _happinessCustomer = nullptr;
  bool _searched = false;
  float _currentTime = 60.f;
  bool _happinessOverEmitted = false;
  bool _warnedNoSmiles = false;
  bool _ticking = false;
  // Left the pass at zero patience: a write of Happiness brings it back.
  bool _parkedAtZero = false;
};

class CustomerHappinessView : public engine::Component {
  BRIO_COMPONENT(CustomerHappinessView, engine::Component)

 public:
  static constexpr float kTweenSeconds = 0.4f;

  engine::Ref<engine::Image> _smile;
  engine::Ref<engine::Transform> _uiParent;
  engine::Ref<engine::Canvas> _canvas;
  BRIO_FIELDS(_smile, _uiParent, _canvas)

  void SetSprite(engine::Ref<engine::Sprite> sprite);
  void Show();
  void Hide();
  engine::Vector3 DefaultScale() const { return _defaultScale; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  engine::Vector3 _defaultScale{1.f, 1.f, 1.f};
  std::shared_ptr<Core::Tween::EZQueue> _sequence;
};

class CustomerHappinessPresenter : public engine::Component {
  BRIO_COMPONENT(CustomerHappinessPresenter, engine::Component)

 public:
  engine::Ref<CustomerHappinessModel> _model;
  engine::Ref<CustomerHappinessView> _view;
  BRIO_FIELDS(_model, _view)

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnHappiness(const float& value);
  void OnVisible(const bool& visible);
  void OnApply();
};

}  // namespace Customers::Happiness
