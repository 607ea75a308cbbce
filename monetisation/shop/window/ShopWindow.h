#pragma once
// The shop window: tabs of card templates (the common tabs authored on the
// window, plus what the current level scene adds while it is loaded), one tab
// button per tab that still holds a card to use, and the cards of the current
// tab (or of every tab in the one-tab layout), made from their templates.
//
// Cards answer IsUnlocked / IsPerformed on the templates themselves, so which
// tabs qualify is known without making a card. A card is usable when it is not
// performed and unlocked (IsPerformed is asked first).
//
// The cards are destroyed at once on every rebuild, often from inside a card's
// own click (take a product -> the service refreshes the window -> the tab is
// rebuilt): nothing here touches a card after asking for its destruction, and
// a card's listeners die with it.
//
// When no tab holds a usable card, no tab is chosen: CurrentTab is none, no
// tab is focused and no card is shown.

#include <memory>
#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/BrioLocator.h"
#include "core/services/locator/SingleContainer.h"
#include "core/tween/EZQueue.h"
#include "engine/Asset.h"
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/UI.h"
#include "meta/rechargeable/RechargeableActions.h"
#include "meta/upgrades/IClosableShopWindow.h"
#include "monetisation/shop/IShopWindow.h"
#include "monetisation/shop/InAppPurchaseService.h"

namespace Modules::InAppPurchases {

class ShopTab;
class UiShopWindow;

class ShopCardModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(ShopCardModel, ::Core::MVVM::AViewModel)

 public:
  virtual bool IsUnlocked() const = 0;
  virtual bool IsPerformed() const = 0;
  bool IsUsable() const { return !IsPerformed() && IsUnlocked(); }
};

// A card made of other cards (its direct cards only).
class ShopCardGroup : public ShopCardModel {
  BRIO_COMPONENT(ShopCardGroup, ShopCardModel)

 public:
  std::vector<engine::Ref<ShopCardModel>> _cards;
  BRIO_FIELDS(_cards)

  const std::vector<engine::Ref<ShopCardModel>>& Cards() const { return _cards; }
  bool IsUnlocked() const override;
  bool IsPerformed() const override;
};

// A heading inside a tab: it stands while another card of its tab does.
class ShopCardsSeparator : public ShopCardModel {
  BRIO_COMPONENT(ShopCardsSeparator, ShopCardModel)

 public:
  engine::Ref<ShopTab> _connectedTab;
  BRIO_FIELDS(_connectedTab)

  bool IsUnlocked() const override;
  bool IsPerformed() const override;
};

enum class ShopTabGrid : int { Vertical = 0, Cell = 1 };

class ShopTab : public engine::Asset {
  BRIO_ASSET(ShopTab)

 public:
  ShopTabGrid _grid = ShopTabGrid::Vertical;
  std::string _title;
  engine::Ref<engine::Sprite> _sprite;
  std::vector<engine::Ref<ShopCardModel>> _cardModels;

  // Shared by everything that shows the tab; not stored.
  ::Core::MVVM::ObservableData<bool> IsFocused{false};

  ShopTabGrid Grid() const { return _grid; }
  const std::string& Title() const { return _title; }
  engine::Ref<engine::Sprite> Sprite() const { return _sprite; }
  const std::vector<engine::Ref<ShopCardModel>>& CardModels() const { return _cardModels; }
  // Asks the registered window (required).
  bool IsUnlocked() const;
};

// One tab's worth of card templates. Compared by identity: the window's sets
// hold these records through shared_ptr.
struct ShopContentData {
  engine::Ref<::Modules::InAppPurchases::ShopTab> _shopTab;  // read as Tab()
  std::vector<engine::Ref<ShopCardModel>> _contents;

  ShopContentData() = default;
  // No tab leaves both empty; no cards takes the tab's own.
  explicit ShopContentData(ShopTab* tab, std::vector<engine::Ref<ShopCardModel>> cards = {});

  ::Modules::InAppPurchases::ShopTab* Tab() const { return _shopTab.TryGet(); }
  const std::vector<engine::Ref<ShopCardModel>>& Contents() const { return _contents; }
};
using ShopContentDataPtr = std::shared_ptr<ShopContentData>;

// A card shown in the window: the made card and the content it came from.
struct ShopContentCell {
  engine::Ref<::Modules::InAppPurchases::ShopCardModel> Model;
  ShopContentDataPtr RootData;
};

