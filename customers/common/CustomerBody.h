#pragma once
// What every venue's customer looks up on most frames: its agent and whether
// its tower holds anything; and how a walking customer follows its agent.

#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ObservableData.h"
#include "core/pooling/PoolingExt.h"
#include "customers/common/ModelCustomerStack.h"
#include "engine/Navigation.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace Customers::Common {

// The rotation facing a look direction, made again only when the direction
// changes (bit for bit): a customer standing at its place asks for the same one
// every frame.
class LookRotationCache {
 public:
  const engine::Quaternion& For(const engine::Vector3& look, const engine::Vector3& up);

 private:
  bool _made = false;
  engine::Vector3 _look{0, 0, 0};
  engine::Vector3 _up{0, 0, 0};
  engine::Quaternion _rotation{1, 0, 0, 0};
};

// The customer's own nav agent (added when missing), resolved once into
// `cache`: later calls read the Ref instead of the behaviour's lookup map.
engine::NavAgent& CachedAgent(Core::MVVM::BrioBehaviour& customer, engine::Ref<engine::NavAgent>& cache);

// False without a tower.
bool IsHolding(const engine::Ref<ModelCustomerStack>& stack);

// Takes the item into the tower; without a tower it goes back to its pool.
void PutInTower(const engine::Ref<ModelCustomerStack>& stack, World::Stacking::ModelStackable* item);

// Back to the pool of the template it came from; one placed in the scene by
// hand has no pool and is switched off.
template <class Customer>
void ReturnToPool(Customer& customer, const Customer* prototype) {
  if (prototype != nullptr) {
    Core::Pooling::PoolingExt::RemovePoolable(prototype, &customer);
  } else {
    customer.Owner().SetActive(false);
  }
}

// One frame of a customer on its agent, off the navigation area nothing: the
// animator's speed share, a tenth of a turn towards where it walks once faster
// than 0.5, then the agent sent to `target()` (asked after the turn, since a
// state's target may switch the state).
bool FollowAgent(engine::NavAgent& agent, engine::Transform& tf, Core::MVVM::ObservableData<float>& speed);

template <class Target>
void WalkOnAgent(engine::NavAgent& agent, engine::Transform& tf, Core::MVVM::ObservableData<float>& speed,
                 Target&& target) {
  if (!FollowAgent(agent, tf, speed)) return;
  const engine::Vector3 destination = target();
  if (agent.IsActiveAndEnabled()) agent.SetDestination(destination);
}

}  // namespace Customers::Common
