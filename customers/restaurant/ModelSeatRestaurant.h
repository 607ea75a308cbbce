#pragma once
// The restaurant: table seats given to customers at spawn, with a food pile
// the player fills with the order, a dish pile that fills as the guest eats
// and a money pile the guest pays into; the customers and their visit; the
// dish-cleaner bot. A seat is Ready again once it has no guest and no dishes.
//
// Decided behaviour:
//  - A seated customer moves and turns towards the anchor by
//    min(1, 10 x frame time), so a long prewarm frame never overshoots.
//  - An order rolled below 1 (an amountData row starting at 0) is raised to
//    1, logged once per row, so no table waits for good.
//  - A spawn with no ready seat, no unlocked variant or no spawn point
//    spawns nothing and is tried again on the next frame.

#include <memory>
#include <string>
#include <vector>

#include "core/fsm/FSM.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/EntitySet.h"
#include "core/services/locator/SingleContainer.h"
#include "customers/cafe/CafeInterfaces.h"
#include "customers/common/Goods.h"
#include "customers/happiness/HappinessTypes.h"
#include "engine/Math.h"
#include "engine/Navigation.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackableBatch.h"

namespace Customers::Restaurant {

class ModelCustomerRestaurant;

class RestaurantCustomerSpawnPoint : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(RestaurantCustomerSpawnPoint, Core::MVVM::BrioBehaviour)

 public:
  static Core::DependencyManagement::EntitySet<RestaurantCustomerSpawnPoint>& Set();

 protected:
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
};

class ModelSeatRestaurant : public Core::MVVM::AViewModel, public Customers::Cafe::ISeat {
  BRIO_COMPONENT(ModelSeatRestaurant, Core::MVVM::AViewModel)

 public:
  engine::Ref<engine::Transform> anchor;
  engine::Ref<World::Stacking::ModelStackableBatch> batchFood;
  engine::Ref<World::Stacking::ModelStackableBatch> batchDish;
  engine::Ref<World::Looting::ModelLootableBatch> batchMoney;
  float eatSeconds = 3.f;
  BRIO_FIELDS(anchor, batchFood, batchDish, batchMoney, eatSeconds)

  Core::MVVM::ObservableData<float> EatProgress{0.f};

  ModelSeatRestaurant() { BRIO_EXPOSE(EatProgress); }

  static Core::DependencyManagement::EntitySet<ModelSeatRestaurant>& Set();

  ModelCustomerRestaurant* LockCustomer() const { return _customer.TryGet(); }
  bool Ready() const;
  bool IsEating() const;
  engine::Transform& Anchor() override { return anchor ? *anchor : Tf(); }
  bool Dirty() override;
  World::Stacking::ModelStackable* PopGarbage() override;

  void SetOrder(World::Stacking::StackableDefinition* kind, int amount);
  void Lock(ModelCustomerRestaurant& customer) { _customer = engine::Ref<ModelCustomerRestaurant>(&customer); }
  void Unlock() { _customer = {}; }
  int Eaten() const { return _eaten; }

  void TickSeat();

 protected:
  void OnCreate() override;
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
  void OnUpdate() override { TickSeat(); }

 private:
  engine::Ref<ModelCustomerRestaurant> _customer;
  int _eaten = 0;
};

class SCustomerRestaurantAbstract : public Core::Fsm::AState<ModelCustomerRestaurant, SCustomerRestaurantAbstract> {
 public:
  virtual void Tick() = 0;
  virtual void Leave() {}
  virtual const char* Name() const = 0;
};

class ModelCustomerRestaurant : public Core::MVVM::AViewModel, public Customers::Happiness::IHappinessCustomer {
  BRIO_COMPONENT(ModelCustomerRestaurant, Core::MVVM::AViewModel)

 public:
  int skinAmount = 5;
  float tipsChance = 0.f;
  BRIO_FIELDS(skinAmount, tipsChance)

  engine::Ref<RestaurantCustomerSpawnPoint> ExitPoint;
  engine::Ref<ModelSeatRestaurant> Seat;
  Core::Fsm::FSM<ModelCustomerRestaurant, SCustomerRestaurantAbstract> FSM;
  engine::Ref<World::Stacking::StackableDefinition> Order;
  int OrderAmount = 0;
  int Duty = 0;

  Core::MVVM::ObservableData<int> Skin{0};
  Core::MVVM::ObservableData<bool> IsSitting{false};
  Core::MVVM::ObservableData<float> Speed{0.f};
  Core::MVVM::ObservableData<bool> OrderVisible{false};
  Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> OrderIcon{engine::Ref<engine::Sprite>()};
  Core::MVVM::ObservableData<std::string> OrderLabel{std::string()};
  Core::MVVM::ObservableData<bool> IsEating{false};

  ModelCustomerRestaurant();

  static Core::DependencyManagement::EntitySet<ModelCustomerRestaurant>& Set();

