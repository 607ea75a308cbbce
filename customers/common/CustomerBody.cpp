#include "customers/common/CustomerBody.h"

namespace Customers::Common {

engine::NavAgent& CachedAgent(Core::MVVM::BrioBehaviour& customer, engine::Ref<engine::NavAgent>& cache) {
  if (engine::NavAgent* agent = cache.TryGet()) return *agent;
  cache = customer.ResolveComponent<engine::NavAgent>(true);
  return *cache;
}

bool IsHolding(const engine::Ref<ModelCustomerStack>& stack) {
  const auto* s = stack.TryGet();
  return s != nullptr && s->IsHolding.Value();
}

}  // namespace Customers::Common
