/*
 * Supplies the two tags that turn the vending templates into concrete classes, with an alias for
 * each class. A tag holds only names, no behaviour. Since the tags are distinct types, each
 * instantiation has its own static Container and Set, and a customer of one family cannot be
 * queued at the other's machine.
 */
#pragma once
// The two vending families. Same fields, defaults and behaviour; separate
// containers and sets.

#include "customers/vending/VendingFamily.h"

namespace Modules::Customers::Vending {

// These strings become the kTypeName that the components return from TypeName.
struct Family {
  static constexpr std::string_view kCashbox = "ModelCashboxVending";
  static constexpr std::string_view kCustomer = "ModelCustomerVending";
  static constexpr std::string_view kSpawner = "ServiceCustomerVendingSpawner";
  static constexpr std::string_view kSpawnPoint = "CustomerVendingSpawnPoint";
};

using ModelCashboxVending = VendingFamily::CashboxVending<Family>;
using ModelCustomerVending = VendingFamily::CustomerVending<Family>;
using ServiceCustomerVendingSpawner = VendingFamily::SpawnerVending<Family>;
using CustomerVendingSpawnPoint = VendingFamily::SpawnPointVending<Family>;
using SCustomerVendingAbstract = VendingFamily::StateVending<Family>;
using SCustomerVendingCheckout = VendingFamily::CheckoutVending<Family>;
using SCustomerVendingExit = VendingFamily::ExitVending<Family>;

}  // namespace Modules::Customers::Vending

namespace Modules::Customers::VendingAlt {

// kSpawnPoint has the same text as in the other family. The two spawn point classes still differ
// by tag and keep separate sets, but their type name alone does not tell them apart.
struct Family {
  static constexpr std::string_view kCashbox = "ModelCashboxVendingAlt";
  static constexpr std::string_view kCustomer = "ModelCustomerVendingAlt";
  static constexpr std::string_view kSpawner = "ServiceCustomerVendingAltSpawner";
  static constexpr std::string_view kSpawnPoint = "CustomerVendingSpawnPoint";
};

using ModelCashboxVendingAlt = VendingFamily::CashboxVending<Family>;
using ModelCustomerVendingAlt = VendingFamily::CustomerVending<Family>;
using ServiceCustomerVendingAltSpawner = VendingFamily::SpawnerVending<Family>;
using CustomerVendingSpawnPoint = VendingFamily::SpawnPointVending<Family>;
using SCustomerVendingAltAbstract = VendingFamily::StateVending<Family>;
using SCustomerVendingAltCheckout = VendingFamily::CheckoutVending<Family>;
using SCustomerVendingAltExit = VendingFamily::ExitVending<Family>;

}  // namespace Modules::Customers::VendingAlt
