#pragma once
// The one product popup and what opens it.
//
// UiPurchasesPopup: Setup decides by the counter node and the chance rule
// whether the popup may open and, if so, loads the data; ForceSetup always
// allows it; OpenWindow opens only when allowed. A missing counter node counts
// as level 0 (so a booster without a launch counter is offered as on its first
// run).
// ShowNoAdsPopup: after an interstitial closes, the no-ads offer, once while
// its counter is 0 (the counter is raised each time it opens).
// ShowBoosterPopupAfterFirstAppearing: the booster's product when a run of it
// ends, from the _minLaunchCount-th launch on.
// UiNoAdsButton*, CanvasNoAdsButton: the no-ads button, shown from the first
// automatic no-ads offer until no ads are owned; it hides while the popup is open.

#include <cstdint>
#include <memory>
#include <string>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Asset.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/UI.h"
#include "meta/boosters/ServiceBoosterStateTracker.h"
#include "monetisation/shop/PurchaseDefinition.h"

namespace Modules::InAppPurchases {

struct PurchasePopupData {
  engine::Ref<::Modules::InAppPurchases::PurchaseDefinition> _definition;
  engine::Ref<engine::Sprite> _icon;
  std::string _popupTitle;
  std::string _purchaseTitle;
  std::string _purchaseDescription;

  ::Modules::InAppPurchases::PurchaseDefinition* Definition() const { return _definition.TryGet(); }
  const engine::Ref<engine::Sprite>& Icon() const { return _icon; }
  const std::string& PopupTitle() const { return _popupTitle; }
  const std::string& PurchaseTitle() const { return _purchaseTitle; }
  const std::string& PurchaseDescription() const { return _purchaseDescription; }
  friend bool operator==(const PurchasePopupData&, const PurchasePopupData&) = default;
};

class PurchasePopupDataContainer : public engine::Asset {
  BRIO_ASSET(PurchasePopupDataContainer)

 public:
  PurchasePopupData _purchasePopupData;
};

enum class ShowPopupChanceType : int { Custom = 0, EverySecond = 1 };

class UiPurchasesPopup : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiPurchasesPopup, ::Core::MVVM::AViewModel)

 public:
  ShowPopupChanceType _showPopupChanceType = ShowPopupChanceType::Custom;
  float _showPopupChance = 0.5f;
  BRIO_FIELDS(_showPopupChanceType, _showPopupChance)

  // Each Setup shows its own copy of the data: the observed record changes by identity.
  ::Core::MVVM::ObservableData<std::shared_ptr<const PurchasePopupData>> CurrentPurchaseData{nullptr};
  ::Core::MVVM::ObservableData<bool> Visible{false};
  ::Core::MVVM::ObservableCommand<> CloseButton;

  static ::Core::DependencyManagement::SingleContainer<UiPurchasesPopup>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<UiPurchasesPopup>();
  }

  UiPurchasesPopup() { BRIO_EXPOSE(CurrentPurchaseData, Visible, CloseButton); }

  bool CanShow() const { return _canShow; }
  bool CheckForPossibility(const ::Core::Progression::ProgressionNode* counter, bool first) const;
  void Setup(const PurchasePopupData& data, const ::Core::Progression::ProgressionNode* counter, bool first);
  void ForceSetup(const PurchasePopupData& data);
  void OpenWindow();
  void CloseWindow();

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  bool _canShow = true;
};

class UiPurchasesPopupView : public engine::Component {
  BRIO_COMPONENT(UiPurchasesPopupView, engine::Component)

 public:
  engine::Ref<engine::Image> _icon;
  engine::Ref<engine::Button> _purchaseButton;
  engine::Ref<engine::TextLabel> _popupTitle;
  engine::Ref<engine::TextLabel> _purchaseTitle;
  engine::Ref<engine::TextLabel> _purchaseDescription;
  engine::Ref<engine::TextLabel> _purchaseButtonText;
  BRIO_FIELDS(_icon, _purchaseButton, _popupTitle, _purchaseTitle, _purchaseDescription, _purchaseButtonText)

