/*
 * Spawns vehicles for the drive and courier lanes through shared templates, so the two classes
 * differ just in their gate and in how they pick a demand. A frame goes from Tick to TickLane,
 * which owns the timing, then to SpawnCustomer, which rolls an amount or leaves it empty, and on
 * to SpawnLane, which takes a pooled vehicle and initialises it. The templates reach the spawners'
 * fields by name, so both classes must keep the same member names.
 */
#include "customers/drive/ServiceCustomerDriveSpawner.h"

#include <algorithm>
#include <optional>

#include "core/pooling/PoolingExt.h"
#include "core/services/locator/BrioLocator.h"
#include "core/services/startup/ServiceSceneManager.h"
#include "engine/Console.h"
#include "engine/Random.h"
#include "engine/Time.h"

namespace {

// What both lanes' spawners share; the lane gives its gate and its demand.
template <class Spawner>
void TickLane(Spawner& s, bool extraGate) {
  const auto* window = s.cashbox.TryGet();
  const auto* node = window != nullptr ? window->node.TryGet() : nullptr;
  if (node == nullptr || node->Progress.Value() <= 0 || !extraGate) return;
  if (Spawner::Customers().Count() >= s.queueLength) return;
  // Reached only with the gates open and room in the queue, so otherwise the timer pauses and
  // keeps its value. If the queue fills at 3 s of a 4 s cooldown, a freed place still waits 1 s.
  s._timer += engine::Time::DeltaTime();
  if (s.Cooldown > s._timer) return;
  s._timer = 0.f;
  s.Cooldown = engine::Random::Range(s.minCooldown, s.maxCooldown);
  s.SpawnCustomer();
}

template <class Vehicle, class Spawner>
const Vehicle* RandomPrefab(const Spawner& s) {
  if (s.prefabs.empty()) return nullptr;
  // The index relies on the int Range leaving out its upper bound: three templates must give 0, 1
  // or 2. An empty slot yields null, which SpawnLane treats as no template.
  return s.prefabs[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(s.prefabs.size())))].TryGet();
}

template <class Vehicle, class Spawner>
bool SpawnLane(Spawner& s, std::optional<int> amount, bool& warned) {
  const Vehicle* prefab = s.GetRandomPrefab();
  auto* window = s.cashbox.TryGet();
  if (prefab == nullptr || !amount || window == nullptr) {
    if (!warned) engine::Console::LogError(std::string(s.Owner().Name()) + ": a lane needs templates, demand rows and a window", &s);
    warned = true;
    return false;
  }
  // Both lanes pool under the base type: Unload returns through it.
  using Base = ::Modules::Customers::Drive::ModelCustomerDrive;
  Base* v = Core::Pooling::PoolingExt::SpawnPoolable<Base>(prefab);
  if (v == nullptr) return false;
  v->Init(prefab, *amount, s.splineEnter.TryGet(), s.splineLeave.TryGet(), window);
  return true;
}

}  // namespace

namespace Modules::Customers::Drive {

Core::DependencyManagement::SingleContainer<ServiceCustomerDriveSpawner>& ServiceCustomerDriveSpawner::Container() {
  return Core::DependencyManagement::BrioLocator::Single<ServiceCustomerDriveSpawner>();
}

void ServiceCustomerDriveSpawner::Tick() { TickLane(*this, true); }

const ModelCustomerDrive* ServiceCustomerDriveSpawner::GetRandomPrefab() const {
  return RandomPrefab<ModelCustomerDrive>(*this);
}

void ServiceCustomerDriveSpawner::SpawnCustomer() {
  std::optional<int> amount;
  if (!demandBySeats.empty()) {
    const int last = static_cast<int>(demandBySeats.size()) - 1;
    // The seat count picks the row, held to the table: with three rows, 0 seats give row 0, and 2
    // or 7 seats give row 2.
    amount = demandBySeats[static_cast<std::size_t>(std::clamp(Seats().Count(), 0, last))].Roll();
  }
  if (SpawnLane<ModelCustomerDrive>(*this, amount, _warned)) ++_spawned;
}

}  // namespace Modules::Customers::Drive

namespace Runtime::Modules::Customers::Courier {

Core::DependencyManagement::SingleContainer<ServiceCustomerCourierSpawner>& ServiceCustomerCourierSpawner::Container() {
  return Core::DependencyManagement::BrioLocator::Single<ServiceCustomerCourierSpawner>();
}

void ServiceCustomerCourierSpawner::Tick() {
  // A scene service that is not registered counts as a shut gate.
  const auto* scenes = Core::Services::ServiceSceneManager::Container().Resolve(true);
  TickLane(*this, scenes != nullptr && scenes->Ready.Value());
}

const ModelCustomerCourier* ServiceCustomerCourierSpawner::GetRandomPrefab() const {
  return RandomPrefab<ModelCustomerCourier>(*this);
}

void ServiceCustomerCourierSpawner::SpawnCustomer() {
  std::optional<int> amount;
  // Level() is asked only when the table has a node and at least one level; otherwise the amount
  // stays empty and SpawnLane refuses.
  if (demandBySeats.node && !demandBySeats.levels.empty()) amount = demandBySeats.Level().Roll();
  if (SpawnLane<ModelCustomerCourier>(*this, amount, _warned)) ++_spawned;
}

}  // namespace Runtime::Modules::Customers::Courier
