#pragma once
// The belt's customers: spawned onto a ready seat with an order of dishes,
// they walk there (Enter), sit and eat what their seat picks off the belt
// (Eat), pay the summed cost at the generic cashbox (Checkout) and walk out
// (Leave). A bill of 0 skips the cashbox.
//
// Decided behaviour:
//  - A seated customer moves and turns towards the seat anchor by
//    min(1, 10 x frame time), so a long prewarm frame never overshoots.
//  - An order rolled below 1 (an amountData row starting at 0) is raised to
//    1, logged once per row; the customer leaves once OrderAmount is 0 or less.
//  - With no ready seat or no spawn point nothing spawns; the spawner tries
//    again on the next frame.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/fsm/FSM.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/BrioBehaviour.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/EntitySet.h"
#include "core/services/locator/SingleContainer.h"
#include "customers/common/CustomerBody.h"
#include "customers/common/Goods.h"
#include "customers/common/ModelCashbox.h"
#include "customers/foodconveyor/ModelFoodConveyor.h"
#include "customers/happiness/HappinessTypes.h"
#include "engine/Math.h"
#include "engine/Navigation.h"
#include "engine/Ref.h"
#include "world/units/IQueueable.h"

namespace Customers::FoodConveyor {

class FoodConveyorCustomerSpawnPoint : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(FoodConveyorCustomerSpawnPoint, Core::MVVM::BrioBehaviour)

 public:
  static Core::DependencyManagement::EntitySet<FoodConveyorCustomerSpawnPoint>& Set();

 protected:
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
};

class SCustomerFoodConveyorAbstract
    : public Core::Fsm::AState<ModelCustomerFoodConveyor, SCustomerFoodConveyorAbstract> {
 public:
  virtual void Tick() = 0;
  // The order is eaten.
  virtual void Leave() {}
  virtual const char* Name() const = 0;
};

class ModelCustomerFoodConveyor : public Core::MVVM::AViewModel,
                                  public World::Units::IQueueable,
                                  public Customers::Happiness::IHappinessCustomer {
  BRIO_COMPONENT(ModelCustomerFoodConveyor, Core::MVVM::AViewModel)

 public:
  int skinAmount = 5;
  BRIO_FIELDS(skinAmount)

  engine::Ref<FoodConveyorCustomerSpawnPoint> ExitPoint;
  engine::Ref<ModelFoodConveyorSeat> Seat;
  Core::Fsm::FSM<ModelCustomerFoodConveyor, SCustomerFoodConveyorAbstract> FSM;
  int Duty = 0;

  Core::MVVM::ObservableData<int> Skin{0};
  Core::MVVM::ObservableData<bool> IsSitting{false};
  Core::MVVM::ObservableData<float> Speed{0.f};
  Core::MVVM::ObservableData<bool> OrderVisible{false};
  Core::MVVM::ObservableData<int> OrderAmount{0};
  Core::MVVM::ObservableData<std::string> OrderLabel{std::string()};
  Core::MVVM::ObservableData<bool> IsEating{false};

  ModelCustomerFoodConveyor();

  static Core::DependencyManagement::EntitySet<ModelCustomerFoodConveyor>& Set();
  static Customers::Common::ModelCashbox& Cashbox();

  engine::Transform& Tf() const override { return BrioBehaviour::Tf(); }
  engine::NavAgent& Agent() override;
  const ModelCustomerFoodConveyor* Template() const { return _template; }

  void Init(const ModelCustomerFoodConveyor* prototype, FoodConveyorCustomerSpawnPoint& spawnPoint,
            ModelFoodConveyorSeat& seat, int amount);
  void OnEat();
  void Leave();
  void HideOrder() { OrderVisible.SetValue(false); }
  void AddDuty(int cost) { Duty += cost; }
  void Unload();

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override;

 private:
  const ModelCustomerFoodConveyor* _template = nullptr;
  engine::Ref<engine::NavAgent> _agent;
};

class SCustomerFoodConveyorEnter : public SCustomerFoodConveyorAbstract {
 public:
  const char* Name() const override { return "Enter"; }
  void Enter() override;
  void Tick() override;
  void Exit() override;
};

class SCustomerFoodConveyorEat : public SCustomerFoodConveyorAbstract {
 public:
  const char* Name() const override { return "Eat"; }
  void Enter() override;
  void Tick() override;
  void Exit() override;
  void Leave() override;
};

class SCustomerFoodConveyorCheckout : public SCustomerFoodConveyorAbstract {
 public:
  float Progress = 0.f;
  const char* Name() const override { return "Checkout"; }
  void Enter() override;
  void Tick() override;

 private:
  bool _queued = false;
  // The turn towards the queue place, kept while the place's look and up
  // stay as they were (a waiting customer's place does not move).
  Customers::Common::LookRotationCache _look;
  // The last turn step when it left the pose as it was: the same step again
  // (same rotations, turn, frame time and parent pose) would too, so it is
  // skipped. A waiting customer settles on its place's turn.
  struct SettledTurn {
    bool settled = false;
    float dt = 0.f;
    engine::Quaternion rotation{1, 0, 0, 0};
    engine::Quaternion local{1, 0, 0, 0};
    engine::Quaternion turn{1, 0, 0, 0};
    const engine::Transform* parent = nullptr;
    std::uint32_t parentVersion = 0;
  };
  SettledTurn _settled;
};

class SCustomerFoodConveyorLeave : public SCustomerFoodConveyorAbstract {
 public:
  const char* Name() const override { return "Leave"; }
  void Enter() override;
  void Tick() override;
};

class ServiceCustomerFoodConveyorSpawner : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ServiceCustomerFoodConveyorSpawner, Core::MVVM::BrioBehaviour)

 public:
  int minCustomers = 2;
  engine::Ref<ModelCustomerFoodConveyor> template_;
  std::vector<engine::Vector2Int> amountData{{3, 5}};
  int queueLength = 10;
  Customers::Common::CustomerSpawnTimer timer;
  BRIO_FIELDS(minCustomers, template_, amountData, queueLength, timer)

  static Core::DependencyManagement::SingleContainer<ServiceCustomerFoodConveyorSpawner>& Container();
  static Core::DependencyManagement::EntitySet<FoodConveyorCustomerSpawnPoint>& SpawnPoints() {
    return FoodConveyorCustomerSpawnPoint::Set();
  }
  static Core::DependencyManagement::EntitySet<ModelFoodConveyorSeat>& Seats() { return ModelFoodConveyorSeat::Set(); }
  static Core::DependencyManagement::EntitySet<ModelCustomerFoodConveyor>& Customers() {
    return ModelCustomerFoodConveyor::Set();
  }

  int MaxCustomersForView() const { return Seats().Count() + queueLength; }
  int MaxCustomers() const;
  int CurrentCustomers() const { return Customers().Count(); }
  int Spawned() const { return _spawned; }

  void Tick();
  bool Spawn();

 protected:
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override { Container().Detach(this); }
  void OnUpdate() override { Tick(); }

 private:
  std::vector<ModelFoodConveyorSeat*> _ready;
  Customers::Common::OrderAmountRows _amounts;
  int _spawned = 0;
};

}  // namespace Customers::FoodConveyor
