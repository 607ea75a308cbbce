#pragma once
// ModelCashbox: the generic checkout of the eatery, store and food conveyor:
// a queue of walkers along the spline, the cashier of CashboxBase, and the
// money pile customers pay into.
//
// Decided behaviour: Dequeue of a customer that is not queued returns false
// and changes nothing (the running service is left alone).

#include <vector>

#include "core/services/locator/SingleContainer.h"
#include "customers/common/CashboxBase.h"
#include "engine/Ref.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/units/IQueueable.h"

namespace Customers::Common {

class ModelCashbox : public CashboxBase {
  BRIO_COMPONENT(ModelCashbox, CashboxBase)

 public:
  float step = 1.f;
  engine::Ref<World::Looting::ModelLootableBatch> batch;
  BRIO_FIELDS(step, batch)

  static Core::DependencyManagement::SingleContainer<ModelCashbox>& Container();

  // Head first.
  const std::vector<World::Units::IQueueable*>& CustomerQueue() const { return _queue; }
  int IndexOf(const World::Units::IQueueable& customer) const;

  void Enqueue(World::Units::IQueueable& customer);
  // The head, or a customer that is not queued.
  bool CanService(const World::Units::IQueueable& customer) const { return IndexOf(customer) <= 0; }
  bool Dequeue(World::Units::IQueueable& customer);
  void Pay(const engine::Transform& source, int amount);
  QueueMemberValues GetQueueMemberValues(const World::Units::IQueueable& customer) const;
  engine::Vector3 GetQueuePoint(const World::Units::IQueueable& customer) const;

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  std::vector<World::Units::IQueueable*> _queue;
};

}  // namespace Customers::Common
