/*
 * Decides on each frame whether another shopper may enter the store. Tick advances the shoppers
 * already inside, then compares their number with a cap built from open showcases and happiness.
 * SpawnCustomer pairs a free wait spot with a random spawn point, rolls the order and starts a
 * pooled customer through Init. The head count is the set that customers join on enable and leave
 * on disable, so there is no counter to keep in step.
 */
#include "customers/store/ServiceCustomerStoreSpawner.h"

#include <algorithm>
#include <cmath>

#include "core/pooling/PoolingExt.h"
#include "core/services/locator/BrioLocator.h"
#include "core/utils/Helper.h"
#include "customers/happiness/ServiceCustomersHappiness.h"
#include "engine/Console.h"

namespace Customers::Store {

using Core::DependencyManagement::BrioLocator;

Core::DependencyManagement::EntitySet<CustomerStoreSpawnPoint>& CustomerStoreSpawnPoint::Set() {
  return BrioLocator::Set<CustomerStoreSpawnPoint>();
}

Core::DependencyManagement::SingleContainer<ServiceCustomerStoreSpawner>& ServiceCustomerStoreSpawner::Container() {
  return BrioLocator::Single<ServiceCustomerStoreSpawner>();
}

void ServiceCustomerStoreSpawner::OnCreate() { Container().Attach(this); }
void ServiceCustomerStoreSpawner::OnDestroy() { Container().Detach(this); }

// An unset node counts as not bought.
bool ServiceCustomerStoreSpawner::IsOpen() const {
  const auto* node = spawnAfterBuy.TryGet();
  return node != nullptr && node->Progress.Value() > 0;
}

int ServiceCustomerStoreSpawner::OpenShowcases() const {
  int open = 0;
  for (const World::Stacking::ModelShowcase* s : Showcases().Items())
    if (s->IsOpen()) ++open;
  return open;
}

int ServiceCustomerStoreSpawner::MaxCustomersForView() const {
  if (!IsOpen()) return 0;
  return static_cast<int>(
      std::ceil(static_cast<float>(minCustomers) + addCustomersMultiplier * static_cast<float>(OpenShowcases())));
}

// Happiness scales the cap but never below minCustomers: at 0.8 a cap of 4 gives 3.2, rounded up
// to 4, while at 0.25 it gives 1, raised to 2. The minimum holds for a closed store too, so Tick
// tests IsOpen itself.
int ServiceCustomerStoreSpawner::MaxCustomers() const {
  const float happiness = Customers::Happiness::ServiceCustomersHappiness::Container().Resolve()->Value();
  const int scaled = static_cast<int>(std::ceil(happiness * static_cast<float>(MaxCustomersForView())));
  return std::max(minCustomers, scaled);
}

// With no wait spots at all this is true, which also stops spawning.
bool ServiceCustomerStoreSpawner::AllPointsLocked() const {
  for (const CustomerWaitPoint* p : WaitPoints().Items())
    if (!p->Locked()) return false;
  return true;
}

void ServiceCustomerStoreSpawner::Tick() {
  // Runs before the open test, so customers already inside go on with their visit whatever the
  // node says.
  for (ModelCustomerStore* c : Customers()) c->TickUpdate();
  if (!IsOpen()) return;
  if (CurrentCustomers() < MaxCustomers() && !AllPointsLocked() && !timer.IsWaiting()) SpawnCustomer();
}

void ServiceCustomerStoreSpawner::SpawnCustomer() {
  _free.clear();
  for (CustomerWaitPoint* p : WaitPoints())
    if (!p->Locked()) _free.push_back(p);
  CustomerWaitPoint* spot = Core::Utils::Helper::GetRandomItem(_free);
  CustomerStoreSpawnPoint* point = Core::Utils::Helper::GetRandomItem(SpawnPoints().Items());
  const ModelCustomerStore* prototype = template_.TryGet();
  if (spot == nullptr || point == nullptr || prototype == nullptr) return;  // the timer stays expired
  int amount = 1;
  if (demandByShowcases.empty()) {
    if (!_warnedNoDemand) engine::Console::LogError("ServiceCustomerStoreSpawner has no demandByShowcases rows", this);
    _warnedNoDemand = true;
  } else {
    // The row index is the number of open showcases, so row 0 is for a store with none open.
    amount = Core::Utils::Helper::ElementAtClamped(demandByShowcases, OpenShowcases()).Roll();
  }
  ModelCustomerStore* c = Core::Pooling::PoolingExt::SpawnPoolable(prototype);
  if (c == nullptr) return;
  // The chosen spot is locked by the Collect state that Init starts, not here.
  c->Init(prototype, point->Tf(), *spot, amount);
  ++_spawned;
  timer.Reset();
}

}  // namespace Customers::Store
