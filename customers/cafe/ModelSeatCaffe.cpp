/*
 * Joins one end of a cafe visit to the next: a guest's meal runs frame by frame in EatAtSeat,
 * which ends it through Leave, and Leave drops the garbage that makes the seat dirty. The dirty
 * flag follows the garbage pile's amount through a listener, so emptying the pile is what clears
 * it.
 */
#include "customers/cafe/ModelSeatCaffe.h"

#include "core/mvvm/Listener.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Time.h"

namespace Customers::Cafe {

Core::DependencyManagement::EntitySet<ModelSeatCaffe>& ModelSeatCaffe::Set() {
  return Core::DependencyManagement::BrioLocator::Set<ModelSeatCaffe>();
}

void ModelSeatCaffe::OnCreate() {
  AViewModel::OnCreate();
  // Remembers the pile listened to, so OnDestroy unsubscribes from that one even if garbageBatch
  // has been pointed elsewhere since.
  listenedGarbage_ = garbageBatch;
  if (auto* pile = listenedGarbage_.TryGet())
    pile->Amount.AddListener(Core::MVVM::MakeListener<&ModelSeatCaffe::OnGarbage>(this));
}

void ModelSeatCaffe::OnDestroy() {
  if (auto* pile = listenedGarbage_.TryGet())
    pile->Amount.RemoveListener(Core::MVVM::MakeListener<&ModelSeatCaffe::OnGarbage>(this));
  AViewModel::OnDestroy();
}

void ModelSeatCaffe::OnEnable() { Set().Add(this); }
void ModelSeatCaffe::OnDisable() { Set().Remove(this); }

void ModelSeatCaffe::OnGarbage(const int& amount) { IsDirty.SetValue(amount > 0); }

World::Stacking::ModelStackable* ModelSeatCaffe::PopGarbage() {
  auto* pile = garbageBatch.TryGet();
  return pile != nullptr ? pile->Pop() : nullptr;
}

void ModelSeatCaffe::Leave(int amount) {
  ICustomerCaffe* guest = Customer();
  const engine::Transform& from = guest != nullptr ? guest->Tf() : Anchor();
  if (auto* tips = tipsBatch.TryGet(); tips != nullptr && amount > 0) tips->Append(from, amount);
  if (auto* garbage = garbageBatch.TryGet()) garbage->Spawn(from);
  // Cleared last: until here the guest's transform is the origin for the tips and garbage.
  _customer.Reset();
}

engine::Vector3 EatAtSeat(ModelSeatCaffe* seat, float& eatTime, SeatMeal& meal, engine::Transform& body,
                          Core::MVVM::ObservableData<bool>& sitting, Common::ModelCustomerStack* tower, bool& over) {
  over = false;
  if (seat == nullptr) {
    sitting.SetValue(false);
    over = true;
    return body.Position();
  }
  // Read before anything is eaten, since removals shrink the tower the tips are totalled from.
  if (!meal.tipsTaken) {
    meal.tipsTaken = true;
    meal.tips = tower != nullptr ? tower->TotalTips() : 0;
  }
  sitting.SetValue(true);
  const engine::Transform& anchor = seat->Anchor();
  body.SetPositionAndRotation(anchor.Position(), anchor.Rotation());
  eatTime -= engine::Time::DeltaTime();
  if (!(eatTime > 0.f)) {
    // With timeToEat 2, an eatTime of 2 and three items, removals come at about 2, 4 and 6
    // seconds, and the guest leaves in the frame of the third.
    if (tower != nullptr && tower->TryRemoveLast()) eatTime = seat->timeToEat;
    if (tower == nullptr || tower->IsEmpty()) {
      sitting.SetValue(false);
      seat->Leave(meal.tips);
      over = true;
    }
  }
  return anchor.Position();
}

}  // namespace Customers::Cafe
