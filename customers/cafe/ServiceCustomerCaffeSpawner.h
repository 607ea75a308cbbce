#pragma once
// The cafe's spawn points and its spawner. Each frame the spawner ticks its
// live customers not napping (newest first; one that returns to the pool during its tick
// leaves the set without disturbing the walk), then, while the cafe is open
// and fewer customers live than MaxCustomers, counts its cooldown down and
// spawns at most one customer at a random spawn point.
//
// Decided behaviour: with no spawn point nothing spawns and the timer stays
// expired; an empty demandBySeats orders one item (logged once).

#include "core/mvvm/BrioBehaviour.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/EntitySet.h"
#include "core/services/locator/SingleContainer.h"
#include "core/utils/IntRange.h"
#include "customers/cafe/ModelCustomerCaffe.h"
#include "customers/cafe/ModelSeatCaffe.h"
#include "customers/common/Goods.h"
#include "engine/Ref.h"

namespace Customers::Cafe {

class CustomerCaffeSpawnPoint : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(CustomerCaffeSpawnPoint, Core::MVVM::BrioBehaviour)

 public:
  static Core::DependencyManagement::EntitySet<CustomerCaffeSpawnPoint>& Set();

 protected:
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
};

class ServiceCustomerCaffeSpawner : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ServiceCustomerCaffeSpawner, Core::MVVM::BrioBehaviour)

 public:
  int minCustomers = 2;
  float addCustomersMultiplier = 0.5f;
  std::vector<Core::Utils::IntRange> demandBySeats;
  Customers::Common::CustomerSpawnTimer timer;
  engine::Ref<ModelCustomerCaffe> customer;  // the pooled template
  engine::Ref<Core::Progression::ProgressionNode> spawnAfterBuy;
  BRIO_FIELDS(minCustomers, addCustomersMultiplier, demandBySeats, timer, customer, spawnAfterBuy)

  static Core::DependencyManagement::SingleContainer<ServiceCustomerCaffeSpawner>& Container();
  static Core::DependencyManagement::EntitySet<ModelCustomerCaffe>& Customers() { return ModelCustomerCaffe::Set(); }
  static Core::DependencyManagement::EntitySet<CustomerCaffeSpawnPoint>& SpawnPoints() {
    return CustomerCaffeSpawnPoint::Set();
  }
  static Core::DependencyManagement::EntitySet<ModelSeatCaffe>& Seats() { return ModelSeatCaffe::Set(); }

  int CurrentCustomers() const { return Customers().Count(); }
  bool IsOpen() const;
  int MaxCustomersForView() const;
  // Resolves the happiness service, which is required.
  int MaxCustomers() const;
  int Spawned() const { return _spawned; }

  // The frame's work, also for benchmarks.
  void Tick();

 protected:
  void OnCreate() override;
  void OnUpdate() override { Tick(); }
  void OnDestroy() override;

 private:
  void Spawn();

  int _spawned = 0;
  bool _warnedNoDemand = false;
};

}  // namespace Customers::Cafe
