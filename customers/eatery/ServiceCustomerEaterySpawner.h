#pragma once
// The eatery's spawn points and its spawner. Each frame, while the cashbox
// node is bought and fewer customers live than MaxCustomers, the spawner
// counts its cooldown down and spawns at most one customer with an unlocked
// order kind. Customers run their own frames.
//
// Decided behaviour: with no spawn point or no unlocked kind nothing spawns
// and the timer stays expired, so a customer comes on the first frame both
// exist; an empty demandBySeats orders one item (logged once).

#include <vector>

#include "core/mvvm/BrioBehaviour.h"
#include "core/progression/ProgressionNode.h"
#include "core/services/locator/EntitySet.h"
#include "core/services/locator/SingleContainer.h"
#include "core/utils/IntRange.h"
#include "customers/cafe/ModelSeatCaffe.h"
#include "customers/common/Goods.h"
#include "customers/eatery/ModelCustomerEatery.h"
#include "engine/Ref.h"
#include "world/stacking/ModelShowcase.h"

namespace Customers::Eatery {

class CustomerEaterySpawnPoint : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(CustomerEaterySpawnPoint, Core::MVVM::BrioBehaviour)

 public:
  static Core::DependencyManagement::EntitySet<CustomerEaterySpawnPoint>& Set();

 protected:
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
};

class ServiceCustomerEaterySpawner : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ServiceCustomerEaterySpawner, Core::MVVM::BrioBehaviour)

 public:
  int minCustomers = 2;
  float addCustomersMultiplier = 0.5f;
  std::vector<Core::Utils::IntRange> demandBySeats;
  Customers::Common::CustomerSpawnTimer timer;
  engine::Ref<ModelCustomerEatery> customer;  // the pooled template
  engine::Ref<Core::Progression::ProgressionNode> cashbox;
  std::vector<engine::Ref<Customers::Common::GoodsDefinition>> orderVariants;
  BRIO_FIELDS(minCustomers, addCustomersMultiplier, demandBySeats, timer, customer, cashbox, orderVariants)

  static Core::DependencyManagement::SingleContainer<ServiceCustomerEaterySpawner>& Container();
  static Core::DependencyManagement::EntitySet<ModelCustomerEatery>& Customers() { return ModelCustomerEatery::Set(); }
  static Core::DependencyManagement::EntitySet<CustomerEaterySpawnPoint>& SpawnPoints() {
    return CustomerEaterySpawnPoint::Set();
  }
  static Core::DependencyManagement::EntitySet<Customers::Cafe::ModelSeatCaffe>& Seats() {
    return Customers::Cafe::ModelSeatCaffe::Set();
  }
  static Core::DependencyManagement::EntitySet<World::Stacking::ModelShowcase>& Showcases() {
    return World::Stacking::ModelShowcase::Set();
  }

  int CurrentCustomers() const { return Customers().Count(); }
  bool IsOpen() const;
  int MaxCustomersForView() const;
  // Resolves the happiness service, which is required.
  int MaxCustomers() const;
  int Spawned() const { return _spawned; }

  void Tick();

 protected:
  void OnCreate() override;
  void OnUpdate() override { Tick(); }
  void OnDestroy() override;

 private:
  void Spawn();

  std::vector<Customers::Common::GoodsDefinition*> _candidates;
  int _spawned = 0;
  bool _warnedNoDemand = false;
};

}  // namespace Customers::Eatery
