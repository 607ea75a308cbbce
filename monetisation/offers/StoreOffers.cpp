/*
 * Runs an offer from popup to side button and back. ShowOffer fills and reveals a popup model;
 * closing it makes the popup presenter hand an unowned offer to StoreOfferButtonsModel, whose
 * button calls ShowOffer again when clicked. A completed shop purchase reaches each started popup
 * presenter, which removes the matching buttons and then closes and destroys its popup if that is
 * visible. The button list is one shared OfferButtonsData edited in place, so changes to its
 * stored guids must be followed by Touch. Presenters remember the model they subscribed to and
 * detach from that one.
 */
#include "monetisation/offers/StoreOffers.h"

#include <algorithm>

#include "core/mvvm/Listener.h"
#include "core/mvvm/ObservableUtils.h"
#include "engine/Console.h"
#include "engine/World.h"
#include "monetisation/shop/InAppPurchaseService.h"

namespace Modules::InAppPurchases {

using ::Core::MVVM::MakeListener;

bool StoreOfferDefinition::ProductActive() const {
  const auto* p = PurchaseDefinition();
  return p != nullptr && p->Active.Value();
}

// Compares resolved pointers, not guids, so a null argument matches an entry whose reference no
// longer resolves.
bool OfferButtonsData::HasOffer(const StoreOfferDefinition* offer) const {
  return std::any_of(Offers.begin(), Offers.end(), [&](const auto& o) { return o.TryGet() == offer; });
}

namespace {
// A template because nlohmann::json and ordered_json are distinct types, and both need the same
// format.
template <class J>
void Write(J& j, const OfferButtonsData& d) {
  j = J::object();
  j["OfferGuids"] = d.OfferGuids;
}
// Both lists are cleared first, so a failed read leaves them empty instead of holding old entries.
// An object without OfferGuids, or with null there, gives an empty list; a non-object throws, and
// so does a value that is not an array of strings.
template <class J>
void Read(const J& j, OfferButtonsData& d) {
  d.OfferGuids.clear();
  d.Offers.clear();
  if (!j.is_object()) throw std::invalid_argument("OfferButtonsData: not an object");
  auto it = j.find("OfferGuids");
  if (it == j.end() || it->is_null()) return;
  d.OfferGuids = it->template get<std::vector<std::string>>();
}
}  // namespace

void to_json(nlohmann::ordered_json& j, const OfferButtonsData& d) { Write(j, d); }
void from_json(const nlohmann::ordered_json& j, OfferButtonsData& d) { Read(j, d); }
void to_json(nlohmann::json& j, const OfferButtonsData& d) { Write(j, d); }
void from_json(const nlohmann::json& j, OfferButtonsData& d) { Read(j, d); }

// With duplicate guids the first entry in _allOffers wins; empty references are skipped.
StoreOfferDefinition* StoreOffersContainer::GetOfferByGuid(const std::string& guid) const {
  for (const auto& ref : _allOffers)
    if (auto* o = ref.TryGet(); o != nullptr && o->guid == guid) return o;
  return nullptr;
}

// The result tells whether the offer passed the check. ShowOffer reports nothing back, so a
// missing popup template still gives true.
bool StoreOffersUtil::TryShowOffer(StoreOfferDefinition* offer) {
  const auto* product = offer != nullptr ? offer->PurchaseDefinition() : nullptr;
  const bool can = product != nullptr && product->CanBeShownInOffer();
  if (can) ShowOffer(offer);
  return can;
}

// Does not ask whether the product may be shown; callers that care filter first. CurrentData is
// set before Visible, so a listener to Visible already finds the right offer.
void StoreOffersUtil::ShowOffer(StoreOfferDefinition* offer) {
  auto* popup = GetOrCreatePopupModel(offer);
  if (popup == nullptr) return;
  popup->CurrentData.SetValue(offer);
  popup->Visible.SetValue(true);
}

// Visibility is not tested, so a popup that was closed but not destroyed is reused. One that is
// pending destruction stays in the set until its OnDestroy runs, hence the extra check: reusing it
// would show a popup about to vanish.
UiStoreOffersPopupModel* StoreOffersUtil::GetOrCreatePopupModel(StoreOfferDefinition* offer) {
  const auto& live = PopupModels().Items();
  for (auto it = live.rbegin(); it != live.rend(); ++it)
    if ((*it)->Offer() == offer && !(*it)->IsPendingDestroy()) return *it;
  const auto* prototype = offer != nullptr ? offer->PopupModel() : nullptr;
  if (prototype == nullptr) {
    engine::Console::LogError("Store offer " + (offer != nullptr ? offer->Name() : std::string("none")) +
                              " has no popup template");
    return nullptr;
  }
  return engine::InstantiateComponent(prototype);
}

void StoreOfferButtonView::UpdateView(const engine::Ref<engine::Sprite>& icon, const std::string& text) {
  if (auto* i = _icon.TryGet()) i->SetSprite(icon);
  if (auto* t = _text.TryGet()) t->SetText(text);
}

void StoreOfferButtonPresenter::OnStart() {
  // A copy of the reference, so that OnDestroy detaches from this model even if _model is
  // reassigned later.
  subscribed_ = _model;
  if (auto* m = subscribed_.TryGet()) {
    m->CurrentData.AddListener(MakeListener<&StoreOfferButtonPresenter::OnData>(this));
    m->Clicked.AddListener(MakeListener<&StoreOfferButtonPresenter::OnClicked>(this));
  }
}

void StoreOfferButtonPresenter::OnDestroy() {
  if (auto* m = subscribed_.TryGet()) {
    m->CurrentData.RemoveListener(MakeListener<&StoreOfferButtonPresenter::OnData>(this));
    m->Clicked.RemoveListener(MakeListener<&StoreOfferButtonPresenter::OnClicked>(this));
  }
}

void StoreOfferButtonPresenter::OnData(const engine::Ref<StoreOfferDefinition>& offer) {
  auto* o = offer.TryGet();
  auto* v = _view.TryGet();
  if (o != nullptr && v != nullptr) v->UpdateView(o->OfferButtonData().Icon(), o->OfferButtonData().Text());
}

void StoreOfferButtonPresenter::OnClicked() {
  auto* m = subscribed_.TryGet();
  auto* offer = m != nullptr ? m->CurrentData.Value().TryGet() : nullptr;
  if (offer != nullptr) StoreOffersUtil::ShowOffer(offer);
}

void StoreOfferButtonsModel::OnCreate() {
  AViewModel::OnCreate();
  ::Core::MVVM::ObservableUtils::ConnectPref(ButtonsData, OfferButtonsPath, std::shared_ptr<OfferButtonsData>());
  // The preference's default is a null pointer, so the first run gets an empty list here.
  if (!ButtonsData.Value()) ButtonsData.SetValue(std::make_shared<OfferButtonsData>());
  InstantiateButtons();
  // Attached last, so code resolving the container finds the list loaded and the buttons built.
  Container().Attach(this);
}

void StoreOfferButtonsModel::OnDestroy() {
  Container().Detach(this);
  AViewModel::OnDestroy();
}

// Never returns a null object, but edits through the reference notify nobody; callers that change
// OfferGuids call ButtonsData.Touch().
OfferButtonsData& StoreOfferButtonsModel::Data() {
  if (!ButtonsData.Value()) ButtonsData.SetValue(std::make_shared<OfferButtonsData>());
  return *ButtonsData.Value();
}

std::vector<StoreOfferButtonModel*> StoreOfferButtonsModel::Buttons() const {
  std::vector<StoreOfferButtonModel*> out;
  for (const auto& b : _instantiatedButtons)
    if (auto* p = b.TryGet(); p != nullptr && !p->IsPendingDestroy()) out.push_back(p);
  return out;
}

void StoreOfferButtonsModel::InstantiateButtons() {
  auto* container = StoreOffersContainer::Container().Resolve();
  OfferButtonsData& data = Data();
  // Guids are collected first because Remove erases from the list being walked. The size test
  // below still counts owned offers: with a limit of 2 and [A, B] stored, an owned B gives drop =
  // [B, A] and both go, while an owned A gives [A, A], where the second Remove finds nothing.
  std::vector<std::string> drop;
  for (const auto& guid : data.OfferGuids)
    if (auto* o = container->GetOfferByGuid(guid); o != nullptr && o->ProductActive()) drop.push_back(guid);
  // "At least": with a limit of 2 and two stored, one is dropped (kept as the rule reads).
  if (_maxButtonsCount != 0 && static_cast<int>(data.OfferGuids.size()) >= _maxButtonsCount && !data.OfferGuids.empty())
    drop.push_back(data.OfferGuids.front());
  for (const auto& guid : drop)
    if (auto* o = container->GetOfferByGuid(guid)) Remove(o);
  // Walks a copy, so a change to OfferGuids while buttons are being created cannot invalidate the
  // loop.
  const std::vector<std::string> remaining = data.OfferGuids;
  for (const auto& guid : remaining) {
    auto* o = container->GetOfferByGuid(guid);
    if (o == nullptr) continue;
    if (!data.HasOffer(o)) data.Offers.emplace_back(o);
    InstantiateButton(o);
  }
}

// Refuses disabled, owned and already listed offers. _maxButtonsCount is not applied here but in
// InstantiateButtons: with a limit of 2, [A, B, C] can build up in one run, and the next start
// drops A.
void StoreOfferButtonsModel::Add(StoreOfferDefinition* offer) {
  if (offer == nullptr || !offer->OfferButtonData().IsEnabled() || offer->ProductActive()) return;
  OfferButtonsData& data = Data();
  if (data.HasOffer(offer) ||
      std::find(data.OfferGuids.begin(), data.OfferGuids.end(), offer->guid) != data.OfferGuids.end())
    return;
  InstantiateButton(offer);
  data.OfferGuids.push_back(offer->guid);
  data.Offers.emplace_back(offer);
  // The shared pointer itself did not change, so listeners have to be notified explicitly.
  ButtonsData.Touch();
}

// Does not check for an existing button of the same offer; Add does that before calling. Without
// _buttonsRoot the button is created with no parent.
void StoreOfferButtonsModel::InstantiateButton(StoreOfferDefinition* offer) {
  if (offer == nullptr || offer->ProductActive()) return;
  const auto* prototype = _buttonPrefab.TryGet();
  if (prototype == nullptr) {
    engine::Console::LogError("StoreOfferButtonsModel: no button template");
    return;
  }
  auto* root = _buttonsRoot.TryGet();
  auto* button = engine::InstantiateComponent(prototype, root != nullptr ? &root->Owner() : nullptr);
  button->CurrentData.SetValue(offer);
  _instantiatedButtons.emplace_back(button);
}

// Calling it again for the same offer does nothing. Touch depends on the guid alone, because
// Offers is not part of the stored form.
void StoreOfferButtonsModel::Remove(StoreOfferDefinition* offer) {
  OfferButtonsData& data = Data();
  const auto offersBefore = data.Offers.size();
  std::erase_if(data.Offers, [&](const auto& o) { return o.TryGet() == offer; });
  const bool hadOffer = data.Offers.size() != offersBefore;
  const auto guidsBefore = data.OfferGuids.size();
  if (offer != nullptr) std::erase(data.OfferGuids, offer->guid);
  const bool hadGuid = data.OfferGuids.size() != guidsBefore;
  if (hadOffer || hadGuid) {
    // Buttons() returns a separate vector, so RemoveButton may erase from _instantiatedButtons
    // inside this loop.
    for (auto* b : Buttons())
      if (b->CurrentData.Value().TryGet() == offer) {
        RemoveButton(b);
        break;
      }
  }
  if (hadGuid) ButtonsData.Touch();
}

void StoreOfferButtonsModel::RemoveButton(StoreOfferButtonModel* button) {
  // Also sweeps out references whose button is already gone.
  std::erase_if(_instantiatedButtons, [&](const auto& b) { return b.TryGet() == button || !b; });
  if (button != nullptr) engine::Destroy(&button->Owner());
}

void UiStoreOffersPopupModel::OnCreate() {
  AViewModel::OnCreate();
  // Registration is what lets GetOrCreatePopupModel find this popup again.
  StoreOffersUtil::PopupModels().Add(this);
  ClosePopup.AddListener(MakeListener<&UiStoreOffersPopupModel::OnClose>(this));
  PurchaseCompleted.AddListener(MakeListener<&UiStoreOffersPopupModel::OnPurchaseCompleted>(this));
}

void UiStoreOffersPopupModel::OnDestroy() {
  ClosePopup.RemoveListener(MakeListener<&UiStoreOffersPopupModel::OnClose>(this));
  PurchaseCompleted.RemoveListener(MakeListener<&UiStoreOffersPopupModel::OnPurchaseCompleted>(this));
  StoreOffersUtil::PopupModels().Remove(this);
  AViewModel::OnDestroy();
}

// The destroy takes effect after the emission: a second one is a no-op.
void UiStoreOffersPopupModel::OnPurchaseCompleted() { engine::Destroy(&Owner()); }

void UiStoreOffersPopupView::UpdateView(const StoreOfferDefinition* offer) {
  if (offer == nullptr) return;
  if (auto* i = _icon.TryGet()) i->SetSprite(offer->OfferButtonData().Icon());
  if (auto* t = _text.TryGet()) t->SetText(offer->OfferButtonData().Text());
}

void UiStoreOffersPopupPresenter::OnStart() {
  subscribed_ = _model;
  if (auto* m = subscribed_.TryGet()) {
    m->InitiatePurchase.AddListener(MakeListener<&UiStoreOffersPopupPresenter::OnInitiatePurchase>(this));
    m->ClosePopup.AddListener(MakeListener<&UiStoreOffersPopupPresenter::OnClosePopup>(this));
    m->CurrentData.AddListener(MakeListener<&UiStoreOffersPopupPresenter::OnData>(this));
  }
  // Subscribed even without a model; the handler checks for one. shopSubscribed_ keeps OnDestroy
  // from detaching when OnStart never ran.
  InAppPurchaseService::Container().Resolve()->PurchaseCompleted.AddListener(
      MakeListener<&UiStoreOffersPopupPresenter::OnShopPurchaseCompleted>(this));
  shopSubscribed_ = true;
}

void UiStoreOffersPopupPresenter::OnDestroy() {
  if (auto* m = subscribed_.TryGet()) {
    m->InitiatePurchase.RemoveListener(MakeListener<&UiStoreOffersPopupPresenter::OnInitiatePurchase>(this));
    m->ClosePopup.RemoveListener(MakeListener<&UiStoreOffersPopupPresenter::OnClosePopup>(this));
    m->CurrentData.RemoveListener(MakeListener<&UiStoreOffersPopupPresenter::OnData>(this));
  }
  if (shopSubscribed_)
    if (auto* shop = InAppPurchaseService::Container().Resolve(true))
      shop->PurchaseCompleted.RemoveListener(MakeListener<&UiStoreOffersPopupPresenter::OnShopPurchaseCompleted>(this));
}

void UiStoreOffersPopupPresenter::OnData(const engine::Ref<StoreOfferDefinition>& offer) {
  if (auto* v = _view.TryGet()) v->UpdateView(offer.TryGet());
}

// Only starts the purchase. Its completion comes back through the shop's PurchaseCompleted,
// handled in OnShopPurchaseCompleted.
void UiStoreOffersPopupPresenter::OnInitiatePurchase() {
  auto* m = subscribed_.TryGet();
  auto* offer = m != nullptr ? m->Offer() : nullptr;
  if (offer == nullptr) return;
  InAppPurchaseService::Container().Resolve()->InitiatePurchase(offer->PurchaseDefinition());
}

// Also runs when RemoveOffer emits ClosePopup; the ProductActive test then keeps an offer that is
// now owned from coming back as a side button.
void UiStoreOffersPopupPresenter::OnClosePopup() {
  auto* m = subscribed_.TryGet();
  auto* offer = m != nullptr ? m->Offer() : nullptr;
  if (offer == nullptr || offer->ProductActive()) return;
  StoreOfferButtonsModel::Container().Resolve()->Add(offer);
}

// A popup showing the bought product handles its own offer and stops. Otherwise the side-button
// list is searched for offers with that product, so a purchase made elsewhere clears them too.
void UiStoreOffersPopupPresenter::OnShopPurchaseCompleted(PurchaseDefinition* const& product) {
  auto* m = subscribed_.TryGet();
  if (m == nullptr || m->IsPendingDestroy()) return;
  auto* offer = m->Offer();
  if (offer != nullptr && offer->PurchaseDefinition() == product) {
    RemoveOffer(offer);
    return;
  }
  auto* buttons = StoreOfferButtonsModel::Container().Resolve();
  const auto data = buttons->ButtonsData.Value();
  if (!data) return;
  // RemoveOffer erases from data->Offers, so the loop needs its own copy. With two matching
  // offers, the first call hides and destroys a visible popup; the second finds Visible false and
  // just removes its button.
  const std::vector<engine::Ref<StoreOfferDefinition>> snapshot = data->Offers;
  for (const auto& ref : snapshot)
    if (auto* o = ref.TryGet(); o != nullptr && o->PurchaseDefinition() == product) RemoveOffer(o);
}

// The button goes even when the popup is hidden, and a hidden popup is left alive. ClosePopup
// comes before PurchaseCompleted so the popup is hidden, and its close handlers have run, before
// destruction is requested.
void UiStoreOffersPopupPresenter::RemoveOffer(StoreOfferDefinition* offer) {
  StoreOfferButtonsModel::Container().Resolve()->Remove(offer);
  auto* m = subscribed_.TryGet();
  if (m == nullptr || !m->Visible.Value()) return;
  m->ClosePopup.Emit();
  m->PurchaseCompleted.Emit();
}

}  // namespace Modules::InAppPurchases
