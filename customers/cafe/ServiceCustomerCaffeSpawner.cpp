/*
 * Keeps the cafe populated: each frame it ticks the awake customers, then compares the live count
 * with a cap built from seat count and happiness, and spawns when there is room and the cooldown
 * has run out. Seat count also picks the demand row that sizes a new customer's order.
 */
#include "customers/cafe/ServiceCustomerCaffeSpawner.h"

#include <algorithm>
#include <cmath>

#include "core/pooling/PoolingExt.h"
#include "core/services/locator/BrioLocator.h"
#include "core/utils/Helper.h"
#include "customers/cafe/ModelCashboxCaffe.h"
#include "customers/happiness/ServiceCustomersHappiness.h"
#include "engine/Console.h"

namespace Customers::Cafe {

using Core::DependencyManagement::BrioLocator;

Core::DependencyManagement::EntitySet<CustomerCaffeSpawnPoint>& CustomerCaffeSpawnPoint::Set() {
  return BrioLocator::Set<CustomerCaffeSpawnPoint>();
}

Core::DependencyManagement::SingleContainer<ServiceCustomerCaffeSpawner>& ServiceCustomerCaffeSpawner::Container() {
  return BrioLocator::Single<ServiceCustomerCaffeSpawner>();
}

void ServiceCustomerCaffeSpawner::OnCreate() { Container().Attach(this); }
void ServiceCustomerCaffeSpawner::OnDestroy() { Container().Detach(this); }

bool ServiceCustomerCaffeSpawner::IsOpen() const {
  const auto* node = spawnAfterBuy.TryGet();
  return node != nullptr && node->Progress.Value() > 0;
}

int ServiceCustomerCaffeSpawner::MaxCustomersForView() const {
  if (!IsOpen()) return 0;
  // With 2 minimum customers, a multiplier of 0.5 and 3 seats, 3.5 rounds up to 4.
  return static_cast<int>(std::ceil(static_cast<float>(minCustomers) +
                                    addCustomersMultiplier * static_cast<float>(Seats().Count())));
}

int ServiceCustomerCaffeSpawner::MaxCustomers() const {
  const float happiness = Customers::Happiness::ServiceCustomersHappiness::Container().Resolve()->Value();
  const int scaled = static_cast<int>(std::ceil(happiness * static_cast<float>(MaxCustomersForView())));
  // Happiness scales the cap but can't take it below minCustomers: with a cap of 4, 0.6 gives 3
  // and 0.1 still gives 2. A closed cafe also gets minCustomers here, so Tick tests IsOpen itself.
  return std::max(minCustomers, scaled);
}

void ServiceCustomerCaffeSpawner::Tick() {
  // Comes before the customer ticks, so a customer woken here is ticked in this same frame.
  if (auto* box = ModelCashboxCaffe::Container().Resolve(true)) box->WatchQueuePlaces();
  ModelCustomerCaffe::TickAwake();
  if (!IsOpen()) return;
  // The count is tested first because asking the timer also runs its cooldown, which must stand
  // still while the cafe is full.
  if (CurrentCustomers() >= MaxCustomers() || timer.IsWaiting()) return;
  Spawn();
}

void ServiceCustomerCaffeSpawner::Spawn() {
  CustomerCaffeSpawnPoint* point = Core::Utils::Helper::GetRandomItem(SpawnPoints().Items());
  const ModelCustomerCaffe* prototype = customer.TryGet();
  if (point == nullptr || prototype == nullptr) return;  // the timer stays expired
  int amount = 1;
  if (demandBySeats.empty()) {
    if (!_warnedNoDemand) engine::Console::LogError("ServiceCustomerCaffeSpawner has no demandBySeats rows", this);
    _warnedNoDemand = true;
  } else {
    // Seat counts past the table use its last row: with 3 rows, 0 seats reads row 0 and 5 seats
    // reads row 2.
    const auto row = static_cast<std::size_t>(std::clamp(Seats().Count(), 0, static_cast<int>(demandBySeats.size()) - 1));
    amount = demandBySeats[row].Roll();
  }
  ModelCustomerCaffe* c = Core::Pooling::PoolingExt::SpawnPoolable(prototype);
  if (c == nullptr) return;
  c->Init(prototype, point->Tf(), amount);
  ++_spawned;
  // Reached only after a successful spawn, so a failed attempt is tried again next frame.
  timer.Reset();
}

}  // namespace Customers::Cafe
