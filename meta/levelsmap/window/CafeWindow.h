/*
 * Splits the venue window into a model that holds the chosen venue and visibility, a view that
 * alone touches the widgets, and a presenter that links the two. State flows from model through
 * presenter to view, and clicks flow back as the view's commands. The model is registered from
 * creation to destruction, while view and presenter hold their listeners only between enable and
 * disable.
 */
#pragma once
// The venue window: the venue's picture and prestige level, its passive-income
// card (paid in the money of the venue the player is in) and the travel
// button. The card lives while the window is visible.

#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/BrioLocator.h"
#include "core/services/startup/ModelWindow.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/UI.h"
#include "meta/levelsmap/CafeData.h"
#include "meta/passiveincome/ModelPassiveIncomeCard.h"

namespace Modules::LevelsMap::UI {

// A window model, so the map's drag block can hold it as its token.
class UiCafeWindowModel : public ::Core::Services::ModelWindow {
  BRIO_COMPONENT(UiCafeWindowModel, ::Core::Services::ModelWindow)

 public:
  ::Core::MVVM::ObservableData<CafeData*> CurrentData{nullptr};
  ::Core::MVVM::ObservableCommand<> CloseButton;

  // Filled in OnCreate and emptied in OnDestroy, so callers have to be ready for null outside that
  // span.
  static ::Core::DependencyManagement::SingleContainer<UiCafeWindowModel>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<UiCafeWindowModel>();
  }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  // Only lowers Visible; the presenter reacts by destroying the card. CurrentData keeps the last
  // venue.
  void OnClose() { Visible.SetValue(false); }
};

// Knows nothing of venues or cards: it is given finished texts and sprites and reports clicks as
// commands.
class UiCafeWindowView : public engine::Component {
  BRIO_COMPONENT(UiCafeWindowView, engine::Component)

 public:
  engine::Ref<engine::Image> _icon;
  // All of these receive the same sprite, so the currency can appear in several places of the
  // window.
  std::vector<engine::Ref<engine::Image>> _currencyIcons;
  engine::Ref<engine::TextLabel> _prestigeLevelOutput;
  engine::Ref<engine::TextLabel> _currentIncomeOutput;
  engine::Ref<engine::TextLabel> _maxIncomeOutput;
  engine::Ref<engine::Button> _travelButton;
  engine::Ref<engine::Button> _takeIncomeButton;
  engine::Ref<engine::Button> _takeIncomeRWButton;
  BRIO_FIELDS(_icon, _currencyIcons, _prestigeLevelOutput, _currentIncomeOutput, _maxIncomeOutput, _travelButton,
              _takeIncomeButton, _takeIncomeRWButton)

  ::Core::MVVM::ObservableCommand<> TravelButtonClicked;
  ::Core::MVVM::ObservableCommand<> TakeIncomeButtonClicked;
  ::Core::MVVM::ObservableCommand<> TakeIncomeRWButtonClicked;

  void UpdateView(engine::Ref<engine::Sprite> icon, int prestigeLevel);
  void UpdateIncomeView(const std::string& current, const std::string& maximum, engine::Ref<engine::Sprite> currency);
  void UpdateIncomeButtonsActive(bool active);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Each button paired with the id its AddListener returned, filled in OnEnable and used up in
  // OnDisable.
  std::vector<std::pair<engine::Ref<engine::Button>, engine::UiEvent::ListenerId>> _clicks;
};

class UiCafeWindowPresenter : public engine::Component {
  BRIO_COMPONENT(UiCafeWindowPresenter, engine::Component)

 public:
  // Sent with the rewarded-suggestion event. It shares its name with the namespace used below;
  // that works because a name before :: is looked up among namespaces and types only, not
  // variables.
  static constexpr const char* PassiveIncome = "PassiveIncome";

  engine::Ref<UiCafeWindowModel> _model;
  engine::Ref<UiCafeWindowView> _view;
  // Only copied, never shown or filled itself; the live copy is _passiveIncomeCard.
  engine::Ref<PassiveIncome::Core::ModelPassiveIncomeCard> _passiveIncomeCardTemplate;
  BRIO_FIELDS(_model, _view, _passiveIncomeCardTemplate)

  PassiveIncome::Core::ModelPassiveIncomeCard* Card() const { return _passiveIncomeCard.TryGet(); }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // The odd-looking parameter is a const reference to the observable's value, which is itself a
  // pointer and may be null.
  void OnData(CafeData* const& data);
  void OnVisible(const bool& visible);
  void OnCardLabel(const std::string& label);
  void OnTakeIncome();
  void OnTakeIncomeRewarded();
  void OnTravel();
  void DisposeCard();
  void RefreshIncome();
  // The live card; null while the window is hidden or when no card could be built.
  engine::Ref<PassiveIncome::Core::ModelPassiveIncomeCard> _passiveIncomeCard;
};

}  // namespace Modules::LevelsMap::UI
