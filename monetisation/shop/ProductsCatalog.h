#pragma once
// ProductsCatalog: the authored list of every product. Initialize builds the
// id map and splits the list into single products and bundles, in authored
// order. A second product with an id already in the map, or an empty entry, is
// logged and left out; the rest of the catalogue still builds.

#include <map>
#include <string>
#include <vector>

#include "engine/Asset.h"
#include "engine/Ref.h"
#include "monetisation/shop/PurchaseDefinition.h"

namespace Modules::InAppPurchases {

class ProductsCatalog : public engine::Asset {
  BRIO_ASSET(ProductsCatalog)

 public:
  std::vector<engine::Ref<PurchaseDefinition>> _purchaseAllDefinitions;

  void Initialize();

  const std::map<std::string, PurchaseDefinition*, std::less<>>& Map() const { return _map; }
  // Every product, as authored (including any that Initialize left out).
  const std::vector<engine::Ref<PurchaseDefinition>>& AllDefinitionsList() const { return _purchaseAllDefinitions; }
  // The products Initialize accepted, in authored order.
  const std::vector<PurchaseDefinition*>& AcceptedDefinitionsList() const { return _accepted; }
  const std::vector<PurchaseDefinition*>& DefaultDefinitionsList() const { return _defaultDefinitions; }
  const std::vector<PurchaseDefinition*>& BundlesList() const { return _bundles; }
  // The product with that id, or null.
  PurchaseDefinition* Find(std::string_view id) const;
  // The bundles, in bundle order, whose members include that very definition.
  std::vector<PurchaseDefinition*> GetBundles(const PurchaseDefinition* definition) const;

 private:
  std::map<std::string, PurchaseDefinition*, std::less<>> _map;
  std::vector<PurchaseDefinition*> _accepted;
  std::vector<PurchaseDefinition*> _defaultDefinitions;
  std::vector<PurchaseDefinition*> _bundles;
};

}  // namespace Modules::InAppPurchases
