#pragma once
// ModelCashboxCaffe: the cafe's cashbox. Customers queue along its spline at
// offsets of their own (one unit behind the one ahead, the head at the start)
// and are handed goods from its pile only while a cashier is present (the
// player in the serve area counts as one). Thirty seconds of real time after
// start-up, when waitSleep is set, one customer at the 3rd to 5th place
// becomes a blocking customer that keeps its spot while those ahead move up.
//
// Decided behaviour:
//  - Dequeue removes the customer that asks, wherever it stands (a customer
//    with an order of 0 pays from further back); a customer already queued is
//    not queued twice.
//  - Customers reset IsBlocking on every visit, so the blocking customer is
//    one-off, not its pooled object for ever.

#include <cstdint>
#include <vector>

#include "core/services/locator/EntitySet.h"
#include "core/services/locator/SingleContainer.h"
#include "customers/common/CashboxBase.h"
#include "engine/Ref.h"
#include "engine/Spline.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/stacking/ModelStackableBatch.h"

namespace Customers::Cafe {

class ModelCustomerCaffe;

class ModelCashboxCaffe : public Customers::Common::CashboxBase {
  BRIO_COMPONENT(ModelCashboxCaffe, Customers::Common::CashboxBase)

 public:
  static constexpr double kBlockingAfterSeconds = 30.0;

  engine::Ref<World::Stacking::ModelStackableBatch> batch;
  int capacity = 10;
  engine::Ref<World::Looting::ModelLootableBatch> batchLootable;
  bool waitSleep = false;
  BRIO_FIELDS(batch, capacity, batchLootable, waitSleep)

  static Core::DependencyManagement::SingleContainer<ModelCashboxCaffe>& Container();
  static Core::DependencyManagement::EntitySet<ModelCashboxCaffe>& Set();

  const std::vector<ModelCustomerCaffe*>& CustomerQueue() const { return _queue; }
  int IndexOf(const ModelCustomerCaffe& customer) const;

  void Enqueue(ModelCustomerCaffe& customer);
  bool Dequeue(ModelCustomerCaffe& customer);
  bool CanService(const ModelCustomerCaffe& customer) const { return HasCashier() && IndexOf(customer) <= 0; }
  void Pay(const engine::Transform& source, int amount);
  // Moves the customer's QueueOffset for this frame and evaluates its place.
  Customers::Common::QueueMemberValues GetQueueMemberValues(ModelCustomerCaffe& customer, float deltaTime);

  // The frame's blocking-customer step and cashier presence, also for benchmarks.
  void Tick();
  // Wakes every sleeping queue member once the queue spline changed (moved,
  // reshaped or replaced); run before the customers' ticks.
  void WatchQueuePlaces();

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnVisitorEnteredWakeArea(Core::MVVM::AViewModel* visitor) override;

 private:
  void TickBlocking();
  void WakeQueue();
  void WakeAt(int index);

  std::vector<ModelCustomerCaffe*> _queue;
  // The queue spline as the sleeping members saw it.
  engine::Ref<engine::Spline> _seenSpline;
  std::uint32_t _seenPose = 0;
  bool _seenAlive = false;
  bool _seenClosed = false;
  engine::SplineShape _seenShape = engine::SplineShape::Smooth;
  std::vector<engine::SplineKnot> _seenKnots;
};

}  // namespace Customers::Cafe
