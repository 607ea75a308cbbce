/*
 * Explicitly instantiates the machine, customer and spawner templates for both tags, so their
 * members are compiled here even when nothing calls them.
 */
#include "customers/vending/Vending.h"

// Both families are compiled once here.
namespace Modules::Customers::VendingFamily {

template class CashboxVending<Vending::Family>;
template class CustomerVending<Vending::Family>;
template class SpawnerVending<Vending::Family>;
template class CashboxVending<VendingAlt::Family>;
template class CustomerVending<VendingAlt::Family>;
template class SpawnerVending<VendingAlt::Family>;

}  // namespace Modules::Customers::VendingFamily