class UiShopWindow : public ::Core::MVVM::AViewModel,
                     public IShopWindow,
                     public ::Modules::Progression::UIProgressionList::IClosableShopWindow {
  BRIO_COMPONENT(UiShopWindow, ::Core::MVVM::AViewModel)

 public:
  bool _composeInOneTab = false;
  engine::Ref<ShopTab> _defaultTab;
  std::vector<engine::Ref<ShopTab>> _allTabs;
  engine::Ref<engine::RectTransform> _contentParent;
  engine::Ref<engine::RectTransform> _contentGridParent;
  BRIO_FIELDS(_composeInOneTab, _defaultTab, _allTabs, _contentParent, _contentGridParent)

  ::Core::MVVM::ObservableData<bool> Visible{false};
  ::Core::MVVM::ObservableCommand<> ContentDataChanged;
  ::Core::MVVM::ObservableCommand<> ContentUpdated;
  ::Core::MVVM::ObservableCommand<> TabSetInitiated;
  ::Core::MVVM::ObservableCommand<> CloseButton;

  UiShopWindow() { BRIO_EXPOSE(Visible, ContentDataChanged, ContentUpdated, TabSetInitiated, CloseButton); }

  static ::Core::DependencyManagement::SingleContainer<UiShopWindow>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<UiShopWindow>();
  }

  ShopTab* DefaultTab() const { return _defaultTab.TryGet(); }
  ShopTab* CurrentTab() const { return _currentTab.TryGet(); }
  const std::vector<ShopContentDataPtr>& AllContentData() const { return _allContentData; }
  const std::vector<ShopContentDataPtr>& LocalContentData() const { return _localContentData; }
  const std::vector<ShopContentCell>& InstantiatedContent() const { return _instantiatedContent; }
  const std::vector<engine::Ref<RechargeableActions::RechargeableActionDefinition>>& DailyRewardDefinitions() const {
    return _dailyRewardDefinitions;
  }

  void TouchVisible() override { Visible.Touch(); }
  void CloseWindow() override { Visible.SetValue(false); }

  // Emits TabSetInitiated; outside the one-tab layout the current tab again
  // changes nothing else. Null chooses no tab.
  void SetTab(ShopTab* tab);
  void SetDefaultTab();
  bool IsTabUnlocked(const ShopTab* tab) const;
  bool HasDailyReward() const;
  void AddContent(const std::vector<ShopContentDataPtr>& contents, std::vector<ShopContentDataPtr>& target);
  void AddLocalContentData(const std::vector<ShopContentDataPtr>& contents);
  void RemoveLocalContentData();
  void FetchDailyRewards(const std::vector<ShopContentDataPtr>& contents);
  void UpdateContent();
  // Throws std::out_of_range for a tab grid outside Vertical and Cell.
  void InstantiateContent(const std::vector<ShopContentDataPtr>& contents);

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;

 private:
  void Initialize();
  void OnCloseButton() { CloseWindow(); }
  void OnContentDataChanged() { UpdateContent(); }
  void AddDailyReward(const ShopCardModel* card);

  engine::Ref<ShopTab> _currentTab;
  std::vector<ShopContentDataPtr> _allContentData;
  std::vector<ShopContentDataPtr> _commonContentData;
  std::vector<ShopContentDataPtr> _localContentData;
  std::vector<ShopContentCell> _instantiatedContent;
  std::vector<engine::Ref<RechargeableActions::RechargeableActionDefinition>> _dailyRewardDefinitions;
};

// On a level scene: its cards join the window from its start to its end.
class UiShopWindowLocalContent : public engine::Component {
  BRIO_COMPONENT(UiShopWindowLocalContent, engine::Component)

 public:
  std::vector<ShopContentDataPtr> _localShopContent;
  BRIO_FIELDS(_localShopContent)

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  bool _added = false;
};

class UiShopTabModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiShopTabModel, ::Core::MVVM::AViewModel)

 public:
  ::Core::MVVM::ObservableCommand<> Initialized;

  UiShopTabModel() { BRIO_EXPOSE(Initialized); }

  ShopTab* GetShopTab() const { return _shopTab.TryGet(); }
  void SetShopTab(ShopTab* tab) { _shopTab = engine::Ref<ShopTab>(tab); }
  void Initialize(ShopTab* tab);

 private:
  engine::Ref<ShopTab> _shopTab;
};

class UiShopTabView : public engine::Component {
  BRIO_COMPONENT(UiShopTabView, engine::Component)

 public:
  engine::Vector3 _positionOnSelected{0.f, 0.f, 0.f};
  float _animationDuration = 0.4f;
  engine::Ref<engine::Transform> _transformToAnimate;
  engine::Ref<engine::Button> _button;
  engine::Ref<engine::TextLabel> _title;
  engine::Ref<engine::Image> _background;
  BRIO_FIELDS(_positionOnSelected, _animationDuration, _transformToAnimate, _button, _title, _background)

  ::Core::MVVM::ObservableCommand<> ButtonClicked;

  const engine::Vector3& DefaultPosition() const { return _defaultPosition; }
  void Select(bool immediate) { MoveImage(_positionOnSelected, immediate); }
  void Unselect(bool immediate) { MoveImage(_defaultPosition, immediate); }
  // The animated move runs on the line from the local origin to the target.
  void MoveImage(const engine::Vector3& target, bool immediate);
  void Show(const ShopTab& tab);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::Vector3 _defaultPosition{0.f, 0.f, 0.f};
  std::shared_ptr<::Core::Tween::EZQueue> _lastEzQueue;
  engine::UiEvent::ListenerId _click = 0;
};

