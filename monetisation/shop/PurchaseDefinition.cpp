/*
 * Answers whether a product counts as a bundle and whether it may be offered, from ownership and
 * node state read at each call.
 */
#include "monetisation/shop/PurchaseDefinition.h"

namespace Modules::InAppPurchases {

namespace {
bool Unlocked(const engine::Ref<::Core::Progression::ProgressionNode>& node) {
  auto* n = node.TryGet();
  return n != nullptr && n->IsUnlocked.Value();
}
}  // namespace

std::vector<PurchaseDefinition*> PurchaseDefinition::Members() const {
  std::vector<PurchaseDefinition*> out;
  out.reserve(_bundleDefinitions.size());
  for (const auto& m : _bundleDefinitions)
    if (auto* d = m.TryGet()) out.push_back(d);
  return out;
}

// The flag alone is not enough: a flagged product whose members are all empty is treated as a
// single product.
bool PurchaseDefinition::IsBundle() const {
  if (!_isBundle) return false;
  for (const auto& m : _bundleDefinitions)
    if (m.TryGet() != nullptr) return true;
  return false;
}

bool PurchaseDefinition::HasActiveDefinitionInBundle() const {
  if (!IsBundle()) return false;
  // An owned member hides the bundle only if that member has _hideBundlesOnComplete set.
  for (auto* m : Members())
    if (m->Active.Value() && m->_hideBundlesOnComplete) return true;
  return false;
}

bool PurchaseDefinition::CanBeShownInOffer() const {
  if (Active.Value() || HasActiveDefinitionInBundle()) return false;
  // One locked member, or one without a node, holds back the whole bundle, and the bundle's own
  // node must be unlocked too.
  if (IsBundle())
    for (auto* m : Members())
      if (!Unlocked(m->_progressionNode)) return false;
  return Unlocked(_progressionNode);
}

}  // namespace Modules::InAppPurchases
