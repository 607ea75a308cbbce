#pragma once
// Store offers: one product of the catalogue in a popup of its own.
//
// StoreOfferDefinition: the offer (its popup template, product and side button).
// StoreOffersContainer: every offer, found by guid.
// StoreOffersUtil: shows offers; a live popup of an offer is reused.
// StoreOfferButtonsModel: the side buttons left by offers closed without
//   taking them, kept in "App_OfferButtonsPath" as {"OfferGuids": [...]},
//   oldest first. At start owned offers are dropped, and the oldest one when the
//   stored list holds at least _maxButtonsCount guids (0: no limit). Guids
//   without an offer stay stored without a button.
// UiStoreOffersPopupModel / Presenter / View: the popup. Taking a product
//   anywhere removes its side buttons and closes and destroys every visible
//   popup showing it (or open while one of its buttons goes).

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/BrioLocator.h"
#include "core/utils/GuidAsset.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/Transform.h"
#include "engine/UI.h"
#include "monetisation/shop/PurchaseDefinition.h"

namespace Modules::InAppPurchases {

class UiStoreOffersPopupModel;
class StoreOfferButtonModel;

struct OfferButtonData {
  bool _isEnabled = true;
  engine::Ref<engine::Sprite> _icon;
  std::string _text;

  bool IsEnabled() const { return _isEnabled; }
  const engine::Ref<engine::Sprite>& Icon() const { return _icon; }
  const std::string& Text() const { return _text; }
  friend bool operator==(const OfferButtonData&, const OfferButtonData&) = default;
};

class StoreOfferDefinition : public ::Core::Utils::GuidAsset {
  BRIO_ASSET(StoreOfferDefinition)

 public:
  engine::Ref<UiStoreOffersPopupModel> _popupModel;
  engine::Ref<::Modules::InAppPurchases::PurchaseDefinition> _purchaseDefinition;
  ::Modules::InAppPurchases::OfferButtonData _offerButtonData;

  UiStoreOffersPopupModel* PopupModel() const { return _popupModel.TryGet(); }
  ::Modules::InAppPurchases::PurchaseDefinition* PurchaseDefinition() const { return _purchaseDefinition.TryGet(); }
  const ::Modules::InAppPurchases::OfferButtonData& OfferButtonData() const { return _offerButtonData; }
  // The product is owned (a missing product counts as not owned).
  bool ProductActive() const;
};

// The stored side-button list. Only OfferGuids is written; Offers is rebuilt at start.
struct OfferButtonsData {
  std::vector<std::string> OfferGuids;
  std::vector<engine::Ref<StoreOfferDefinition>> Offers;

  bool HasOffer(const StoreOfferDefinition* offer) const;
};
void to_json(nlohmann::ordered_json& j, const OfferButtonsData& d);
void from_json(const nlohmann::ordered_json& j, OfferButtonsData& d);
void to_json(nlohmann::json& j, const OfferButtonsData& d);
void from_json(const nlohmann::json& j, OfferButtonsData& d);

class StoreOffersContainer : public engine::Component {
  BRIO_COMPONENT(StoreOffersContainer, engine::Component)

 public:
  std::vector<engine::Ref<StoreOfferDefinition>> _allOffers;
  BRIO_FIELDS(_allOffers)

  static ::Core::DependencyManagement::SingleContainer<StoreOffersContainer>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<StoreOffersContainer>();
  }

  const std::vector<engine::Ref<StoreOfferDefinition>>& AllOffers() const { return _allOffers; }
  StoreOfferDefinition* GetOfferByGuid(const std::string& guid) const;

 protected:
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override { Container().Detach(this); }
};

class StoreOffersUtil {
 public:
  static ::Core::DependencyManagement::EntitySet<UiStoreOffersPopupModel>& PopupModels() {
    return ::Core::DependencyManagement::BrioLocator::Set<UiStoreOffersPopupModel>();
  }
  static bool TryShowOffer(StoreOfferDefinition* offer);
  static void ShowOffer(StoreOfferDefinition* offer);
  // The live popup showing the offer (newest first), else a new one from its template.
  static UiStoreOffersPopupModel* GetOrCreatePopupModel(StoreOfferDefinition* offer);
};

class StoreOfferButtonModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(StoreOfferButtonModel, ::Core::MVVM::AViewModel)

 public:
  ::Core::MVVM::ObservableData<engine::Ref<StoreOfferDefinition>> CurrentData{engine::Ref<StoreOfferDefinition>()};
  ::Core::MVVM::ObservableCommand<> Clicked;

  StoreOfferButtonModel() { BRIO_EXPOSE(CurrentData, Clicked); }
};

