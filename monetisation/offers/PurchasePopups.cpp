/*
 * Decides when one shared purchase popup opens, fills it and closes it again. An interstitial
 * closing, a booster run ending or a button click resolves the popup, hands it data through Setup
 * or ForceSetup and then calls OpenWindow; setup comes first because it sets the flag that
 * OpenWindow checks. The presenter carries new data to the view and the view's button click to the
 * shop, and hides the popup once the product it holds is bought.
 */
#include "monetisation/offers/PurchasePopups.h"

#include <limits>

#include "core/mvvm/Listener.h"
#include "engine/Random.h"
#include "monetisation/ads/ServiceInterstitial.h"
#include "monetisation/shop/InAppPurchaseService.h"

namespace Modules::InAppPurchases {

using ::Core::MVVM::MakeListener;
using ::Core::Progression::ProgressionNode;

namespace {
int LevelOf(const ProgressionNode* node) { return node != nullptr ? node->Progress.Value() : 0; }

// Clicks of a button reach `command` while the view is enabled.
void Connect(engine::Ref<engine::Button> button, engine::Ref<engine::Button>& listened, std::uint64_t& token,
             engine::Component* owner, ::Core::MVVM::ObservableCommand<>& command) {
  // The button is remembered apart from the authored field, so Disconnect returns the token to the
  // button that issued it even if the field has changed since.
  listened = button;
  auto* b = listened.TryGet();
  if (b == nullptr) return;
  // The lambda holds command by reference, and the callers pass a member of owner; testing self
  // first keeps it from touching command after owner is gone.
  engine::Ref<engine::Component> self(owner);
  token = b->OnClick.AddListener([self, &command] {
    if (self) command.Emit();
  });
}
void Disconnect(engine::Ref<engine::Button>& listened, std::uint64_t& token) {
  if (auto* b = listened.TryGet()) b->OnClick.RemoveListener(token);
  listened = {};
  token = 0;
}
}  // namespace

void UiPurchasesPopup::OnCreate() {
  AViewModel::OnCreate();
  Container().Attach(this);
  CloseButton.AddListener(MakeListener<&UiPurchasesPopup::CloseWindow>(this));
}

void UiPurchasesPopup::OnDestroy() {
  CloseButton.RemoveListener(MakeListener<&UiPurchasesPopup::CloseWindow>(this));
  Container().Detach(this);
  AViewModel::OnDestroy();
}

bool UiPurchasesPopup::CheckForPossibility(const ProgressionNode* counter, bool first) const {
  // A missing counter reads as level 0 and so passes. Above 0, EverySecond lets odd levels
  // through: 1 yes, 2 no, 3 yes. Custom draws afresh on each call, so asking twice can give two
  // answers.
  const int level = LevelOf(counter);
  if (level == 0 || first) return true;
  switch (_showPopupChanceType) {
    case ShowPopupChanceType::EverySecond: return level % 2 != 0;
    case ShowPopupChanceType::Custom: return engine::Random::Value() <= _showPopupChance;
    default: return false;
  }
}

void UiPurchasesPopup::Setup(const PurchasePopupData& data, const ProgressionNode* counter, bool first) {
  // A refusal leaves the previous data in place but clears the flag, so OpenWindow does nothing
  // until a later Setup passes or ForceSetup is called.
  _canShow = CheckForPossibility(counter, first);
  if (_canShow) CurrentPurchaseData.SetValue(std::make_shared<const PurchasePopupData>(data));
}

void UiPurchasesPopup::ForceSetup(const PurchasePopupData& data) {
  _canShow = true;
  CurrentPurchaseData.SetValue(std::make_shared<const PurchasePopupData>(data));
}

void UiPurchasesPopup::OpenWindow() {
  if (_canShow) Visible.SetValue(true);
}

void UiPurchasesPopup::CloseWindow() { Visible.SetValue(false); }

void UiPurchasesPopupView::UpdateView(const PurchasePopupData& data) {
  if (auto* i = _icon.TryGet()) i->SetSprite(data.Icon());
  if (auto* t = _popupTitle.TryGet()) t->SetText(data.PopupTitle());
  if (auto* t = _purchaseTitle.TryGet()) t->SetText(data.PurchaseTitle());
  if (auto* t = _purchaseDescription.TryGet()) t->SetText(data.PurchaseDescription());
}

void UiPurchasesPopupView::OnEnable() { Connect(_purchaseButton, listened_, token_, this, ButtonClicked); }
void UiPurchasesPopupView::OnDisable() { Disconnect(listened_, token_); }

void UiPurchasesPopupPresenter::OnCreate() {
  popup_ = _popup;
  view_ = _popupView;
  if (auto* p = popup_.TryGet()) p->CurrentPurchaseData.AddListener(MakeListener<&UiPurchasesPopupPresenter::OnData>(this));
  if (auto* v = view_.TryGet()) v->ButtonClicked.AddListener(MakeListener<&UiPurchasesPopupPresenter::OnTake>(this));
}

void UiPurchasesPopupPresenter::OnEnable() {
  if (auto* p = popup_.TryGet(); p != nullptr && p->CurrentPurchaseData.Value()) OnData(p->CurrentPurchaseData.Value());
  // Enabling can happen many times, but the shop listener is added once. It is kept through
  // disabling and removed in OnDestroy, so a purchase that completes while the presenter is
  // disabled still closes the popup.
  if (shopSubscribed_) return;
  InAppPurchaseService::Container().Resolve()->PurchaseCompleted.AddListener(
      MakeListener<&UiPurchasesPopupPresenter::OnPurchaseCompleted>(this));
  shopSubscribed_ = true;
}

void UiPurchasesPopupPresenter::OnDestroy() {
  if (auto* p = popup_.TryGet()) p->CurrentPurchaseData.RemoveListener(MakeListener<&UiPurchasesPopupPresenter::OnData>(this));
  if (auto* v = view_.TryGet()) v->ButtonClicked.RemoveListener(MakeListener<&UiPurchasesPopupPresenter::OnTake>(this));
  if (shopSubscribed_)
    if (auto* shop = InAppPurchaseService::Container().Resolve(true))
      shop->PurchaseCompleted.RemoveListener(MakeListener<&UiPurchasesPopupPresenter::OnPurchaseCompleted>(this));
}

void UiPurchasesPopupPresenter::OnData(const std::shared_ptr<const PurchasePopupData>& data) {
  if (auto* v = view_.TryGet(); v != nullptr && data) v->UpdateView(*data);
}

void UiPurchasesPopupPresenter::OnTake() {
  auto* p = popup_.TryGet();
  // The popup keeps its data after closing, so a click that arrives while it is hidden must not
  // start a purchase.
  if (p == nullptr || !p->Visible.Value()) return;
  const auto data = p->CurrentPurchaseData.Value();
  if (!data) return;
  InAppPurchaseService::Container().Resolve()->InitiatePurchase(data->Definition());
}

void UiPurchasesPopupPresenter::OnPurchaseCompleted(PurchaseDefinition* const& product) {
  auto* p = popup_.TryGet();
  if (p == nullptr) return;
  const auto data = p->CurrentPurchaseData.Value();
  // Products are compared by address: buying another product leaves the popup open, while buying
  // this one by some other route closes it too.
  if (data && data->Definition() == product) p->Visible.SetValue(false);
}

void ShowNoAdsPopup::OnEnable() {
  BrioBehaviour::OnEnable();
  ::Monetisation::Ads::ServiceInterstitial::Container().Resolve()->Closed.AddListener(
      MakeListener<&ShowNoAdsPopup::OnInterstitialClosed>(this));
}

void ShowNoAdsPopup::OnDisable() {
  if (auto* s = ::Monetisation::Ads::ServiceInterstitial::Container().Resolve(true))
    s->Closed.RemoveListener(MakeListener<&ShowNoAdsPopup::OnInterstitialClosed>(this));
  BrioBehaviour::OnDisable();
}

void ShowNoAdsPopup::OnInterstitialClosed() {
  const auto* container = _purchasePopupData.TryGet();
  if (container == nullptr) return;
  const auto* product = container->_purchasePopupData.Definition();
  auto* counter = _counter.TryGet();
  // An active product, a no-ads level above 0 or a counter above 0 each stop the offer. Past this
  // line the counter is at 0 or absent, so Setup gets first as true and the chance rule does not
  // apply.
  if ((product != nullptr && product->Active.Value()) || LevelOf(_noAdsNode.TryGet()) > 0 || LevelOf(counter) > 0) return;
  auto* popup = UiPurchasesPopup::Container().Resolve();
  popup->Setup(container->_purchasePopupData, counter, LevelOf(counter) == 0);
  popup->OpenWindow();
  if (counter != nullptr) counter->Upgrade(false);
}

::Modules::Boosters::Core::BoosterDefinition* ShowBoosterPopupAfterFirstAppearing::Booster() const {
  const auto* tracker = _boosterStateTracker.TryGet();
  return tracker != nullptr ? tracker->booster.TryGet() : nullptr;
}

void ShowBoosterPopupAfterFirstAppearing::OnStart() {
  BrioBehaviour::OnStart();
  auto* booster = Booster();
  // An infinite booster is given the largest float as its seconds and gets no listener;
  // subscribed_ stays empty, so OnDestroy has nothing to remove.
  if (booster != nullptr && booster->IsInfinite()) {
    booster->AddSeconds(std::numeric_limits<float>::max());
    return;
  }
  subscribed_ = _boosterStateTracker;
  if (auto* t = subscribed_.TryGet())
    t->BoosterStatusChanged.AddListener(MakeListener<&ShowBoosterPopupAfterFirstAppearing::OnStatusChanged>(this));
}

void ShowBoosterPopupAfterFirstAppearing::OnDestroy() {
  if (auto* t = subscribed_.TryGet())
    t->BoosterStatusChanged.RemoveListener(MakeListener<&ShowBoosterPopupAfterFirstAppearing::OnStatusChanged>(this));
  BrioBehaviour::OnDestroy();
}

void ShowBoosterPopupAfterFirstAppearing::OnStatusChanged(const ::Modules::Boosters::BoosterStateTrackerPayload& payload) {
  auto* booster = Booster();
  // A true Status is turned away, so only the end of a run gets through. With _minLaunchCount at
  // 2, a total of 1 is ignored, 2 passes first as true and is allowed outright, and 3 is left to
  // the popup's rule on the launch counter's level.
  if (booster == nullptr || booster->IsInfinite() || payload.TotalAmount < _minLaunchCount || payload.Status) return;
  auto* popup = UiPurchasesPopup::Container().Resolve();
  // No launch counter: counted as 0 launches.
  popup->Setup(_purchasePopupData, booster->launchCounter.TryGet(), payload.TotalAmount == _minLaunchCount);
  popup->OpenWindow();
}

void UiNoAdsButtonView::OnEnable() { Connect(_button, listened_, token_, this, Clicked); }
void UiNoAdsButtonView::OnDisable() { Disconnect(listened_, token_); }
void UiNoAdsButtonView::Click() {
  if (IsActiveAndEnabled()) Clicked.Emit();
}

void UiNoAdsButtonPresenter::OnStart() {
  popup_ = engine::Ref<UiPurchasesPopup>(UiPurchasesPopup::Container().Resolve());
  view_ = _buttonView;
  popup_->Visible.AddListener(MakeListener<&UiNoAdsButtonPresenter::OnPopupVisible>(this));
  if (auto* v = view_.TryGet()) v->Clicked.AddListener(MakeListener<&UiNoAdsButtonPresenter::OnClicked>(this));
}

void UiNoAdsButtonPresenter::OnDestroy() {
  if (auto* p = popup_.TryGet()) p->Visible.RemoveListener(MakeListener<&UiNoAdsButtonPresenter::OnPopupVisible>(this));
  if (auto* v = view_.TryGet()) v->Clicked.RemoveListener(MakeListener<&UiNoAdsButtonPresenter::OnClicked>(this));
}

void UiNoAdsButtonPresenter::OnPopupVisible(const bool& visible) {
  if (auto* m = _buttonModel.TryGet()) m->Visible.SetValue(!visible);
}

void UiNoAdsButtonPresenter::OnClicked() {
  auto* popup = popup_.TryGet();
  const auto* data = _dataContainer.TryGet();
  if (popup == nullptr || data == nullptr) return;
  // ForceSetup skips the counter and the chance rule, so a click opens the popup even after a
  // refused Setup, and it replaces whatever product the popup held.
  popup->ForceSetup(data->_purchasePopupData);
  popup->OpenWindow();
}

void CanvasNoAdsButton::OnStart() {
  AViewModel::OnStart();
  noAds_ = _noAdsNode;
  counter_ = _noAdsCounterNode;
  Refresh();
  // Refresh may deactivate this very object, so the listeners last until OnDestroy; dropped on
  // disabling, they could not show it again when the counter rises.
  if (auto* n = noAds_.TryGet()) n->OnProgress.AddListener(MakeListener<&CanvasNoAdsButton::Refresh>(this));
  if (auto* n = counter_.TryGet()) n->OnProgress.AddListener(MakeListener<&CanvasNoAdsButton::Refresh>(this));
}

void CanvasNoAdsButton::OnDestroy() {
  if (auto* n = noAds_.TryGet()) n->OnProgress.RemoveListener(MakeListener<&CanvasNoAdsButton::Refresh>(this));
  if (auto* n = counter_.TryGet()) n->OnProgress.RemoveListener(MakeListener<&CanvasNoAdsButton::Refresh>(this));
  AViewModel::OnDestroy();
}

void CanvasNoAdsButton::Refresh() {
  const int noAds = noAds_ ? noAds_->Progress.Value() : 0;
  const int counter = counter_ ? counter_->Progress.Value() : 0;
  // With both levels at 0 the object is hidden, a counter of 1 shows it, and a no-ads level of 1
  // hides it again whatever the counter says. A missing node counts as 0.
  Owner().SetActive(noAds <= 0 && counter > 0);
}

}  // namespace Modules::InAppPurchases
