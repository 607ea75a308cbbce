#pragma once
// InAppPurchaseService: the single shop service. Every screen that lets the
// player take a product calls InitiatePurchase, which grants it at once
// (there is no payment step): bundle members first, then the product; each
// fires its `Completed` (the grant components run), the open shop window is
// refreshed, PurchaseCompleted is announced, then each `Finished`.
//
// Start-up runs when the component is created: it registers in Container(),
// builds the catalogue, then LoadDefinitionsData, which ends by emitting
// DataLoaded -> DefinitionsConfigured -> Initialized.
//
// Exactly once: everything one grant stores (ownership, balances, once-only
// marks) is written inside the one InitiatePurchase call, so a save holds all
// of a grant or none of it.

#include "core/mvvm/ObservableCommand.h"
#include "core/services/locator/BrioLocator.h"
#include "core/services/locator/SingleContainer.h"
#include "engine/Component.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "monetisation/shop/ProductsCatalog.h"
#include "monetisation/shop/PurchaseDefinition.h"

namespace Modules::InAppPurchases {

class InAppPurchaseService : public engine::Component {
  BRIO_COMPONENT(InAppPurchaseService, engine::Component)

 public:
  engine::Ref<ProductsCatalog> _catalog;
  BRIO_FIELDS(_catalog)

  static ::Core::DependencyManagement::SingleContainer<InAppPurchaseService>& Container() {
    return ::Core::DependencyManagement::BrioLocator::Single<InAppPurchaseService>();
  }

  ProductsCatalog* Catalog() const { return _catalog.TryGet(); }

  ::Core::MVVM::ObservableCommand<> DataLoaded;
  ::Core::MVVM::ObservableCommand<> DefinitionsConfigured;
  ::Core::MVVM::ObservableCommand<> Initialized;
  // The product chosen (the bundle itself for a bundle).
  ::Core::MVVM::ObservableCommand<PurchaseDefinition*> PurchaseCompleted;

  // DataLoaded has been emitted: ownership and types are set up.
  bool IsDataLoaded() const { return dataLoaded_; }

  virtual void LoadDefinitionsData() = 0;
  virtual void ConfigureDefinitions() = 0;
  virtual void Initialize() = 0;
  // Grants the product now; synchronous. Null is logged and ignored.
  virtual void InitiatePurchase(PurchaseDefinition* definition) = 0;
  virtual void OnBeforeDestroyed() {}

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void MarkDataLoaded() { dataLoaded_ = true; }

 private:
  void OnDataLoaded() { ConfigureDefinitions(); }
  void OnDefinitionsConfigured() { Initialize(); }
  bool dataLoaded_ = false;
};

}  // namespace Modules::InAppPurchases
