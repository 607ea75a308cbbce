/*
 * Runs the shop's set-up and its grants over the catalogue's shared definitions, whose observables
 * carry the state that cards and screens listen to. Loading works in a fixed order, stored
 * ownership first, then types, then bundle members, because each step reads what the one before it
 * wrote. A purchase request is granted at once, with ownership settled before the window is
 * refreshed and the finishing signals sent last.
 */
#include "monetisation/shop/ZephyrInAppPurchasesService.h"

#include "core/mvvm/ObservableUtils.h"
#include "engine/Console.h"
#include "engine/Object.h"

namespace Modules::InAppPurchases {

using ::Core::MVVM::ObservableUtils;

namespace {
// The products the catalogue accepted, in authored order: an entry it left out
// (a repeated id, the same asset listed twice) gets no second preference writer.
template <class F>
void ForEachProduct(const ProductsCatalog* catalog, F&& f) {
  // Without a catalogue the set-up steps simply do nothing.
  if (catalog == nullptr) return;
  for (auto* d : catalog->AcceptedDefinitionsList()) f(*d);
}
}  // namespace

// The reference is kept as a plain component, so the interface is recovered by a cast; the answer
// is null when no holder was found at loading.
IShopButtonCanvas* ZephyrInAppPurchasesService::CanvasShopButton() const {
  return dynamic_cast<IShopButtonCanvas*>(_canvasShopButton.TryGet());
}

void ZephyrInAppPurchasesService::LoadDefinitionsData() {
  if (auto* holder = Owner().GetComponentInChildren<IShopButtonCanvas>(true)) {
    _canvasShopButton = dynamic_cast<engine::Component*>(holder);
    if (auto* c = _canvasShopButton.TryGet()) c->Owner().SetActive(true);
  } else {
    engine::Console::LogError("ZephyrInAppPurchasesService " + Owner().Name() +
                              ": no CanvasShopButton among its children; the shop button stays as it is");
  }
  // Ownership is bound before the definitions are set up, because SetupBundles, at the end of that
  // step, reads `Active`.
  ConnectDefinitionsToPrefs();
  SetupDefinitions();
  MarkDataLoaded();
  DataLoaded.Emit();
}

void ZephyrInAppPurchasesService::ConfigureDefinitions() { DefinitionsConfigured.Emit(); }

void ZephyrInAppPurchasesService::Initialize() { Initialized.Emit(); }

void ZephyrInAppPurchasesService::ConnectDefinitionsToPrefs() {
  ForEachProduct(Catalog(), [](PurchaseDefinition& d) { ObservableUtils::ConnectPref(d.Active, d.ActivePrefKey(), false); });
}

void ZephyrInAppPurchasesService::SetupDefinitions() {
  ForEachProduct(Catalog(), [](PurchaseDefinition& d) {
    d.ProductType.SetValue(d._productType);
    d.DataInstalled.Emit();
  });
  // Runs after the whole loop: before it, a member would still read as Consumable and SetupBundles
  // would pass it over.
  SetupBundles();
}

void ZephyrInAppPurchasesService::SetupBundles() {
  auto* catalog = Catalog();
  if (catalog == nullptr) return;
  for (auto* bundle : catalog->BundlesList()) {
    if (!bundle->Active.Value()) continue;
    // Owned only because a member that hides its bundles was taken alone.
    if (bundle->HasActiveDefinitionInBundle()) continue;
    for (auto* m : bundle->Members()) {
      if (m->Active.Value() || m->ProductType.Value() != ProductType::NonConsumable) continue;
      // Restores ownership only. `Completed` is not emitted, so its listeners do not grant again.
      // For an owned bundle of an unowned NonConsumable and a Consumable, the first becomes owned
      // and the second is left alone.
      m->Active.SetValue(true);
      m->DataInstalled.Emit();
    }
  }
}

void ZephyrInAppPurchasesService::InitiatePurchase(PurchaseDefinition* definition) {
  if (definition == nullptr) {
    engine::Console::LogError("ZephyrInAppPurchasesService: no product to grant");
    return;
  }
  PurchaseProduct(*definition);
  FinishProduct(*definition);
}

void ZephyrInAppPurchasesService::PurchaseProduct(PurchaseDefinition& definition) {
  if (definition.IsBundle())
    for (auto* m : definition.Members()) CompleteDefinition(*m);
  CompleteDefinition(definition);
  if (auto* window = IShopWindow::Container().Resolve(true)) {
    window->TouchVisible();
  } else {
    engine::Console::LogWarning("ZephyrInAppPurchasesService: no shop window registered; the screens are not refreshed after \"" +
                                definition._id + "\"");
  }
  PurchaseCompleted.Emit(&definition);
}

void ZephyrInAppPurchasesService::CompleteDefinition(PurchaseDefinition& definition) {
  // A Consumable never becomes owned here, so it can be granted any number of times.
  if (definition.ProductType.Value() == ProductType::NonConsumable) definition.Active.SetValue(true);
  HideBundles(definition);
  definition.Completed.Emit();
}

void ZephyrInAppPurchasesService::HideBundles(PurchaseDefinition& definition) {
  if (!definition._hideBundlesOnComplete || definition.ProductType.Value() == ProductType::Consumable) return;
  auto* catalog = Catalog();
  if (catalog == nullptr) return;
  // These bundles are marked as owned without a `Completed` of their own, since their other
  // members were not granted. SetupBundles later has to tell them from bundles that were really
  // taken.
  for (auto* bundle : catalog->GetBundles(&definition))
    if (bundle->ProductType.Value() == ProductType::NonConsumable) bundle->Active.SetValue(true);
}

void ZephyrInAppPurchasesService::FinishProduct(PurchaseDefinition& definition) {
  if (definition.IsBundle())
    for (auto* m : definition.Members()) m->Finished.Emit();
  definition.Finished.Emit();
}

}  // namespace Modules::InAppPurchases
