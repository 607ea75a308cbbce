#pragma once
// ZephyrInAppPurchasesService: the game's shop service and its grant rules.
//
// Set-up binds each product's `Active` to its preference, copies the authored
// type into `ProductType` (emitting `DataInstalled`), and hands out the
// members of a stored owned bundle that were taken with it (not when the
// bundle is owned only because a member hiding it was taken alone).
//
// A grant: CompleteDefinition of each bundle member, then of the product
// (a NonConsumable becomes owned, owning hides the bundles that contain it,
// then `Completed` fires); the shop window is refreshed (logged and skipped
// without one); PurchaseCompleted; each member's `Finished`, then the
// product's. An owned NonConsumable asked for again is granted again: the
// screens never offer it.

#include "engine/Ref.h"
#include "monetisation/shop/IShopWindow.h"
#include "monetisation/shop/InAppPurchaseService.h"

namespace Modules::InAppPurchases {

class ZephyrInAppPurchasesService : public InAppPurchaseService {
  BRIO_COMPONENT(ZephyrInAppPurchasesService, InAppPurchaseService)

 public:
  // The holder of the shop button, found among the children at start.
  IShopButtonCanvas* CanvasShopButton() const;

  void LoadDefinitionsData() override;
  void ConfigureDefinitions() override;
  void Initialize() override;
  void InitiatePurchase(PurchaseDefinition* definition) override;

 private:
  void PurchaseProduct(PurchaseDefinition& definition);
  void CompleteDefinition(PurchaseDefinition& definition);
  void HideBundles(PurchaseDefinition& definition);
  void FinishProduct(PurchaseDefinition& definition);
  void ConnectDefinitionsToPrefs();
  void SetupDefinitions();
  void SetupBundles();

  engine::Ref<engine::Component> _canvasShopButton;
};

}  // namespace Modules::InAppPurchases
