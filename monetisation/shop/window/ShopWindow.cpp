/*
 * Keeps the shop's content as shared pairs of a tab and its cards, turns the current tab into live
 * card copies, and keeps tab buttons, the shop button and the indicators in step with it. Content
 * from the window's own tabs and from local sources goes into one list, and local content is also
 * tracked apart so that it can be withdrawn. Choosing a tab destroys the old cards and creates new
 * ones, while the window presenter rebuilds the buttons when content, visibility or purchases
 * change. Creating or destroying a card can lead back into the window, so lists are swapped out or
 * copied before such loops.
 */
#include "monetisation/shop/window/ShopWindow.h"

#include <algorithm>
#include <stdexcept>

#include "core/mvvm/Listener.h"
#include "core/tween/EZData.h"
#include "engine/Console.h"
#include "engine/Object.h"
#include "engine/World.h"

namespace Modules::InAppPurchases {

using ::Core::MVVM::MakeListener;
using RechargeableActions::RechargeableActionDefinition;
using RechargeableActions::RechargeableActionModel;

namespace {

template <class T>
bool Contains(const std::vector<T>& v, const T& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// Keeps the order of first insertion. Shared content is compared by pointer, so two separate
// content objects for the same tab are both kept.
template <class T>
void AddOnce(std::vector<T>& v, const T& x) {
  if (!Contains(v, x)) v.push_back(x);
}

// std::remove shifts the kept elements forward and erase cuts off the tail. The value must not be
// an element of the same vector, because it could be overwritten during the shift.
template <class T>
void RemoveAll(std::vector<T>& v, const T& x) {
  v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

bool IsSeparator(const ShopCardModel* card) { return dynamic_cast<const ShopCardsSeparator*>(card) != nullptr; }

}  // namespace

// --- cards of structure --------------------------------------------------------

bool ShopCardGroup::IsUnlocked() const {
  // One unlocked card is enough to open the group; empty references are skipped.
  for (const auto& c : _cards)
    if (auto* card = c.TryGet(); card != nullptr && card->IsUnlocked()) return true;
  return false;
}

// Performed means that no live card is left to do, so an empty group counts as performed.
bool ShopCardGroup::IsPerformed() const {
  for (const auto& c : _cards)
    if (auto* card = c.TryGet(); card != nullptr && !card->IsPerformed()) return false;
  return true;
}

bool ShopCardsSeparator::IsUnlocked() const {
  auto* tab = _connectedTab.TryGet();
  if (tab == nullptr) return false;
  // Separators are left out because this one may sit among the cards of the tab it is connected
  // to, and asking it again would recurse without end.
  for (const auto& c : tab->_cardModels)
    if (auto* card = c.TryGet(); card != nullptr && !IsSeparator(card) && card->IsUnlocked()) return true;
  return false;
}

bool ShopCardsSeparator::IsPerformed() const {
  auto* tab = _connectedTab.TryGet();
  // Without a tab the separator is both locked and performed, so neither answer presents it as
  // something still to do.
  if (tab == nullptr) return true;
  for (const auto& c : tab->_cardModels)
    if (auto* card = c.TryGet(); card != nullptr && !IsSeparator(card) && !card->IsPerformed()) return false;
  return true;
}

// Asks the window rather than the tab's own card list, because content added locally for this tab
// counts too.
bool ShopTab::IsUnlocked() const { return UiShopWindow::Container().Resolve()->IsTabUnlocked(this); }

ShopContentData::ShopContentData(::Modules::InAppPurchases::ShopTab* tab, std::vector<engine::Ref<ShopCardModel>> cards) {
  if (tab == nullptr) return;
  _shopTab = engine::Ref<::Modules::InAppPurchases::ShopTab>(tab);
  // An empty card list means the tab's own cards. With a null tab the content stays empty and
  // belongs to no tab.
  _contents = cards.empty() ? tab->_cardModels : std::move(cards);
}

// --- window -----------------------------------------------------------------------

void UiShopWindow::OnCreate() {
  AViewModel::OnCreate();
  // The content is filled in before the window is attached to its containers, so whoever resolves
  // it finds the tabs already there.
  Initialize();
  Container().Attach(this);
  IShopWindow::Container().Attach(this);
  IClosableShopWindow::Container().Attach(this);
  CloseButton.AddListener(MakeListener<&UiShopWindow::OnCloseButton>(this));
}

// Takes the default tab without asking whether it is unlocked; the presenter makes that check when
// the window becomes visible.
void UiShopWindow::OnStart() { SetTab(DefaultTab()); }

void UiShopWindow::OnDestroy() {
  Container().Detach(this);
  IShopWindow::Container().Detach(this);
  IClosableShopWindow::Container().Detach(this);
  CloseButton.RemoveListener(MakeListener<&UiShopWindow::OnCloseButton>(this));
  ContentDataChanged.RemoveListener(MakeListener<&UiShopWindow::OnContentDataChanged>(this));
  AViewModel::OnDestroy();
}

void UiShopWindow::Initialize() {
  std::vector<ShopContentDataPtr> common;
  for (const auto& t : _allTabs)
    if (auto* tab = t.TryGet()) common.push_back(std::make_shared<ShopContentData>(tab));
  AddContent(common, _commonContentData);
  FetchDailyRewards(_commonContentData);
  // Subscribed after the first AddContent: the common content builds no cards yet.
  ContentDataChanged.AddListener(MakeListener<&UiShopWindow::OnContentDataChanged>(this));
}

// Each content is entered in the full list and in the caller's list, at most once in either. The
// signal goes out once per call, after the whole batch, so listeners see the complete list.
void UiShopWindow::AddContent(const std::vector<ShopContentDataPtr>& contents, std::vector<ShopContentDataPtr>& target) {
  for (const auto& c : contents) {
    if (!c) continue;
    AddOnce(_allContentData, c);
    AddOnce(target, c);
  }
  ContentDataChanged.Emit();
}

void UiShopWindow::AddLocalContentData(const std::vector<ShopContentDataPtr>& contents) {
  AddContent(contents, _localContentData);
  // Scans the whole local list again, including earlier additions; AddOnce keeps their definitions
  // single.
  FetchDailyRewards(_localContentData);
}

// Looks at the authored card, not at a live copy, so a daily reward counts even if its tab has
// never been opened. The action model must sit on the card's own object.
void UiShopWindow::AddDailyReward(const ShopCardModel* card) {
  if (card == nullptr) return;
  auto* model = card->Owner().GetComponent<RechargeableActionModel>();
  if (model == nullptr || model->Definition() == nullptr) return;
  AddOnce(_dailyRewardDefinitions, model->_definition);
}

void UiShopWindow::FetchDailyRewards(const std::vector<ShopContentDataPtr>& contents) {
  for (const auto& content : contents) {
    if (!content) continue;
    for (const auto& c : content->_contents) {
      auto* card = c.TryGet();
      if (auto* group = dynamic_cast<ShopCardGroup*>(card)) {
        // One level down; the group's own object does not count.
        for (const auto& inner : group->_cards) AddDailyReward(inner.TryGet());
      } else {
        AddDailyReward(card);
      }
    }
  }
}

void UiShopWindow::SetTab(ShopTab* tab) {
  // Sent even when the same tab is chosen again and the method returns below. Listeners use it to
  // check their state anew after a purchase, when the tab itself may not change.
  TabSetInitiated.Emit();
  // With all content in one tab the cards are always rebuilt, since the chosen tab does not decide
  // which ones are shown.
  if (!_composeInOneTab && tab == CurrentTab()) return;
  // The old tab loses focus before the new one gains it, so their buttons are not selected
  // together.
  if (auto* previous = CurrentTab()) previous->IsFocused.SetValue(false);
  _currentTab = engine::Ref<ShopTab>(tab);
  if (tab != nullptr) tab->IsFocused.SetValue(true);
  UpdateContent();
}

void UiShopWindow::UpdateContent() {
  // Taken out first: a card's destruction may lead back here.
  std::vector<ShopContentCell> old;
  // From here the member list is empty, so a nested call finds no card to destroy a second time.
  old.swap(_instantiatedContent);
  for (auto& cell : old)
    if (auto* card = cell.Model.TryGet()) engine::DestroyNow(&card->Owner());
  InstantiateContent(_allContentData);
  ContentUpdated.Emit();
}

void UiShopWindow::InstantiateContent(const std::vector<ShopContentDataPtr>& contents) {
  ShopTab* current = CurrentTab();
  if (current == nullptr) return;  // no tab chosen: no cards
  engine::RectTransform* parent = nullptr;
  // In one-tab mode the cards of all content share one parent, in content order. Otherwise the
  // current tab's grid type picks the parent, and an unknown type throws before any card is made.
  if (_composeInOneTab) {
    parent = _contentParent.TryGet();
  } else {
    switch (current->_grid) {
      case ShopTabGrid::Vertical: parent = _contentParent.TryGet(); break;
      case ShopTabGrid::Cell: parent = _contentGridParent.TryGet(); break;
      default: throw std::out_of_range("ShopTabGrid " + std::to_string(static_cast<int>(current->_grid)));
    }
  }
  engine::Object* parentObject = parent != nullptr ? &parent->Owner() : nullptr;
  // A copy: a card made here may add content (and so rebuild) while it is created.
  const std::vector<ShopContentDataPtr> list = contents;
  for (const auto& content : list) {
    if (!content) continue;
    if (!_composeInOneTab && content->Tab() != current) continue;
    for (const auto& c : content->_contents) {
      auto* templateCard = c.TryGet();
      if (templateCard == nullptr) continue;
      auto* card = engine::InstantiateComponent(templateCard, parentObject);
      // The content is stored beside the card so that RemoveLocalContentData can later find the
      // cards that came from it.
      if (card != nullptr) _instantiatedContent.push_back({engine::Ref<ShopCardModel>(card), content});
    }
  }
}

// Searches all content of the tab, local content included, and one usable card is enough. A tab
// with no content is therefore locked.
bool UiShopWindow::IsTabUnlocked(const ShopTab* tab) const {
  if (tab == nullptr) return false;
  for (const auto& content : _allContentData) {
    if (!content || content->Tab() != tab) continue;
    for (const auto& c : content->_contents)
      if (auto* card = c.TryGet(); card != nullptr && card->IsUsable()) return true;
  }
  return false;
}

// Prefers the default tab, then the first usable one in content order. If the default is locked
// and the content lists tabs A (locked), B and C (both usable), B is chosen. With none usable,
// SetTab gets null and the window shows no cards.
void UiShopWindow::SetDefaultTab() {
  ShopTab* chosen = IsTabUnlocked(DefaultTab()) ? DefaultTab() : nullptr;
  for (std::size_t i = 0; chosen == nullptr && i < _allContentData.size(); ++i) {
    ShopTab* tab = _allContentData[i] ? _allContentData[i]->Tab() : nullptr;
    if (IsTabUnlocked(tab)) chosen = tab;
  }
  SetTab(chosen);
}

// True as soon as one known definition is out of cooldown; with no definitions the answer is
// false.
bool UiShopWindow::HasDailyReward() const {
  for (const auto& d : _dailyRewardDefinitions)
    if (auto* def = d.TryGet(); def != nullptr && !def->InCooldown.Value()) return true;
  return false;
}

void UiShopWindow::RemoveLocalContentData() {
  const std::vector<ShopContentDataPtr> local = _localContentData;  // a card's end may reach back here
  for (const auto& content : local) {
    // The matching cells leave the live list before any card is destroyed, so a destruction that
    // changes that list cannot upset the iteration.
    std::vector<ShopContentCell> gone;
    for (auto it = _instantiatedContent.begin(); it != _instantiatedContent.end();) {
      if (it->RootData == content) {
        gone.push_back(*it);
        it = _instantiatedContent.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& cell : gone) {
      auto* card = cell.Model.TryGet();
      if (card == nullptr) continue;
      if (auto* model = card->Owner().GetComponent<RechargeableActionModel>())
        RemoveAll(_dailyRewardDefinitions, model->_definition);
      engine::DestroyNow(&card->Owner());
    }
    RemoveAll(_allContentData, content);
  }
  _localContentData.clear();
}

void UiShopWindowLocalContent::OnStart() {
  auto* window = UiShopWindow::Container().Resolve();
  window->AddLocalContentData(_localShopContent);
  _added = true;
}

void UiShopWindowLocalContent::OnDestroy() {
  // An object destroyed before its start has added nothing, and removing would take away the local
  // content of others.
  if (!_added) return;
  // Resolved as optional, because the window may already be gone when a scene is torn down.
  if (auto* window = UiShopWindow::Container().Resolve(true)) window->RemoveLocalContentData();
}

// --- tab buttons --------------------------------------------------------------------

void UiShopTabModel::Initialize(ShopTab* tab) {
  // The tab is stored before the signal, because the presenter reads it back from the model when
  // it hears `Initialized`.
  SetShopTab(tab);
  Initialized.Emit();
}

void UiShopTabView::OnCreate() {
  // Remembered before any animation has moved the image.
  if (auto* t = _transformToAnimate.TryGet()) _defaultPosition = t->LocalPosition();
}

void UiShopTabView::OnEnable() {
  if (auto* b = _button.TryGet())
    _click = b->OnClick.AddListener([ref = engine::Ref<UiShopTabView>(this)] {
      if (auto* v = ref.TryGet()) v->ButtonClicked.Emit();
    });
}

void UiShopTabView::OnDisable() {
  if (auto* b = _button.TryGet(); b != nullptr && _click != 0) b->OnClick.RemoveListener(_click);
  // Cleared so that the id of a removed handler is not used again; enabling registers a new one.
  _click = 0;
}

void UiShopTabView::OnDestroy() {
  // A running tween writes to the image's transform, so it is stopped when the view goes.
  if (_lastEzQueue) _lastEzQueue->Clear();
  _lastEzQueue.reset();
}

void UiShopTabView::Show(const ShopTab& tab) {
  if (auto* t = _title.TryGet()) t->SetText(tab._title);
  if (auto* b = _background.TryGet()) b->SetSprite(tab._sprite);
}

void UiShopTabView::MoveImage(const engine::Vector3& target, bool immediate) {
  auto* image = _transformToAnimate.TryGet();
  if (image == nullptr) return;
  const engine::Vector3 d = image->LocalPosition() - target;
  // Compares the squared distance, so the limit of 1e-10 means about 0.00001 units: closer than
  // that, the image counts as already in place.
  if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f) return;
  if (immediate) {
    image->SetLocalPosition(target);
    return;
  }
  // Only one tween may drive the image; a previous one left running would write its own position
  // in the same frames.
  if (_lastEzQueue) _lastEzQueue->Clear();
  _lastEzQueue = ::Core::Tween::EZ::Spawn();
  _lastEzQueue->Tween(_animationDuration, [ref = _transformToAnimate, target](const ::Core::Tween::EZData& e) {
    // Progress is held between 0 and 1, so the image cannot overshoot. For a target of (0, 20, 0),
    // half-way progress puts it at (0, 10, 0).
    const float p = std::clamp(e.Linear, 0.f, 1.f);
    ref->SetLocalPosition(target * p);  // from the local origin
  });
}

void UiShopTabPresenter::OnCreate() { _uiShopWindow = engine::Ref<UiShopWindow>(UiShopWindow::Container().Resolve()); }

void UiShopTabPresenter::OnEnable() {
  auto* model = _model.TryGet();
  if (model == nullptr) return;
  // A button made by UpdateView is given its tab after it is instantiated, so it can be enabled
  // before it has one and must then wait for the signal. When it is enabled again later the tab is
  // known, and its state is set at once without animation.
  if (model->GetShopTab() != nullptr) OnModelInitialized(true);
  else model->Initialized.AddListener(MakeListener<&UiShopTabPresenter::OnInitialized>(this));
  if (auto* view = _view.TryGet()) view->ButtonClicked.AddListener(MakeListener<&UiShopTabPresenter::OnClicked>(this));
}

void UiShopTabPresenter::OnDisable() {
  if (auto* tab = _focusTab.TryGet()) tab->IsFocused.RemoveListener(MakeListener<&UiShopTabPresenter::OnFocus>(this));
  _focusTab = {};
  if (auto* model = _model.TryGet())
    model->Initialized.RemoveListener(MakeListener<&UiShopTabPresenter::OnInitialized>(this));
  if (auto* view = _view.TryGet())
    view->ButtonClicked.RemoveListener(MakeListener<&UiShopTabPresenter::OnClicked>(this));
}

void UiShopTabPresenter::OnModelInitialized(bool immediate) {
  auto* model = _model.TryGet();
  ShopTab* tab = model != nullptr ? model->GetShopTab() : nullptr;
  if (tab == nullptr) return;
  // If the model was given another tab, the old one is left first; otherwise its focus changes
  // would still move this button.
  if (auto* old = _focusTab.TryGet(); old != nullptr && old != tab)
    old->IsFocused.RemoveListener(MakeListener<&UiShopTabPresenter::OnFocus>(this));
  _focusTab = engine::Ref<ShopTab>(tab);
  tab->IsFocused.AddListener(MakeListener<&UiShopTabPresenter::OnFocus>(this));
  auto* view = _view.TryGet();
  if (view == nullptr) return;
  view->Show(*tab);
  if (tab->IsFocused.Value()) view->Select(immediate);
  else view->Unselect(immediate);
}

void UiShopTabPresenter::OnFocus(const bool& focused) {
  auto* view = _view.TryGet();
  if (view == nullptr) return;
  if (focused) view->Select(false);
  else view->Unselect(false);
}

// A click only asks the window for the tab. The button's look changes later, when the tab's
// `IsFocused` comes back through OnFocus.
void UiShopTabPresenter::OnClicked() {
  auto* model = _model.TryGet();
  if (auto* window = _uiShopWindow.TryGet(); window != nullptr && model != nullptr) window->SetTab(model->GetShopTab());
}

void UiShopWindowView::UpdateView(const std::vector<ShopContentDataPtr>& contents) {
  std::vector<engine::Ref<UiShopTabModel>> old;
  // Swapped out before the buttons are destroyed, so a nested redraw does not handle the same ones
  // twice.
  old.swap(_instantiatedTabButtons);
  for (auto& b : old)
    if (auto* button = b.TryGet()) engine::DestroyNow(&button->Owner());
  _requiredTabs.clear();
  // Gives one button per tab in the order of first appearance: content for tabs A, B and A again
  // leads to A, B.
  for (const auto& content : contents)
    if (auto* tab = content ? content->Tab() : nullptr) AddOnce(_requiredTabs, engine::Ref<ShopTab>(tab));
  auto* prefab = _tabPrefab.TryGet();
  if (prefab == nullptr) return;
  auto* parent = _tabsParent.TryGet();
  // Iterates over a copy, because a redraw set off while a button is created would clear the
  // member list.
  const auto tabs = _requiredTabs;
  for (const auto& t : tabs) {
    auto* tab = t.TryGet();
    // A tab without a usable card gets no button, which is why the tabs are redrawn after
    // purchases.
    if (tab == nullptr || !tab->IsUnlocked()) continue;
    auto* button = engine::InstantiateComponent(prefab, parent != nullptr ? &parent->Owner() : nullptr);
    if (button == nullptr) continue;
    button->Initialize(tab);
    _instantiatedTabButtons.emplace_back(button);
  }
}

void UiShopWindowPresenter::OnCreate() {
  _inAppPurchaseService = engine::Ref<InAppPurchaseService>(InAppPurchaseService::Container().Resolve());
}

void UiShopWindowPresenter::OnEnable() {
  if (auto* service = _inAppPurchaseService.TryGet())
    service->PurchaseCompleted.AddListener(MakeListener<&UiShopWindowPresenter::OnPurchaseCompleted>(this));
  if (auto* model = _model.TryGet()) {
    model->ContentDataChanged.AddListener(MakeListener<&UiShopWindowPresenter::RedrawTabs>(this));
    model->Visible.AddListener(MakeListener<&UiShopWindowPresenter::OnVisibleChanged>(this));
  }
}

void UiShopWindowPresenter::OnDisable() {
  if (auto* service = _inAppPurchaseService.TryGet())
    service->PurchaseCompleted.RemoveListener(MakeListener<&UiShopWindowPresenter::OnPurchaseCompleted>(this));
  if (auto* model = _model.TryGet()) {
    model->ContentDataChanged.RemoveListener(MakeListener<&UiShopWindowPresenter::RedrawTabs>(this));
    model->Visible.RemoveListener(MakeListener<&UiShopWindowPresenter::OnVisibleChanged>(this));
  }
}

void UiShopWindowPresenter::OnStart() { RedrawTabs(); }

// Also serves as the refresh after a purchase. The current tab is kept while it has a usable card;
// if the purchase used up its last one, the window moves to the default choice.
void UiShopWindowPresenter::OnVisibleChanged(const bool& visible) {
  if (!visible) return;
  auto* model = _model.TryGet();
  if (model == nullptr) return;
  if (model->IsTabUnlocked(model->CurrentTab())) model->SetTab(model->CurrentTab());
  else model->SetDefaultTab();
  // Comes after the tab is set, so new buttons read the final `IsFocused` values and appear in the
  // right state.
  RedrawTabs();
}

void UiShopWindowPresenter::OnPurchaseCompleted(PurchaseDefinition* const& /*definition*/) {
  // A hidden window is left alone, since opening it runs the same refresh.
  if (auto* model = _model.TryGet(); model != nullptr && model->Visible.Value()) OnVisibleChanged(true);
}

void UiShopWindowPresenter::RedrawTabs() {
  auto* model = _model.TryGet();
  auto* view = _view.TryGet();
  if (model != nullptr && view != nullptr) view->UpdateView(model->AllContentData());
}

// --- shop button and indicators ----------------------------------------------------

UiShopButton::UiShopButton() {
  // The getter looks the node up on each call, so it follows whatever `_node` refers to at that
  // time.
  ExposeGetter<::Core::MVVM::ObservableData<int>>("NodeLevel", [this] { return NodeLevel(); });
}

::Core::MVVM::ObservableData<int>* UiShopButton::NodeLevel() const {
  auto* node = _node.TryGet();
  // Points into the node itself, so the result is valid only as long as the node lives.
  return node != nullptr ? &node->Progress : nullptr;
}

void UiShopButton::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
}

void UiShopButton::OnDestroy() {
  Container().Detach(this);
  AViewModel::OnDestroy();
}

void UiShopButtonPresenter::OnCreate() {
  // Searches the loaded objects instead of the container, so it does not depend on the window
  // having attached itself already. Without any window, creation fails with an exception.
  auto windows = engine::FindObjectsOfType<UiShopWindow>(true);
  if (windows.empty()) throw std::runtime_error("UiShopButtonPresenter: no UiShopWindow loaded");
  _uiShopWindow = engine::Ref<UiShopWindow>(windows.front());
  auto* shopButton = _uiShopButton.TryGet();
  _button = shopButton != nullptr ? shopButton->_button : engine::Ref<engine::Button>();
  if (auto* b = _button.TryGet()) {
    // Opening the window hides the button, and OnVisible brings it back on closing. The handler
    // captures references and not `this`, so it does not rely on the presenter being alive.
    _click = b->OnClick.AddListener([window = _uiShopWindow, button = _button] {
      if (auto* w = window.TryGet()) w->Visible.SetValue(true);
      if (auto* bt = button.TryGet()) bt->Owner().SetActive(false);
    });
  }
  _uiShopWindow->Visible.AddListener(MakeListener<&UiShopButtonPresenter::OnVisible>(this));
}

void UiShopButtonPresenter::OnDestroy() {
  if (auto* b = _button.TryGet(); b != nullptr && _click != 0) b->OnClick.RemoveListener(_click);
  if (auto* w = _uiShopWindow.TryGet()) w->Visible.RemoveListener(MakeListener<&UiShopButtonPresenter::OnVisible>(this));
}

void UiShopButtonPresenter::OnVisible(const bool& visible) {
  if (visible) return;
  if (auto* b = _button.TryGet()) b->Owner().SetActive(true);
}

engine::Button* CanvasShopButton::Button() const {
  auto* b = _uiShopButton.TryGet();
  return b != nullptr ? b->Button() : nullptr;
}

void CanvasShopButton::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
}

void CanvasShopButton::OnDestroy() {
  Container().Detach(this);
  AViewModel::OnDestroy();
}

void SetActiveByDailyRewardAvailability::OnStart() {
  if (!_uiShopWindow) _uiShopWindow = engine::Ref<UiShopWindow>(UiShopWindow::Container().Resolve());
  // Copied, so OnDestroy leaves exactly these definitions even if the window's list has changed by
  // then.
  _subscribed = _uiShopWindow->DailyRewardDefinitions();
  for (const auto& d : _subscribed) {
    auto* def = d.TryGet();
    if (def == nullptr) continue;
    def->Recharged.AddListener(MakeListener<&SetActiveByDailyRewardAvailability::UpdateActive>(this));
    def->Performed.AddListener(MakeListener<&SetActiveByDailyRewardAvailability::UpdateActive>(this));
  }
  UpdateActive();
}

void SetActiveByDailyRewardAvailability::OnDestroy() {
  for (const auto& d : _subscribed) {
    auto* def = d.TryGet();
    if (def == nullptr) continue;
    def->Recharged.RemoveListener(MakeListener<&SetActiveByDailyRewardAvailability::UpdateActive>(this));
    def->Performed.RemoveListener(MakeListener<&SetActiveByDailyRewardAvailability::UpdateActive>(this));
  }
  _subscribed.clear();
}

void SetActiveByDailyRewardAvailability::UpdateActive() {
  auto* window = _uiShopWindow.TryGet();
  // This may deactivate the component's own object. The subscriptions are therefore tied to start
  // and destruction, not to enabling, and a recharge can switch the object back on.
  Owner().SetActive(window != nullptr && window->HasDailyReward());
}

void SetActiveByShopTabCompletedStatus::OnEnable() {
  // Enabled in the same batch as a window not created yet: its start tries again.
  if (!_uiShopWindow) _uiShopWindow = engine::Ref<UiShopWindow>(UiShopWindow::Container().Resolve(true));
  auto* window = _uiShopWindow.TryGet();
  if (window == nullptr) return;
  window->TabSetInitiated.AddListener(MakeListener<&SetActiveByShopTabCompletedStatus::UpdateActive>(this));
  UpdateActive();
}

void SetActiveByShopTabCompletedStatus::OnStart() {
  // If OnEnable already found the window, the subscription exists and must not be made twice.
  // Otherwise the window is required now, and OnEnable is called by hand to subscribe.
  if (_uiShopWindow) return;
  _uiShopWindow = engine::Ref<UiShopWindow>(UiShopWindow::Container().Resolve());
  OnEnable();
}

void SetActiveByShopTabCompletedStatus::OnDisable() {
  if (auto* w = _uiShopWindow.TryGet())
    w->TabSetInitiated.RemoveListener(MakeListener<&SetActiveByShopTabCompletedStatus::UpdateActive>(this));
}

void SetActiveByShopTabCompletedStatus::UpdateActive() {
  // Stays false without a connected tab, which hides the object. Only the tab's own cards are
  // examined, and separators are skipped because they merely reflect the other cards: one usable
  // card among three shows the object, none hides it.
  bool usable = false;
  if (auto* tab = _connectedTab.TryGet())
    for (const auto& c : tab->_cardModels)
      if (auto* card = c.TryGet(); card != nullptr && !IsSeparator(card) && card->IsUsable()) usable = true;
  Owner().SetActive(usable);
}

}  // namespace Modules::InAppPurchases
