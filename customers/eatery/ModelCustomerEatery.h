#pragma once
// ModelCustomerEatery: an eatery customer, pooled per template, running its
// own frame. Its visit: Step -> Collect (queues at the pick-up point of its
// order and takes one item a frame) -> CollectDelay (1 s of game time at the
// head of that queue) -> Step -> Checkout (pays at the generic cashbox) ->
// WaitSeat (head of the cashbox queue until a cafe seat is free) ->
// WalkToSeat -> Eat -> Exit (back to its spawn point and into the pool).
//
// Decided behaviour: the 1 s wait is a countdown of the CollectDelay state,
// so it ends with the visit: a customer returned to the pool and reused is
// never switched by its previous visit's wait.

#include <memory>

#include "core/fsm/FSM.h"
#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/EntitySet.h"
#include "customers/cafe/CafeInterfaces.h"
#include "customers/cafe/ModelSeatCaffe.h"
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

namespace Customers::Eatery {

class ModelCustomerEatery;

class SCustomerEateryAbstract : public Core::Fsm::AState<ModelCustomerEatery, SCustomerEateryAbstract> {
 public:
  // Does the state's work for this frame; the point to walk to.
  virtual engine::Vector3 GetTarget();
  virtual const char* Name() const = 0;
};

class ModelCustomerEatery : public Core::MVVM::AViewModel,
                            public World::Units::IQueueable,
                            public Customers::Cafe::ICustomerCaffe,
                            public Customers::Happiness::IHappinessCustomer {
  BRIO_COMPONENT(ModelCustomerEatery, Core::MVVM::AViewModel)

 public:

  int skinAmount = 5;
  engine::Ref<Customers::Common::ModelCustomerStack> stack;
  BRIO_FIELDS(skinAmount, stack)

  engine::Ref<engine::Transform> SpawnPoint;
  engine::Ref<Customers::Common::GoodsDefinition> Order;
  int CheckSum = 0;
  int Demand = 0;
  Core::Fsm::FSM<ModelCustomerEatery, SCustomerEateryAbstract> Fsm;

  Core::MVVM::ObservableData<int> Skin{0};
  Core::MVVM::ObservableData<bool> BubbleVisible{false};
  Core::MVVM::ObservableData<engine::Ref<engine::Sprite>> OrderIcon{engine::Ref<engine::Sprite>()};
  Core::MVVM::ObservableData<bool> OrderVisible{false};
  Core::MVVM::ObservableData<bool> NoSeatVisible{false};
  Core::MVVM::ObservableData<bool> ExitVisible{false};
  Core::MVVM::ObservableData<bool> CheckoutVisible{false};
  Core::MVVM::ObservableData<bool> IsSitting{false};
  Core::MVVM::ObservableCommand<> Pick;
  Core::MVVM::ObservableData<float> Speed{0.f};

  ModelCustomerEatery();

  static Core::DependencyManagement::EntitySet<ModelCustomerEatery>& Set();
  // The registered generic cashbox; throws when there is none.
  static Customers::Common::ModelCashbox& Cashbox();

  engine::Transform& Tf() const override { return BrioBehaviour::Tf(); }
  engine::NavAgent& Agent() override;
  bool IsHolding() const;
  const ModelCustomerEatery* Template() const { return _template; }

  void Init(const ModelCustomerEatery* prototype, const engine::Transform& spawnPoint,
            Customers::Common::GoodsDefinition* order, int demand);
  void TickUpdate();
  void AddToCart(World::Stacking::ModelStackable* item);
  void Unload();
  // The bubble: exactly one of the four flags, or none.
  void ShowFlags(bool order, bool noSeat, bool exit, bool checkout);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override { TickUpdate(); }

 private:
  const ModelCustomerEatery* _template = nullptr;
  engine::Ref<engine::NavAgent> _agent;
  engine::Ref<Customers::Common::CustomerCollectPoint> _collectPoint;  // queued there while set
  // The rotation facing its queue's look direction, made again only when the
  // direction changes (a standing customer's never does).
  Customers::Common::LookRotationCache _look;
  friend class SCustomerEateryCollect;
  friend class SCustomerEateryCheckout;
  friend class SCustomerEateryCollectDelay;
};

class SCustomerEateryStep : public SCustomerEateryAbstract {
 public:
  const char* Name() const override { return "Step"; }
  void Enter() override;
};

class SCustomerEateryCollect : public SCustomerEateryAbstract {
 public:
  static Core::DependencyManagement::EntitySet<Customers::Common::CustomerCollectPoint>& CollectPoints();
  engine::Ref<Customers::Common::CustomerCollectPoint> CollectPoint;
  const char* Name() const override { return "Collect"; }
  void Enter() override;
  engine::Vector3 GetTarget() override;
};

class SCustomerEateryCollectDelay : public SCustomerEateryAbstract {
 public:
  static constexpr int kDelayMs = 1000;
  engine::Ref<Customers::Common::CustomerCollectPoint> CollectPoint;
  explicit SCustomerEateryCollectDelay(Customers::Common::CustomerCollectPoint* point) : CollectPoint(point) {}
  const char* Name() const override { return "CollectDelay"; }
  void Enter() override;
  engine::Vector3 GetTarget() override;

 private:
  double _left = kDelayMs / 1000.0;
};

class SCustomerEateryCheckout : public SCustomerEateryAbstract {
 public:
  float Progress = 0.f;
  const char* Name() const override { return "Checkout"; }
  void Enter() override;
  void Exit() override;
  engine::Vector3 GetTarget() override;

 private:
  bool _queued = false;
};

class SCustomerEateryWaitSeat : public SCustomerEateryAbstract {
 public:
  static Core::DependencyManagement::EntitySet<Customers::Cafe::ModelSeatCaffe>& Seats();
  const char* Name() const override { return "WaitSeat"; }
  void Enter() override;
  void Exit() override;
  engine::Vector3 GetTarget() override;
};

class SCustomerEateryWalkToSeat : public SCustomerEateryAbstract {
 public:
  engine::Ref<Customers::Cafe::ModelSeatCaffe> Seat;
  explicit SCustomerEateryWalkToSeat(Customers::Cafe::ModelSeatCaffe* seat) : Seat(seat) {}
  const char* Name() const override { return "WalkToSeat"; }
  engine::Vector3 GetTarget() override;
};

class SCustomerEateryEat : public SCustomerEateryAbstract {
 public:
  engine::Ref<Customers::Cafe::ModelSeatCaffe> Seat;
  float EatTime = 0.f;
  explicit SCustomerEateryEat(Customers::Cafe::ModelSeatCaffe* seat);
  const char* Name() const override { return "Eat"; }
  engine::Vector3 GetTarget() override;

 private:
  Cafe::SeatMeal _meal;
};

class SCustomerEateryExit : public SCustomerEateryAbstract {
 public:
  const char* Name() const override { return "Exit"; }
  void Enter() override;
  engine::Vector3 GetTarget() override;
};

}  // namespace Customers::Eatery