class UiShopTabPresenter : public engine::Component {
  BRIO_COMPONENT(UiShopTabPresenter, engine::Component)

 public:
  engine::Ref<UiShopTabModel> _model;
  engine::Ref<UiShopTabView> _view;
  BRIO_FIELDS(_model, _view)

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnInitialized() { OnModelInitialized(false); }
  void OnModelInitialized(bool immediate);
  void OnFocus(const bool& focused);
  void OnClicked();

  engine::Ref<UiShopWindow> _uiShopWindow;
  engine::Ref<ShopTab> _focusTab;  // the tab whose focus it follows
};

class UiShopWindowView : public engine::Component {
  BRIO_COMPONENT(UiShopWindowView, engine::Component)

 public:
  engine::Ref<UiShopTabModel> _tabPrefab;
  engine::Ref<engine::RectTransform> _tabsParent;
  BRIO_FIELDS(_tabPrefab, _tabsParent)

  const std::vector<engine::Ref<ShopTab>>& RequiredTabs() const { return _requiredTabs; }
  const std::vector<engine::Ref<UiShopTabModel>>& InstantiatedTabButtons() const { return _instantiatedTabButtons; }
  // Rebuilds the tab buttons: one per tab of the content, each once, in the
  // order met, for the tabs that are unlocked.
  void UpdateView(const std::vector<ShopContentDataPtr>& contents);

 private:
  std::vector<engine::Ref<ShopTab>> _requiredTabs;
  std::vector<engine::Ref<UiShopTabModel>> _instantiatedTabButtons;
};

class UiShopWindowPresenter : public engine::Component {
  BRIO_COMPONENT(UiShopWindowPresenter, engine::Component)

 public:
  engine::Ref<UiShopWindow> _model;
  engine::Ref<UiShopWindowView> _view;
  BRIO_FIELDS(_model, _view)

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnStart() override;
  void OnDisable() override;

 private:
  void OnVisibleChanged(const bool& visible);
  void OnPurchaseCompleted(PurchaseDefinition* const& definition);
  void RedrawTabs();

  engine::Ref<InAppPurchaseService> _inAppPurchaseService;
};

class UiShopButton : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiShopButton, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<::Core::Progression::ProgressionNode> _node;
  engine::Ref<engine::Button> _button;
  BRIO_FIELDS(_node, _button)

  UiShopButton();

  static ::Core::DependencyManagement::SingleContainer<UiShopButton>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<UiShopButton>();
  }

  // The node's level, for the bindings of the button's layout; none without a node.
  ::Core::MVVM::ObservableData<int>* NodeLevel() const;
  engine::Button* Button() const { return _button.TryGet(); }

 protected:
  void OnCreate() override;
  void OnDestroy() override;
};

class UiShopButtonPresenter : public engine::Component {
  BRIO_COMPONENT(UiShopButtonPresenter, engine::Component)

 public:
  engine::Ref<UiShopButton> _uiShopButton;
  BRIO_FIELDS(_uiShopButton)

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnVisible(const bool& visible);

  engine::Ref<UiShopWindow> _uiShopWindow;
  engine::Ref<engine::Button> _button;
  engine::UiEvent::ListenerId _click = 0;
};

// The holder the shop service activates at start.
class CanvasShopButton : public ::Core::MVVM::AViewModel, public IShopButtonCanvas {
  BRIO_COMPONENT(CanvasShopButton, ::Core::MVVM::AViewModel)

 public:
  engine::Ref<UiShopButton> _uiShopButton;
  BRIO_FIELDS(_uiShopButton)

  static ::Core::DependencyManagement::SingleContainer<CanvasShopButton>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<CanvasShopButton>();
  }

  engine::Button* Button() const;

 protected:
  void OnCreate() override;
  void OnDestroy() override;
};

// Active exactly while some daily action found on the window's cards is ready.
// It follows the actions it found at its start.
class SetActiveByDailyRewardAvailability : public engine::Component {
  BRIO_COMPONENT(SetActiveByDailyRewardAvailability, engine::Component)

 public:
  engine::Ref<UiShopWindow> _uiShopWindow;
  BRIO_FIELDS(_uiShopWindow)

  void UpdateActive();

 protected:
  void OnStart() override;
  void OnDestroy() override;

 private:
  std::vector<engine::Ref<RechargeableActions::RechargeableActionDefinition>> _subscribed;
};

// Active exactly while its tab holds a usable card (separators aside), checked
// whenever a tab is chosen. It listens only while active: once it has switched
// itself off, only something else can wake it.
class SetActiveByShopTabCompletedStatus : public engine::Component {
  BRIO_COMPONENT(SetActiveByShopTabCompletedStatus, engine::Component)

 public:
  engine::Ref<ShopTab> _connectedTab;
  BRIO_FIELDS(_connectedTab)

  void UpdateActive();

 protected:
  void OnEnable() override;
  void OnStart() override;
  void OnDisable() override;

 private:
  engine::Ref<UiShopWindow> _uiShopWindow;
};

}  // namespace Modules::InAppPurchases