class StoreOfferButtonView : public engine::Component {
  BRIO_COMPONENT(StoreOfferButtonView, engine::Component)

 public:
  engine::Ref<engine::Image> _icon;
  engine::Ref<engine::TextLabel> _text;
  BRIO_FIELDS(_icon, _text)

  void UpdateView(const engine::Ref<engine::Sprite>& icon, const std::string& text);
};

class StoreOfferButtonPresenter : public engine::Component {
  BRIO_COMPONENT(StoreOfferButtonPresenter, engine::Component)

 public:
  engine::Ref<StoreOfferButtonModel> _model;
  engine::Ref<StoreOfferButtonView> _view;
  BRIO_FIELDS(_model, _view)

  void OnData(const engine::Ref<StoreOfferDefinition>& offer);
  void OnClicked();

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  engine::Ref<StoreOfferButtonModel> subscribed_;
};

class StoreOfferButtonsModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(StoreOfferButtonsModel, ::Core::MVVM::AViewModel)

 public:
  static constexpr const char* OfferButtonsPath = "App_OfferButtonsPath";

  int _maxButtonsCount = 2;
  engine::Ref<engine::Transform> _buttonsRoot;
  engine::Ref<StoreOfferButtonModel> _buttonPrefab;
  BRIO_FIELDS(_maxButtonsCount, _buttonsRoot, _buttonPrefab)

  ::Core::MVVM::ObservableData<std::shared_ptr<OfferButtonsData>> ButtonsData{nullptr};

  static ::Core::DependencyManagement::SingleContainer<StoreOfferButtonsModel>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<StoreOfferButtonsModel>();
  }

  StoreOfferButtonsModel() { BRIO_EXPOSE(ButtonsData); }

  // The buttons shown, in creation order (dead ones left out).
  std::vector<StoreOfferButtonModel*> Buttons() const;

  void Add(StoreOfferDefinition* offer);
  void Remove(StoreOfferDefinition* offer);
  void InstantiateButtons();
  void InstantiateButton(StoreOfferDefinition* offer);
  void RemoveButton(StoreOfferButtonModel* button);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  OfferButtonsData& Data();
  std::vector<engine::Ref<StoreOfferButtonModel>> _instantiatedButtons;
};

class UiStoreOffersPopupModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiStoreOffersPopupModel, ::Core::MVVM::AViewModel)

 public:
  ::Core::MVVM::ObservableData<bool> Visible{false};
  ::Core::MVVM::ObservableData<engine::Ref<StoreOfferDefinition>> CurrentData{engine::Ref<StoreOfferDefinition>()};
  ::Core::MVVM::ObservableCommand<> InitiatePurchase;
  ::Core::MVVM::ObservableCommand<> ClosePopup;
  ::Core::MVVM::ObservableCommand<> PurchaseCompleted;

  UiStoreOffersPopupModel() { BRIO_EXPOSE(Visible, CurrentData, InitiatePurchase, ClosePopup, PurchaseCompleted); }

  StoreOfferDefinition* Offer() const { return CurrentData.Value().TryGet(); }

  void OnClose() { Visible.SetValue(false); }
  void OnPurchaseCompleted();

 protected:
  void OnCreate() override;
  void OnDestroy() override;
};

class UiStoreOffersPopupView : public engine::Component {
  BRIO_COMPONENT(UiStoreOffersPopupView, engine::Component)

 public:
  engine::Ref<engine::Image> _icon;
  engine::Ref<engine::TextLabel> _text;
  BRIO_FIELDS(_icon, _text)

  void UpdateView(const StoreOfferDefinition* offer);
};

class UiStoreOffersPopupPresenter : public engine::Component {
  BRIO_COMPONENT(UiStoreOffersPopupPresenter, engine::Component)

 public:
  engine::Ref<UiStoreOffersPopupView> _view;
  engine::Ref<UiStoreOffersPopupModel> _model;
  BRIO_FIELDS(_view, _model)

  void OnInitiatePurchase();
  void OnClosePopup();
  void OnShopPurchaseCompleted(PurchaseDefinition* const& product);
  void OnData(const engine::Ref<StoreOfferDefinition>& offer);

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  void RemoveOffer(StoreOfferDefinition* offer);
  engine::Ref<UiStoreOffersPopupModel> subscribed_;
  bool shopSubscribed_ = false;
};

}  // namespace Modules::InAppPurchases