  ::Core::MVVM::ObservableCommand<> ButtonClicked;

  void UpdateView(const PurchasePopupData& data);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<engine::Button> listened_;
  std::uint64_t token_ = 0;
};

class UiPurchasesPopupPresenter : public engine::Component {
  BRIO_COMPONENT(UiPurchasesPopupPresenter, engine::Component)

 public:
  engine::Ref<UiPurchasesPopup> _popup;
  engine::Ref<UiPurchasesPopupView> _popupView;
  BRIO_FIELDS(_popup, _popupView)

  void OnData(const std::shared_ptr<const PurchasePopupData>& data);
  void OnTake();
  void OnPurchaseCompleted(PurchaseDefinition* const& product);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  engine::Ref<UiPurchasesPopup> popup_;
  engine::Ref<UiPurchasesPopupView> view_;
  bool shopSubscribed_ = false;
};

class ShowNoAdsPopup : public ::Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ShowNoAdsPopup, ::Core::MVVM::BrioBehaviour)

 public:
  engine::Ref<PurchasePopupDataContainer> _purchasePopupData;
  engine::Ref<::Core::Progression::ProgressionNode> _noAdsNode;
  engine::Ref<::Core::Progression::ProgressionNode> _counter;
  BRIO_FIELDS(_purchasePopupData, _noAdsNode, _counter)

  void OnInterstitialClosed();

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

class ShowBoosterPopupAfterFirstAppearing : public ::Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ShowBoosterPopupAfterFirstAppearing, ::Core::MVVM::BrioBehaviour)

 public:
  int _minLaunchCount = 1;
  PurchasePopupData _purchasePopupData;
  engine::Ref<::Modules::Boosters::ServiceBoosterStateTracker> _boosterStateTracker;
  BRIO_FIELDS(_minLaunchCount, _purchasePopupData, _boosterStateTracker)

  ::Modules::Boosters::Core::BoosterDefinition* Booster() const;
  void OnStatusChanged(const ::Modules::Boosters::BoosterStateTrackerPayload& payload);

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  engine::Ref<::Modules::Boosters::ServiceBoosterStateTracker> subscribed_;
};

class UiNoAdsButtonModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiNoAdsButtonModel, ::Core::MVVM::AViewModel)

 public:
  ::Core::MVVM::ObservableData<bool> Visible{true};
  UiNoAdsButtonModel() { BRIO_EXPOSE(Visible); }
};

class UiNoAdsButtonView : public engine::Component {
  BRIO_COMPONENT(UiNoAdsButtonView, engine::Component)

 public:
  engine::Ref<engine::Button> _button;
  BRIO_FIELDS(_button)

  ::Core::MVVM::ObservableCommand<> Clicked;
  // A click of the button while this view is enabled.
  void Click();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<engine::Button> listened_;
  std::uint64_t token_ = 0;
};

class UiNoAdsButtonPresenter : public engine::Component {
  BRIO_COMPONENT(UiNoAdsButtonPresenter, engine::Component)

 public:
  engine::Ref<PurchasePopupDataContainer> _dataContainer;
  engine::Ref<UiNoAdsButtonModel> _buttonModel;
  engine::Ref<UiNoAdsButtonView> _buttonView;
  BRIO_FIELDS(_dataContainer, _buttonModel, _buttonView)

  void OnPopupVisible(const bool& visible);
  void OnClicked();

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  engine::Ref<UiPurchasesPopup> popup_;
  engine::Ref<UiNoAdsButtonView> view_;
};

class CanvasNoAdsButton : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(CanvasNoAdsButton, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<::Core::Progression::ProgressionNode> _noAdsNode;
  engine::Ref<::Core::Progression::ProgressionNode> _noAdsCounterNode;
  BRIO_FIELDS(_noAdsNode, _noAdsCounterNode)

  void Refresh();

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  engine::Ref<::Core::Progression::ProgressionNode> noAds_;
  engine::Ref<::Core::Progression::ProgressionNode> counter_;
};

}  // namespace Modules::InAppPurchases
