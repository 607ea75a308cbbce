/*
 * Ties start-up together through the service's own events: a derived class emits DataLoaded and
 * DefinitionsConfigured, and the listeners added here answer with ConfigureDefinitions and then
 * Initialize.
 */
#include "monetisation/shop/InAppPurchaseService.h"

#include "core/mvvm/Listener.h"
#include "engine/Console.h"

namespace Modules::InAppPurchases {

using ::Core::MVVM::MakeListener;

void InAppPurchaseService::OnCreate() {
  Component::OnCreate();
  // Both listeners must be in place before LoadDefinitionsData below, which can emit DataLoaded
  // within the call; a later subscription would miss it.
  DataLoaded.AddListener(MakeListener<&InAppPurchaseService::OnDataLoaded>(this));
  DefinitionsConfigured.AddListener(MakeListener<&InAppPurchaseService::OnDefinitionsConfigured>(this));
  Container().Attach(this);
  if (auto* catalog = Catalog()) {
    catalog->Initialize();
  } else {
    engine::Console::LogError("InAppPurchaseService " + Owner().Name() + ": no catalogue; the shop has no products");
  }
  LoadDefinitionsData();
}

void InAppPurchaseService::OnDestroy() {
  OnBeforeDestroyed();
  Container().Detach(this);
  DataLoaded.RemoveListener(MakeListener<&InAppPurchaseService::OnDataLoaded>(this));
  DefinitionsConfigured.RemoveListener(MakeListener<&InAppPurchaseService::OnDefinitionsConfigured>(this));
  Component::OnDestroy();
}

}  // namespace Modules::InAppPurchases
