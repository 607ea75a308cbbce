/*
 * Keeps the line of customers at a checkout and ties it to the service state of CashboxBase.
 * Enqueue adds at the back, and Dequeue lets the head go and resets the service for the next one.
 * Places along the spline follow from a customer's index, so everyone behind moves up as soon as
 * the head is erased.
 */
#include "customers/common/ModelCashbox.h"

#include <algorithm>

#include "core/services/locator/BrioLocator.h"

namespace Customers::Common {

using World::Units::IQueueable;

Core::DependencyManagement::SingleContainer<ModelCashbox>& ModelCashbox::Container() {
  return Core::DependencyManagement::BrioLocator::Single<ModelCashbox>();
}

void ModelCashbox::OnCreate() {
  Container().Attach(this);
  CashboxBase::OnCreate();
}

void ModelCashbox::OnDestroy() {
  Container().Detach(this);
  CashboxBase::OnDestroy();
}

int ModelCashbox::IndexOf(const IQueueable& customer) const {
  const auto it = std::find(_queue.begin(), _queue.end(), &customer);
  return it == _queue.end() ? -1 : static_cast<int>(it - _queue.begin());
}

void ModelCashbox::Enqueue(IQueueable& customer) {
  HasQueue.SetValue(true);
  _queue.push_back(&customer);
}

bool ModelCashbox::Dequeue(IQueueable& customer) {
  const int i = IndexOf(customer);
  // Only the head leaves; a stranger changes nothing.
  if (i != 0) return false;
  _queue.erase(_queue.begin());
  HasQueue.SetValue(!_queue.empty());
  // The progress belonged to the customer who left; without this reset the next one would start
  // with the old ratio showing.
  IsWorking.SetValue(false);
  SellCooldown.SetValue(0.f);
  return true;
}

void ModelCashbox::Pay(const engine::Transform& source, int amount) {
  // Without a pile nothing is paid in.
  if (auto* pile = batch.TryGet()) pile->Append(source, amount);
}

QueueMemberValues ModelCashbox::GetQueueMemberValues(const IQueueable& customer) const {
  return EvaluateQueue(static_cast<float>(IndexOf(customer)));
}

engine::Vector3 ModelCashbox::GetQueuePoint(const IQueueable& customer) const {
  // Index 2 with a step of 1.5 gives the place 3 units along the spline.
  return EvaluateQueue(static_cast<float>(IndexOf(customer)) * step).position;
}

}  // namespace Customers::Common
