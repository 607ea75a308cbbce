#pragma once
// What every venue's customer looks up on most frames: its agent and whether
// its tower holds anything.

#include "core/mvvm/BrioBehaviour.h"
#include "customers/common/ModelCustomerStack.h"
#include "engine/Navigation.h"
#include "engine/Ref.h"

namespace Customers::Common {

// The customer's own nav agent (added when missing), resolved once into
// `cache`: later calls read the Ref instead of the behaviour's lookup map.
engine::NavAgent& CachedAgent(Core::MVVM::BrioBehaviour& customer, engine::Ref<engine::NavAgent>& cache);

// False without a tower.
bool IsHolding(const engine::Ref<ModelCustomerStack>& stack);

}  // namespace Customers::Common
