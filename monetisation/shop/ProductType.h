#pragma once
// ProductType: how a product behaves once granted. Only Consumable (never
// owned, taken again and again) and NonConsumable (owned for good) have rules
// of their own; Subscription and Unknown hide their bundles without becoming
// owned.

namespace Modules::InAppPurchases {

enum class ProductType : int {
  Consumable = 0,
  NonConsumable = 1,
  Subscription = 2,
  Unknown = 3,
};

}  // namespace Modules::InAppPurchases
