#pragma once
// The service windows of the vehicle lanes. A window holds one pending vehicle
// (the lane's layout keeps the next one behind it through its ray) and serves
// it once the whole order lies in its pile and the service time has run; the
// player in the serve area counts as a cashier. The courier window prices
// every item from its node table instead of the item's own cost.
//
// Decided behaviour: a Cooldown of 0 or less completes at the first step.

#include <string>
#include <vector>

#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionBuilding.h"
#include "core/progression/ProgressionNode.h"
#include "core/progression/ProgressionTable.h"
#include "core/services/locator/SingleContainer.h"
#include "customers/common/Goods.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "world/looting/ModelLootableBatch.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/triggers/SignalTrigger.h"

namespace Modules::Customers::Drive {

class ModelCustomerDrive;

class ModelCashboxDrive : public Core::Progression::ProgressionBuilding {
  BRIO_COMPONENT(ModelCashboxDrive, Core::Progression::ProgressionBuilding)

 public:
  engine::Ref<World::Stacking::ModelStackableBatch> batch;
  int capacity = 10;
  engine::Ref<Core::Progression::ProgressionNode> nodeCashier;
  Core::Progression::ProgressionTable<::Customers::Common::CashboxLevel> nodeCashierUpgrade;
  engine::Ref<World::Looting::ModelLootableBatch> batchLootable;
  std::string activatorAnimation;
  BRIO_FIELDS(batch, capacity, nodeCashier, nodeCashierUpgrade, batchLootable, activatorAnimation)

  Core::MVVM::ObservableData<float> SellCooldown{0.f};
  Core::MVVM::ObservableData<bool> TriggerActive{false};
  Core::MVVM::ObservableData<bool> IsWorking{false};
  Core::MVVM::ObservableCommand<World::Triggers::SignalTrigger> ChannelTrigger;

  engine::Ref<ModelCustomerDrive> PendingCustomer;
  float serviceTime = 0.f;

  static Core::DependencyManagement::SingleContainer<ModelCashboxDrive>& Container();

  int CashierLevel() const;  // -1 while the node is unset
  bool HasCashier() const { return _isVisit || CashierLevel() > 0; }
  float Cooldown() const;
  bool IsVisit() const { return _isVisit; }

  void Enqueue(ModelCustomerDrive& vehicle);
  bool Dequeue(ModelCustomerDrive& vehicle);
  // Called once a frame by the waiting vehicle.
  bool CanSell(int orderAmount);
  void Pay(const engine::Transform& source, int amount);
  // What one handed-over item adds to the bill.
  virtual int ItemPrice(const World::Stacking::ModelStackable& item) const;
  // A point of this window's own placed at `at`: the payment of a vehicle that
  // is gone comes from where it last stood.
  engine::Transform& DropPoint(const engine::Vector3& at);

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  virtual void Register(bool on);

 private:
  void OnTrigger(const World::Triggers::SignalTrigger& signal);

  bool _isVisit = false;
  engine::Ref<engine::Object> _dropPoint;
};

}  // namespace Modules::Customers::Drive

namespace Runtime::Modules::Customers::Courier {

struct MultiNodeTableEntry {
  engine::Ref<Core::Progression::ProgressionNode> node;
  int minLevel = 1;
  int addition = 0;
};

struct MultiNodeTable {
  std::vector<MultiNodeTableEntry> entries;
  // Entries with no node or a locked one (-1) never count.
  int Value() const;
};

class ModelCashboxCourier : public ::Modules::Customers::Drive::ModelCashboxDrive {
  BRIO_COMPONENT(ModelCashboxCourier, ::Modules::Customers::Drive::ModelCashboxDrive)

 public:
  MultiNodeTable itemCost;
  BRIO_FIELDS(itemCost)

  static Core::DependencyManagement::SingleContainer<ModelCashboxCourier>& Container();
  int ItemPrice(const World::Stacking::ModelStackable& item) const override;

 protected:
  void Register(bool on) override;
};

}  // namespace Runtime::Modules::Customers::Courier
