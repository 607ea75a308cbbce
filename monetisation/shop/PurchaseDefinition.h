#pragma once
// PurchaseDefinition: one product of the catalogue, or a bundle of products.
//
// `Active` (owned) is bound by the shop service to "product_def_active_" + guid
// and only ever goes from false to true. `ProductType` is the type the rules
// use: it stays Consumable until the service has set the definitions up.
// `Completed` is what the grant components listen to; `Finished` follows once
// the whole grant (and the screens' refresh) is over.

#include <string>
#include <vector>

#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionNode.h"
#include "core/utils/GuidAsset.h"
#include "engine/Ref.h"
#include "monetisation/shop/ProductType.h"

namespace Modules::InAppPurchases {

class PurchaseDefinition : public ::Core::Utils::GuidAsset {
  BRIO_ASSET(PurchaseDefinition)

 public:
  static constexpr const char* kActivePrefPrefix = "product_def_active_";

  std::string _id;
  engine::Ref<::Core::Progression::ProgressionNode> _progressionNode;
  bool _hideBundlesOnComplete = true;
  ::Modules::InAppPurchases::ProductType _productType = ::Modules::InAppPurchases::ProductType::NonConsumable;
  bool _isBundle = false;
  std::vector<engine::Ref<PurchaseDefinition>> _bundleDefinitions;

  ::Core::MVVM::ObservableData<bool> Active{false};
  ::Core::MVVM::ObservableData<::Modules::InAppPurchases::ProductType> ProductType{
      ::Modules::InAppPurchases::ProductType::Consumable};
  ::Core::MVVM::ObservableCommand<> DataInstalled;
  ::Core::MVVM::ObservableCommand<> Completed;
  ::Core::MVVM::ObservableCommand<> Finished;

  const std::string& Id() const { return _id; }
  ::Core::Progression::ProgressionNode* ProgressionNode() const { return _progressionNode.TryGet(); }
  bool HideBundlesOnComplete() const { return _hideBundlesOnComplete; }
  ::Modules::InAppPurchases::ProductType DebugProductType() const { return _productType; }
  const std::vector<engine::Ref<PurchaseDefinition>>& BundleDefinitions() const { return _bundleDefinitions; }
  // The live members of a bundle, in member order (dead or missing entries left out).
  std::vector<PurchaseDefinition*> Members() const;
  // Marked as a bundle and holding at least one member.
  bool IsBundle() const;
  // A bundle one of whose members is owned and hides its bundles.
  bool HasActiveDefinitionInBundle() const;
  // Not owned, not hidden by an owned member, and every gate (its own and, for
  // a bundle, each member's) unlocked.
  bool CanBeShownInOffer() const;
  std::string ActivePrefKey() const { return kActivePrefPrefix + guid; }
};

}  // namespace Modules::InAppPurchases