  engine::NavAgent& Agent();
  const ModelCustomerRestaurant* Template() const { return _template; }
  int Paid() const { return _paid; }

  void Init(const ModelCustomerRestaurant* prototype, RestaurantCustomerSpawnPoint& spawnPoint,
            ModelSeatRestaurant& seat, World::Stacking::StackableDefinition* order, int amount);
  void Leave(World::Looting::ModelLootableBatch* money);
  void Unload();
  void AddDuty(int cost) { Duty += cost; }
  void EatOne();

 protected:
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override;
  void OnUpdate() override;

 private:
  const ModelCustomerRestaurant* _template = nullptr;
  engine::Ref<engine::NavAgent> _agent;
  int _paid = 0;
};

class SCustomerRestaurantEnter : public SCustomerRestaurantAbstract {
 public:
  const char* Name() const override { return "Enter"; }
  void Enter() override;
  void Tick() override;
  void Exit() override;
};

class SCustomerRestaurantEat : public SCustomerRestaurantAbstract {
 public:
  const char* Name() const override { return "Eat"; }
  void Enter() override;
  void Tick() override;
  void Exit() override;
  void Leave() override;
};

class SCustomerRestaurantTips : public SCustomerRestaurantAbstract {
 public:
  const char* Name() const override { return "Tips"; }
  void Enter() override;
  void Tick() override;
};

class SCustomerRestaurantLeave : public SCustomerRestaurantAbstract {
 public:
  const char* Name() const override { return "Leave"; }
  void Enter() override;
  void Tick() override;
};

class ServiceCustomerRestaurantSpawner : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ServiceCustomerRestaurantSpawner, Core::MVVM::BrioBehaviour)

 public:
  int minCustomers = 2;
  engine::Ref<ModelCustomerRestaurant> template_;
  std::vector<engine::Ref<Customers::Common::GoodsDefinition>> orderVariants;
  std::vector<engine::Vector2Int> amountData{{3, 5}};
  Customers::Common::CustomerSpawnTimer timer;
  BRIO_FIELDS(minCustomers, template_, orderVariants, amountData, timer)

  static Core::DependencyManagement::SingleContainer<ServiceCustomerRestaurantSpawner>& Container();
  static Core::DependencyManagement::EntitySet<RestaurantCustomerSpawnPoint>& SpawnPoints() {
    return RestaurantCustomerSpawnPoint::Set();
  }
  static Core::DependencyManagement::EntitySet<ModelSeatRestaurant>& Seats() { return ModelSeatRestaurant::Set(); }
  static Core::DependencyManagement::EntitySet<ModelCustomerRestaurant>& Customers() {
    return ModelCustomerRestaurant::Set();
  }

  int MaxCustomers() const;
  int MaxCustomersForView() const;
  int CurrentCustomers() const { return Customers().Count(); }
  int Spawned() const { return _spawned; }

  void Tick();
  bool Spawn();

 protected:
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override { Container().Detach(this); }
  void OnUpdate() override { Tick(); }

 private:
  std::vector<ModelSeatRestaurant*> _ready;
  std::vector<Customers::Common::GoodsDefinition*> _variants;
  Customers::Common::OrderAmountRows _amounts;
  int _spawned = 0;
};

// The dish bot: while its booster runs it carries dirty dishes from the
// nearest dirty seat on its tower; it unloads at unstackPoint when the tower
// is full or after patienceLimit seconds of idling with dishes, and parks
// otherwise.
class ModelRestaurantCleaner : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelRestaurantCleaner, Core::MVVM::AViewModel)

 public:
  engine::Ref<Modules::Boosters::Core::BoosterDefinition> definition;
  engine::Ref<World::Stacking::ModelStack> stack;
  engine::Ref<engine::NavAgent> agent;
  engine::Ref<engine::Transform> parking;
  engine::Ref<engine::Transform> unstackPoint;
  float cleanRadius = 1.f;
  float patienceLimit = 3.f;
  BRIO_FIELDS(definition, stack, agent, parking, unstackPoint, cleanRadius, patienceLimit)

  static Core::DependencyManagement::SingleContainer<ModelRestaurantCleaner>& Container();
  static Core::DependencyManagement::EntitySet<ModelSeatRestaurant>& Seats() { return ModelSeatRestaurant::Set(); }

  ModelSeatRestaurant* Seat() const { return _seat.TryGet(); }
  bool IsUnstack = false;
  float Patience = 0.f;
  int DishesTaken() const { return _taken; }

  void Tick(float deltaTime);

 protected:
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override { Container().Detach(this); }
  void OnUpdate() override;

 private:
  void Idle(engine::NavAgent& bot, float deltaTime);

  engine::Ref<ModelSeatRestaurant> _seat;
  int _taken = 0;
};

}  // namespace Customers::Restaurant
