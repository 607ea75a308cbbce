#pragma once
// The self-service pick-up point (CustomerCollectPoint), the tips jar
// (ModelTipsCollector) and the order-variant filter (OrderVariantUnlocker).
//
// Decided behaviour:
//  - CustomerCollectPoint.Pop takes an item only when the pile's top item is
//    a bakeable goods item; otherwise it yields none and logs the content
//    error once (nothing is taken out and dropped).
//  - The unlocked variants live for the process, across level loads and
//    world restarts, keyed by the kind's guid (an asset's address could be
//    reused by another kind in a later world).

#include <string>
#include <vector>

#include "core/mvvm/ABindingData.h"
#include "core/mvvm/AViewModel.h"
#include "core/services/locator/EntitySet.h"
#include "core/services/locator/SingleContainer.h"
#include "customers/common/Goods.h"
#include "engine/Ref.h"
#include "engine/Spline.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableUpgradeable.h"
#include "world/units/IQueueable.h"

namespace Customers::Common {

class CustomerCollectPoint : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(CustomerCollectPoint, Core::MVVM::BrioBehaviour)

 public:
  engine::Ref<World::Stacking::ModelStackableBatch> batch;
  engine::Ref<engine::Spline> queueSpline;
  float step = 1.f;
  BRIO_FIELDS(batch, queueSpline, step)

  static Core::DependencyManagement::EntitySet<CustomerCollectPoint>& Set();

  float SplineLength() const { return _splineLength; }
  const std::vector<World::Units::IQueueable*>& CustomerQueue() const { return _queue; }
  int IndexOf(const World::Units::IQueueable& customer) const;
  // The pile's kind when it is a GoodsDefinition, else none.
  GoodsDefinition* Product() const;

  void Enqueue(World::Units::IQueueable& customer) { _queue.push_back(&customer); }
  void Dequeue(World::Units::IQueueable& customer);
  bool CanService(World::Units::IQueueable& customer) const;
  World::Stacking::ModelStackableUpgradeable* Pop();
  bool TryPop(World::Stacking::ModelStackableUpgradeable*& item) {
    item = Pop();
    return item != nullptr;
  }
  engine::Vector3 GetQueuePoint(const World::Units::IQueueable& customer) const;
  engine::Vector3 GetLookDirection(const World::Units::IQueueable& customer) const;

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Vector3 At(float offset) const;

  std::vector<World::Units::IQueueable*> _queue;
  float _splineLength = 0.f;
  bool _warnedNotBakeable = false;
};

class ModelTipsCollector : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelTipsCollector, Core::MVVM::AViewModel)

 public:
  int tipsAmount = 1;
  engine::Ref<engine::Transform> customerAnchor;
  engine::Ref<World::Looting::ModelLootableBatch> tipsBatch;
  BRIO_FIELDS(tipsAmount, customerAnchor, tipsBatch)

  static Core::DependencyManagement::SingleContainer<ModelTipsCollector>& Container();

  void Pay(const engine::Transform& fromPoint);

 protected:
  void OnCreate() override;
  void OnDestroy() override;
};

class OrderVariantUnlocker : public Core::MVVM::ABindingData<int> {
  BRIO_COMPONENT(OrderVariantUnlocker, Core::MVVM::ABindingData<int>)

 public:
  engine::Ref<GoodsDefinition> definition;
  BRIO_FIELDS(definition)

  static bool Unlocked(const GoodsDefinition* definition);
  // For tests: a fresh process.
  static void ResetForTests();

 protected:
  void OnValue(const int& value) override;
};

}  // namespace Customers::Common
