#pragma once
// The store: customers lock a wait spot beside a shelf (CustomerWaitPoint, a
// child of its CustomerCollectPoint), take its goods one item a frame, pay at
// the generic cashbox and walk back out. Visit: Collect -> Checkout -> Exit,
// or Collect -> Checkout -> ExitEmpty (5 s of game time standing) -> Exit
// when the bill is 0. Customers are pooled and ticked by the spawner.
//
// Decided behaviour: the 5 s stand is a countdown of the ExitEmpty state, so
// it ends with the visit (a reused customer is never switched by it).

#include <memory>
#include <string>

#include "core/fsm/FSM.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/EntitySet.h"
#include "core/services/locator/MarkerEntity.h"
#include "customers/common/CustomerBody.h"
#include "customers/common/CustomerPoints.h"
#include "customers/common/Goods.h"
#include "customers/common/ModelCashbox.h"
#include "customers/common/ModelCustomerStack.h"
#include "customers/happiness/HappinessTypes.h"
#include "engine/Math.h"
#include "engine/Navigation.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "world/units/IQueueable.h"

namespace Customers::Store {

class ModelCustomerStore;

class CustomerWaitPoint : public Core::DependencyManagement::MarkerEntity<CustomerWaitPoint> {
  BRIO_COMPONENT(CustomerWaitPoint, Core::DependencyManagement::MarkerEntity<CustomerWaitPoint>)

 public:
  ModelCustomerStore* CustomerStore() const { return _customer.TryGet(); }
  // The shelf: the nearest collect point on this object or its ancestors.
  Customers::Common::CustomerCollectPoint* Point();
  bool Locked() const { return _customer.Alive(); }
  void Lock(ModelCustomerStore& customer) { _customer = engine::Ref<ModelCustomerStore>(&customer); }
  void Release() { _customer = {}; }

 private:
  engine::Ref<ModelCustomerStore> _customer;
  engine::Ref<Customers::Common::CustomerCollectPoint> _point;
  bool _looked = false;
};

class SCustomerStoreAbstract : public Core::Fsm::AState<ModelCustomerStore, SCustomerStoreAbstract> {
 public:
  virtual engine::Vector3 GetTarget();
  virtual const char* Name() const = 0;
};

class ModelCustomerStore : public Core::MVVM::AViewModel,
                           public World::Units::IQueueable,
                           public Customers::Happiness::IHappinessCustomer {
  BRIO_COMPONENT(ModelCustomerStore, Core::MVVM::AViewModel)

 public:

  int skinAmount = 5;
  engine::Ref<engine::Sprite> iconCash;
  engine::Ref<engine::Sprite> iconExit;
  engine::Ref<Customers::Common::ModelCustomerStack> stack;
  BRIO_FIELDS(skinAmount, iconCash, iconExit, stack)

  engine::Ref<engine::Transform> SpawnPoint;
  engine::Ref<Customers::Common::GoodsDefinition> OrderProduct;
  int OrderAmount = 0;
  Core::Fsm::FSM<ModelCustomerStore, SCustomerStoreAbstract> Fsm;
  int CheckSum = 0;
  engine::Ref<CustomerWaitPoint> WaitPoint;

  Core::MVVM::ObservableData<int> Skin{0};
  Core::MVVM::ObservableData<int> CartAmount{0};
  Core::MVVM::ObservableData<std::string> OrderEstimateLabel{std::string()};
  Core::MVVM::ObservableCommand<> Pick;
  Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> TargetIcon{engine::Ref<engine::Sprite>()};
  Core::MVVM::ObservableData<bool> BubbleVisible{false};
  Core::MVVM::ObservableData<float> Speed{0.f};

  ModelCustomerStore();

  static Core::DependencyManagement::EntitySet<ModelCustomerStore>& Set();
  static Customers::Common::ModelCashbox& Cashbox();

  engine::Transform& Tf() const override { return BrioBehaviour::Tf(); }
  engine::NavAgent& Agent() override;
  bool IsHolding() const;
  const ModelCustomerStore* Template() const { return _template; }

  void Init(const ModelCustomerStore* prototype, const engine::Transform& spawnPoint, CustomerWaitPoint& waitPoint,
            int amount);
  void InitializeAgent(const engine::Vector3& position, const engine::Quaternion& rotation);
  void TickUpdate();
  void AddToCart(World::Stacking::ModelStackable* item);
  void Unload();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  const ModelCustomerStore* _template = nullptr;
  engine::Ref<engine::NavAgent> _agent;
};

class SCustomerStoreCollect : public SCustomerStoreAbstract {
 public:
  static Core::DependencyManagement::EntitySet<CustomerWaitPoint>& WaitPoints() { return CustomerWaitPoint::Set(); }
  const char* Name() const override { return "Collect"; }
  void Enter() override;
  void Exit() override;
  engine::Vector3 GetTarget() override;
};

class SCustomerStoreCheckout : public SCustomerStoreAbstract {
 public:
  float Progress = 0.f;
  const char* Name() const override { return "Checkout"; }
  void Enter() override;
  engine::Vector3 GetTarget() override;

 private:
  bool _queued = false;
  Customers::Common::LookRotationCache _look;
};

class SCustomerStoreExitEmpty : public SCustomerStoreAbstract {
 public:
  static constexpr int kDelayMs = 5000;
  const char* Name() const override { return "ExitEmpty"; }
  void Enter() override;
  engine::Vector3 GetTarget() override;

 private:
  double _left = kDelayMs / 1000.0;
};

class SCustomerStoreExit : public SCustomerStoreAbstract {
 public:
  const char* Name() const override { return "Exit"; }
  void Enter() override;
  engine::Vector3 GetTarget() override;
};

}  // namespace Customers::Store
