/*
 * Runs the venue window from opening to travel. Showing the model makes the presenter copy a
 * passive-income card from its template, fill it with the venue's data and listen to its label,
 * and each label change then refreshes the income texts and buttons. Button clicks travel the
 * other way: engine event, view command, presenter method, and from there to the card or the map.
 * CurrentData has to be set before Visible, since the card is built from it at that moment, and
 * hiding the window destroys the card again.
 */
#include "meta/levelsmap/window/CafeWindow.h"

#include "core/analytics/ServiceBrioAnalytics.h"
#include "core/mvvm/Listener.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/World.h"
#include "meta/levelsmap/LevelsMapModel.h"
#include "monetisation/ads/EventRewardedSuggested.h"

namespace Modules::LevelsMap::UI {

using ::Core::MVVM::MakeListener;

void UiCafeWindowModel::OnCreate() {
  // Registering and listening for the close button come before the base call and don't depend on
  // it, so a label click can find this window even when no unlock node is set.
  Container().Attach(this);
  CloseButton.AddListener(MakeListener<&UiCafeWindowModel::OnClose>(this));
  // The base window reads its unlock node unchecked; the venue window needs none.
  if (unlockNode) ModelWindow::OnCreate();
}

void UiCafeWindowModel::OnDestroy() {
  CloseButton.RemoveListener(MakeListener<&UiCafeWindowModel::OnClose>(this));
  Container().Detach(this);
  ModelWindow::OnDestroy();
}

void UiCafeWindowView::UpdateView(engine::Ref<engine::Sprite> icon, int prestigeLevel) {
  if (auto* i = _icon.TryGet()) i->SetSprite(icon);
  if (auto* t = _prestigeLevelOutput.TryGet()) t->SetText(std::to_string(prestigeLevel));
}

void UiCafeWindowView::UpdateIncomeView(const std::string& current, const std::string& maximum,
                                        engine::Ref<engine::Sprite> currency) {
  // The current amount and the maximum are separate labels; the slash belongs to the first, so 120
  // of 500 is written as "120/" and "500".
  if (auto* t = _currentIncomeOutput.TryGet()) t->SetText(current + "/");
  if (auto* t = _maxIncomeOutput.TryGet()) t->SetText(maximum);
  for (auto& i : _currencyIcons)
    if (auto* image = i.TryGet()) image->SetSprite(currency);
}

void UiCafeWindowView::UpdateIncomeButtonsActive(bool active) {
  if (auto* b = _takeIncomeButton.TryGet()) b->SetInteractable(active);
  if (auto* b = _takeIncomeRWButton.TryGet()) b->SetInteractable(active);
}

void UiCafeWindowView::OnEnable() {
  Component::OnEnable();
  // The click handlers hold a reference and not a bare this, so a click that comes after the view
  // is destroyed finds null and does nothing.
  engine::Ref<UiCafeWindowView> self(this);
  // Takes the command as a pointer to member, so one helper can wire all three buttons; a button
  // that isn't assigned is skipped.
  auto bind = [&](engine::Ref<engine::Button>& button, ::Core::MVVM::ObservableCommand<> UiCafeWindowView::*command) {
    if (auto* b = button.TryGet())
      _clicks.emplace_back(b, b->OnClick.AddListener([self, command] {
        if (auto* v = self.TryGet()) (v->*command).Emit();
      }));
  };
  bind(_travelButton, &UiCafeWindowView::TravelButtonClicked);
  bind(_takeIncomeButton, &UiCafeWindowView::TakeIncomeButtonClicked);
  bind(_takeIncomeRWButton, &UiCafeWindowView::TakeIncomeRWButtonClicked);
}

void UiCafeWindowView::OnDisable() {
  // The handlers are lambdas, so they are removed by the id stored when they were added. Clearing
  // the list afterwards keeps the next enable and disable from working with old ids.
  for (auto& [button, id] : _clicks)
    if (auto* b = button.TryGet()) b->OnClick.RemoveListener(id);
  _clicks.clear();
  Component::OnDisable();
}

void UiCafeWindowPresenter::OnEnable() {
  Component::OnEnable();
  if (auto* v = _view.TryGet()) {
    v->TravelButtonClicked.AddListener(MakeListener<&UiCafeWindowPresenter::OnTravel>(this));
    v->TakeIncomeButtonClicked.AddListener(MakeListener<&UiCafeWindowPresenter::OnTakeIncome>(this));
    v->TakeIncomeRWButtonClicked.AddListener(MakeListener<&UiCafeWindowPresenter::OnTakeIncomeRewarded>(this));
  }
  if (auto* m = _model.TryGet()) {
    m->Visible.AddListener(MakeListener<&UiCafeWindowPresenter::OnVisible>(this));
    m->CurrentData.AddListener(MakeListener<&UiCafeWindowPresenter::OnData>(this));
  }
}

void UiCafeWindowPresenter::OnDisable() {
  if (auto* v = _view.TryGet()) {
    v->TravelButtonClicked.RemoveListener(MakeListener<&UiCafeWindowPresenter::OnTravel>(this));
    v->TakeIncomeButtonClicked.RemoveListener(MakeListener<&UiCafeWindowPresenter::OnTakeIncome>(this));
    v->TakeIncomeRWButtonClicked.RemoveListener(MakeListener<&UiCafeWindowPresenter::OnTakeIncomeRewarded>(this));
  }
  if (auto* m = _model.TryGet()) {
    m->Visible.RemoveListener(MakeListener<&UiCafeWindowPresenter::OnVisible>(this));
    m->CurrentData.RemoveListener(MakeListener<&UiCafeWindowPresenter::OnData>(this));
  }
  // Disabling the presenter ends the card too, even if the window was never hidden, so the card
  // keeps no listener bound to this presenter.
  DisposeCard();
  Component::OnDisable();
}

void UiCafeWindowPresenter::OnData(CafeData* const& data) {
  auto* v = _view.TryGet();
  if (data == nullptr || v == nullptr) return;
  v->UpdateView(data->Icon(), data->PrestigeNode() != nullptr ? data->PrestigeNode()->Progress.Value() : 0);
}

// Can be called with no card present: the reference is then null and is merely reset.
// RefreshIncome and the take-income methods do nothing to the card or texts from here on.
void UiCafeWindowPresenter::DisposeCard() {
  if (auto* card = _passiveIncomeCard.TryGet()) {
    card->LabelCurrentAccumulations.RemoveListener(MakeListener<&UiCafeWindowPresenter::OnCardLabel>(this));
    engine::Destroy(&card->Owner());
  }
  _passiveIncomeCard = nullptr;
}

void UiCafeWindowPresenter::OnVisible(const bool& visible) {
  // Runs for showing as well as hiding, so a repeated show replaces the card instead of adding a
  // second one.
  DisposeCard();
  auto* m = _model.TryGet();
  if (!visible || m == nullptr) return;
  // Sent each time the window is shown, before it is known whether a card can be built.
  if (auto* analytics = ::Core::Analytics::ServiceBrioAnalytics::Container().Resolve(true))
    analytics->Send(Monetisation::Ads::EventRewardedSuggested(PassiveIncome));
  auto* cafe = m->CurrentData.Value();
  auto* map = LevelsMapModel::Container().Resolve(true);
  World::Looting::LootableDefinition* currency = nullptr;
  auto* tmpl = _passiveIncomeCardTemplate.TryGet();
  // The card needs the map's current currency; without it the window still opens, with its picture
  // and prestige but no card.
  if (cafe != nullptr && map != nullptr && tmpl != nullptr && map->TryGetCurrentLootableDefinition(currency) &&
      currency != nullptr) {
    auto* copy = engine::Instantiate(&tmpl->Owner(), &Owner());
    if (auto* card = copy->GetComponent<PassiveIncome::Core::ModelPassiveIncomeCard>()) {
      auto data = cafe->GetPassiveIncomeData();
      // The local variable is a copy, so setting the currency here doesn't change what the venue
      // holds.
      data.currencyDefinition = currency;
      card->Init(cafe->LevelIndex(), data);
      card->Refresh();
      // Stored before subscribing, because OnCardLabel reaches the card through this reference and
      // would return early while it is null.
      _passiveIncomeCard = card;
      card->LabelCurrentAccumulations.AddListener(MakeListener<&UiCafeWindowPresenter::OnCardLabel>(this));
    }
  }
  // Picture and prestige are read again on each show, so they are current even if the same venue
  // is opened twice.
  OnData(cafe);
}

void UiCafeWindowPresenter::OnCardLabel(const std::string& /*label*/) { RefreshIncome(); }

// Reads everything afresh from the card, which is why OnCardLabel can ignore the text it is given.
// If the card, view, map or currency is missing, the texts and buttons stay as they were.
void UiCafeWindowPresenter::RefreshIncome() {
  auto* card = _passiveIncomeCard.TryGet();
  auto* v = _view.TryGet();
  auto* map = LevelsMapModel::Container().Resolve(true);
  World::Looting::LootableDefinition* currency = nullptr;
  if (card == nullptr || v == nullptr || map == nullptr || !map->TryGetCurrentLootableDefinition(currency) ||
      currency == nullptr)
    return;
  v->UpdateIncomeView(card->LabelCurrentAccumulations.Value(), std::to_string(card->Data.capacity), currency->icon);
  v->UpdateIncomeButtonsActive(card->CanCollect.Value());
}

void UiCafeWindowPresenter::OnTakeIncome() {
  // The refresh after the command re-reads CanCollect, so the buttons needn't wait for the next
  // change of the card's label.
  if (auto* card = _passiveIncomeCard.TryGet()) card->BtnCollect.Emit();
  RefreshIncome();
}

void UiCafeWindowPresenter::OnTakeIncomeRewarded() {
  if (auto* card = _passiveIncomeCard.TryGet()) card->BtnRewarded.Emit();
  RefreshIncome();
}

void UiCafeWindowPresenter::OnTravel() {
  auto* m = _model.TryGet();
  auto* cafe = m != nullptr ? m->CurrentData.Value() : nullptr;
  if (cafe == nullptr) return;
  const int index = cafe->LevelIndex();
  // Hiding the window also runs OnVisible(false), which destroys the income card before the map is
  // taken down.
  m->Visible.SetValue(false);
  auto* map = LevelsMapModel::Container().Resolve(true);
  if (map != nullptr) {
    map->Hide();
    if (auto* ops = map->UiOperations()) {
      ops->HideMarker();
      ops->ClearSequences();
      ops->ClearRequiredLevelDisplays();
    }
    // Guards the lookup only: with 5 levels, indices 0 to 4 move the current spot, while 5 or -1
    // logs an error and the level change below still goes ahead.
    if (index >= 0 && index < static_cast<int>(map->LevelModels().size()))
      map->CurrentLevelPart.SetValue(&map->GetLevel(index));
    else
      engine::Console::LogError("UiCafeWindowPresenter: venue level " + std::to_string(index) + " has no spot on the map");
  }
  // Without a scene manager no scene is changed; only the current index is set.
  if (auto* scenes = ::Core::Services::ServiceSceneManager::Container().Resolve(true))
    scenes->ChangeLevel(index);
  else
    LevelsMapModel::SetCurrentIndex(index);
}

}  // namespace Modules::LevelsMap::UI
