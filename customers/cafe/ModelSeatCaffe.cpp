#include "customers/cafe/ModelSeatCaffe.h"

#include "core/mvvm/Listener.h"
#include "core/services/locator/BrioLocator.h"

namespace Customers::Cafe {

Core::DependencyManagement::EntitySet<ModelSeatCaffe>& ModelSeatCaffe::Set() {
  return Core::DependencyManagement::BrioLocator::Set<ModelSeatCaffe>();
}

void ModelSeatCaffe::OnCreate() {
  AViewModel::OnCreate();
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
  _customer.Reset();
}

}  // namespace Customers::Cafe
