#pragma once
// The store's spawn points and its spawner. Each frame the spawner ticks its
// customers (newest first), then, while the store is bought, spawns one when
// it is below MaxCustomers, a wait spot is free and the cooldown has run out,
// tested in that order: the cooldown runs down only on frames that pass the
// first two.
//
// Decided behaviour: with no spawn point nothing spawns and the timer stays
// expired; an empty demandByShowcases orders one item (logged once).

#include <vector>

#include "core/mvvm/BrioBehaviour.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/EntitySet.h"
#include "core/services/locator/SingleContainer.h"
#include "core/utils/IntRange.h"
#include "customers/common/Goods.h"
#include "customers/store/ModelCustomerStore.h"
#include "engine/Ref.h"
#include "world/stacking/ModelShowcase.h"

namespace Customers::Store {

class CustomerStoreSpawnPoint : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(CustomerStoreSpawnPoint, Core::MVVM::BrioBehaviour)

 public:
  static Core::DependencyManagement::EntitySet<CustomerStoreSpawnPoint>& Set();

 protected:
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
};

class ServiceCustomerStoreSpawner : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ServiceCustomerStoreSpawner, Core::MVVM::BrioBehaviour)

 public:
  int minCustomers = 2;
  float addCustomersMultiplier = 0.5f;
  engine::Ref<ModelCustomerStore> template_;
  Customers::Common::CustomerSpawnTimer timer;
  engine::Ref<Core::Progression::ProgressionNode> spawnAfterBuy;
  std::vector<Core::Utils::IntRange> demandByShowcases;
  BRIO_FIELDS(minCustomers, addCustomersMultiplier, template_, timer, spawnAfterBuy, demandByShowcases)

  static Core::DependencyManagement::SingleContainer<ServiceCustomerStoreSpawner>& Container();
  static Core::DependencyManagement::EntitySet<ModelCustomerStore>& Customers() { return ModelCustomerStore::Set(); }
  static Core::DependencyManagement::EntitySet<CustomerStoreSpawnPoint>& SpawnPoints() {
    return CustomerStoreSpawnPoint::Set();
  }
  static Core::DependencyManagement::EntitySet<World::Stacking::ModelShowcase>& Showcases() {
    return World::Stacking::ModelShowcase::Set();
  }
  static Core::DependencyManagement::EntitySet<CustomerWaitPoint>& WaitPoints() { return CustomerWaitPoint::Set(); }

  int CurrentCustomers() const { return Customers().Count(); }
  bool IsOpen() const;
  int OpenShowcases() const;
  int MaxCustomersForView() const;
  int MaxCustomers() const;
  bool AllPointsLocked() const;
  int Spawned() const { return _spawned; }

  void Tick();
  void SpawnCustomer();

 protected:
  void OnCreate() override;
  void OnUpdate() override { Tick(); }
  void OnDestroy() override;

 private:
  std::vector<CustomerWaitPoint*> _free;
  int _spawned = 0;
  bool _warnedNoDemand = false;
};

}  // namespace Customers::Store
