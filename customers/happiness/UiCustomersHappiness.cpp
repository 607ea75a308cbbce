/*
 * Shows the global happiness as a fill bar with a smile. The presenter passes a changed value and
 * its band's sprite to the view, which keeps the value as a target and eases the fill toward it
 * frame by frame; only the value at start is set without easing.
 */
#include "customers/happiness/UiCustomersHappiness.h"

#include <algorithm>

#include "core/mvvm/Listener.h"
#include "engine/Time.h"

namespace Customers::Happiness {

float UiCustomersHappinessBarView::Fill() const {
  const engine::Image* fill = _happinessFill.TryGet();
  return fill != nullptr ? fill->FillAmount() : _endHappinessValue;
}

// Sets target and fill together, or the next Tick would ease the bar away from the value.
void UiCustomersHappinessBarView::SetImmediate(float happiness) {
  _endHappinessValue = happiness;
  if (engine::Image* fill = _happinessFill.TryGet()) fill->SetFillAmount(happiness);
}

void UiCustomersHappinessBarView::SetEnd(float happiness, engine::Ref<engine::Sprite> smile) {
  _endHappinessValue = happiness;
  if (engine::Image* image = _smile.TryGet()) image->SetSprite(smile);
}

void UiCustomersHappinessBarView::Tick(float deltaTime) {
  engine::Image* fill = _happinessFill.TryGet();
  if (fill == nullptr) return;
  // With a speed of 5 and a step of 0.1, k is 0.5 and a fill of 0.2 heading for 0.8 moves to 0.5.
  // The cap at 1 keeps a long frame from overshooting.
  const float k = std::clamp(_lerpSpeed * deltaTime, 0.f, 1.f);
  fill->SetFillAmount(fill->FillAmount() + (_endHappinessValue - fill->FillAmount()) * k);
}

void UiCustomersHappinessBarView::OnUpdate() { Tick(engine::Time::DeltaTime()); }

void UiCustomersHappinessPresenter::OnStart() {
  ServiceCustomersHappiness* service = ServiceCustomersHappiness::Container().Resolve();
  // Stored before AddListener, because OnHappiness reads it.
  _service = engine::Ref<ServiceCustomersHappiness>(service);
  service->GlobalHappiness.AddListener(Core::MVVM::MakeListener<&UiCustomersHappinessPresenter::OnHappiness>(this));
  if (auto* view = _view.TryGet()) view->SetImmediate(service->Value());
}

void UiCustomersHappinessPresenter::OnDestroy() {
  if (auto* service = _service.TryGet())
    service->GlobalHappiness.RemoveListener(
        Core::MVVM::MakeListener<&UiCustomersHappinessPresenter::OnHappiness>(this));
}

void UiCustomersHappinessPresenter::OnHappiness(const float& value) {
  UiCustomersHappinessBarView* view = _view.TryGet();
  ServiceCustomersHappiness* service = _service.TryGet();
  if (view == nullptr || service == nullptr) return;
  const HappinessRangeData* row = service->GetRangeData(value);
  view->SetEnd(value, row != nullptr ? row->_smile : engine::Ref<engine::Sprite>());
}

}  // namespace Customers::Happiness
