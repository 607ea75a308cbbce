#pragma once
// ModelSeatCaffe: a cafe seat. A guest claims it on leaving the queue and, when
// done, leaves its tips and one piece of garbage; the seat is free again once
// its garbage pile is empty.

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/locator/EntitySet.h"
#include "customers/cafe/CafeInterfaces.h"
#include "customers/common/ModelCustomerStack.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/stacking/ModelStackableBatch.h"

namespace Customers::Cafe {

class ModelSeatCaffe : public Core::MVVM::AViewModel, public ISeat {
  BRIO_COMPONENT(ModelSeatCaffe, Core::MVVM::AViewModel)

 public:
  float timeToEat = 2.f;
  engine::Ref<World::Looting::ModelLootableBatch> tipsBatch;
  engine::Ref<World::Stacking::ModelStackableBatch> garbageBatch;
  engine::Ref<engine::Transform> anchor;
  BRIO_FIELDS(timeToEat, tipsBatch, garbageBatch, anchor)

  Core::MVVM::ObservableData<bool> IsDirty{false};

  ModelSeatCaffe() { BRIO_EXPOSE(IsDirty); }

  static Core::DependencyManagement::EntitySet<ModelSeatCaffe>& Set();

  // The guest who claimed it; a guest that was destroyed reads as none.
  ICustomerCaffe* Customer() const { return _customer.TryGet(); }
  bool Locked() const { return _customer.Alive() || IsDirty.Value(); }

  engine::Transform& Anchor() override { return anchor ? *anchor : Tf(); }
  bool Dirty() override { return IsDirty.Value(); }
  World::Stacking::ModelStackable* PopGarbage() override;

  void Lock(ICustomerCaffe& customer) { _customer = engine::Ref<ICustomerCaffe>(&customer); }
  // Tips from the guest's place, one garbage item there, and the claim ends.
  void Leave(int amount);

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnGarbage(const int& amount);

  engine::Ref<ICustomerCaffe> _customer;
  engine::Ref<World::Stacking::ModelStackableBatch> listenedGarbage_;
};

// The tips of a meal on a cafe seat, read from the tower once, when the
// customer first sits.
struct SeatMeal {
  int tips = 0;
  bool tipsTaken = false;
};

// One frame of a meal on a cafe seat, for every customer that eats on one:
// sits the body on the seat's anchor and eats an item each `timeToEat`.
// Returns where the customer stands; `over` is set once it has stood up (no
// seat, or its tower eaten: then the seat is left with the meal's tips).
engine::Vector3 EatAtSeat(ModelSeatCaffe* seat, float& eatTime, SeatMeal& meal, engine::Transform& body,
                          Core::MVVM::ObservableData<bool>& sitting, Common::ModelCustomerStack* tower, bool& over);

}  // namespace Customers::Cafe
