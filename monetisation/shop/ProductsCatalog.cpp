/*
 * Sorts the authored products into lookup tables that hold plain pointers. Initialize must run
 * before the lookups, which read those tables and not the authored list.
 */
#include "monetisation/shop/ProductsCatalog.h"

#include <algorithm>

#include "engine/Console.h"

namespace Modules::InAppPurchases {

void ProductsCatalog::Initialize() {
  // Clearing all four tables first lets Initialize run again without doubling entries.
  _map.clear();
  _accepted.clear();
  _defaultDefinitions.clear();
  _bundles.clear();
  for (std::size_t i = 0; i < _purchaseAllDefinitions.size(); ++i) {
    auto* d = _purchaseAllDefinitions[i].TryGet();
    if (d == nullptr) {
      engine::Console::LogError("ProductsCatalog " + DebugName() + ": entry " + std::to_string(i) +
                                " is empty; left out");
      continue;
    }
    // emplace does not overwrite, so the first product with an id keeps it; the failed insert is
    // how a duplicate is noticed, before it reaches any list.
    if (!_map.emplace(d->_id, d).second) {
      engine::Console::LogError("ProductsCatalog " + DebugName() + ": product id \"" + d->_id +
                                "\" is used twice; the later entry " + std::to_string(i) + " is left out");
      continue;
    }
    _accepted.push_back(d);
    (d->IsBundle() ? _bundles : _defaultDefinitions).push_back(d);
  }
}

PurchaseDefinition* ProductsCatalog::Find(std::string_view id) const {
  // The map's std::less<> allows searching by string_view without building a string.
  auto it = _map.find(id);
  return it == _map.end() ? nullptr : it->second;
}

std::vector<PurchaseDefinition*> ProductsCatalog::GetBundles(const PurchaseDefinition* definition) const {
  std::vector<PurchaseDefinition*> out;
  if (definition == nullptr) return out;
  for (auto* b : _bundles) {
    const auto& members = b->BundleDefinitions();
    // Compares pointers, not ids, and any_of adds a bundle once even if it lists the product
    // twice.
    if (std::any_of(members.begin(), members.end(),
                    [&](const engine::Ref<PurchaseDefinition>& m) { return m.TryGet() == definition; }))
      out.push_back(b);
  }
  return out;
}

}  // namespace Modules::InAppPurchases
