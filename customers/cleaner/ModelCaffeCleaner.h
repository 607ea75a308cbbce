#pragma once
// ModelCaffeCleaner: the cleaner bot. While its booster runs it drives to the
// nearest dirty seat of the cafe or the restaurant (horizontal distance; ties
// keep the listed order: cafe seats, then restaurant seats, each set newest
// registered first), clears its garbage one item a frame once within
// cleanRadius, and chooses again when the seat is clean. Otherwise, or while
// it has no seat yet, it drives back to its parking spot and turns to it.
// A garbage pop that yields none sends nothing flying.

#include "core/mvvm/AViewModel.h"
#include "core/services/locator/EntitySet.h"
#include "core/services/locator/SingleContainer.h"
#include "customers/cafe/CafeInterfaces.h"
#include "customers/cafe/ModelSeatCaffe.h"
#include "customers/restaurant/ModelSeatRestaurant.h"
#include "engine/Navigation.h"
#include "engine/Ref.h"
#include "meta/boosters/BoosterDefinition.h"

namespace Customers::Cafe {

class ModelCaffeCleaner : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelCaffeCleaner, Core::MVVM::AViewModel)

 public:
  engine::Ref<Modules::Boosters::Core::BoosterDefinition> definition;
  engine::Ref<engine::NavAgent> agent;
  engine::Ref<engine::Transform> parking;
  float cleanRadius = 1.f;
  BRIO_FIELDS(definition, agent, parking, cleanRadius)

  static Core::DependencyManagement::SingleContainer<ModelCaffeCleaner>& Container();
  static Core::DependencyManagement::EntitySet<ModelSeatCaffe>& CaffeSeats() { return ModelSeatCaffe::Set(); }
  static Core::DependencyManagement::EntitySet<Customers::Restaurant::ModelSeatRestaurant>& RestaurantSeats() {
    return Customers::Restaurant::ModelSeatRestaurant::Set();
  }

  ISeat* Seat() const { return _seat.TryGet(); }
  // Garbage items taken and seats left clean, for views and the demo.
  int ItemsCleared() const { return _itemsCleared; }
  int SeatsCleaned() const { return _seatsCleaned; }

  void Tick(float deltaTime);

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  ISeat* Choose(const engine::Vector3& from);
  void Rest(engine::NavAgent& bot, float deltaTime);

  engine::Ref<ISeat> _seat;
  int _itemsCleared = 0;
  int _seatsCleaned = 0;
  bool _warnedNoBooster = false;
};

}  // namespace Customers::Cafe
