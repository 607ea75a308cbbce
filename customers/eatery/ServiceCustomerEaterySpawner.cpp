/*
 * Decides each frame whether the eatery gets one more customer, and sets that customer up. Tick
 * checks that the eatery is open, has room and is past its cooldown; Spawn then picks a point, an
 * order and a demand before it takes a customer from the pool and starts the visit with Init. The
 * room comes from the number of open showcases, scaled by happiness.
 */
#include "customers/eatery/ServiceCustomerEaterySpawner.h"

#include <algorithm>
#include <cmath>

#include "core/pooling/PoolingExt.h"
#include "core/services/locator/BrioLocator.h"
#include "core/utils/Helper.h"
#include "customers/common/CustomerPoints.h"
#include "customers/happiness/ServiceCustomersHappiness.h"
#include "engine/Console.h"

namespace Customers::Eatery {

using Core::DependencyManagement::BrioLocator;

Core::DependencyManagement::EntitySet<CustomerEaterySpawnPoint>& CustomerEaterySpawnPoint::Set() {
  return BrioLocator::Set<CustomerEaterySpawnPoint>();
}

Core::DependencyManagement::SingleContainer<ServiceCustomerEaterySpawner>& ServiceCustomerEaterySpawner::Container() {
  return BrioLocator::Single<ServiceCustomerEaterySpawner>();
}

void ServiceCustomerEaterySpawner::OnCreate() { Container().Attach(this); }
void ServiceCustomerEaterySpawner::OnDestroy() { Container().Detach(this); }

bool ServiceCustomerEaterySpawner::IsOpen() const {
  const auto* node = cashbox.TryGet();
  return node != nullptr && node->Progress.Value() > 0;
}

int ServiceCustomerEaterySpawner::MaxCustomersForView() const {
  int open = 0;
  for (const World::Stacking::ModelShowcase* s : Showcases().Items())
    if (s->IsOpen()) ++open;
  // A fraction rounds up: 2 customers plus 0.5 for each of 3 open showcases is 3.5, so 4.
  return static_cast<int>(
      std::ceil(static_cast<float>(minCustomers) + addCustomersMultiplier * static_cast<float>(open)));
}

int ServiceCustomerEaterySpawner::MaxCustomers() const {
  const float happiness = Customers::Happiness::ServiceCustomersHappiness::Container().Resolve()->Value();
  const int scaled = static_cast<int>(std::ceil(happiness * static_cast<float>(MaxCustomersForView())));
  // Low happiness never pushes the limit below minCustomers. With a minimum of 2 and a view limit
  // of 4, happiness 0.1 gives 1, raised to 2, and 0.6 gives 3.
  return std::max(minCustomers, scaled);
}

void ServiceCustomerEaterySpawner::Tick() {
  if (!IsOpen()) return;
  // The short circuit asks the timer only when there is room, so the order of the two tests
  // matters.
  if (CurrentCustomers() >= MaxCustomers() || timer.IsWaiting()) return;
  Spawn();
}

void ServiceCustomerEaterySpawner::Spawn() {
  CustomerEaterySpawnPoint* point = Core::Utils::Helper::GetRandomItem(SpawnPoints().Items());
  const ModelCustomerEatery* prototype = customer.TryGet();
  if (point == nullptr || prototype == nullptr) return;  // the timer stays expired
  // A member reused between spawns to save allocations, so the last spawn's kinds must go first.
  _candidates.clear();
  for (const auto& kind : orderVariants) {
    auto* k = kind.TryGet();
    if (k != nullptr && Customers::Common::OrderVariantUnlocker::Unlocked(k)) _candidates.push_back(k);
  }
  Customers::Common::GoodsDefinition* order = Core::Utils::Helper::GetRandomItem(_candidates);
  if (order == nullptr) return;
  int demand = 1;
  if (demandBySeats.empty()) {
    if (!_warnedNoDemand) engine::Console::LogError("ServiceCustomerEaterySpawner has no demandBySeats rows", this);
    _warnedNoDemand = true;
  } else {
    const auto row =
        static_cast<std::size_t>(std::clamp(Seats().Count(), 0, static_cast<int>(demandBySeats.size()) - 1));
    demand = demandBySeats[row].Roll();
  }
  ModelCustomerEatery* c = Core::Pooling::PoolingExt::SpawnPoolable(prototype);
  if (c == nullptr) return;
  c->Init(prototype, point->Tf(), order, demand);
  ++_spawned;
  // Only a completed spawn restarts the cooldown; a pool that gives nothing is tried again on the
  // next frame with room.
  timer.Reset();
}

}  // namespace Customers::Eatery
