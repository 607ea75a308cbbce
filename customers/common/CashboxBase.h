#pragma once
// CashboxBase: what every cashbox shares: the hired cashier (nodeCashier), who
// serves for cashierActiveTime seconds of real time after each change of its
// level and each visit of the wake area and then sleeps while
// cashierSleepAllowed holds; the service time per cashier level; the serve
// area, where the player counts as a cashier; the queue spline.
// ModelCashbox and the venues' own cashboxes derive from it.
//
// Decided behaviour: a Cooldown of 0 or less completes a service at its first
// step (SellCooldown 1), never NaN or infinity.

#include <string>

#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/NodeCondition.h"
#include "core/progression/ProgressionBuilding.h"
#include "core/progression/ProgressionNode.h"
#include "core/progression/ProgressionTable.h"
#include "core/utils/FloatRange.h"
#include "customers/common/Goods.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Spline.h"
#include "world/triggers/SignalTrigger.h"

namespace Customers::Common {

struct QueueMemberValues {
  engine::Vector3 position{0, 0, 0};
  engine::Vector3 look{0, 0, 1};
  engine::Vector3 up{0, 1, 0};
};

class CashboxBase : public Core::Progression::ProgressionBuilding {
  BRIO_COMPONENT(CashboxBase, Core::Progression::ProgressionBuilding)

 public:
  engine::Ref<Core::Progression::ProgressionNode> nodeCashier;
  Core::Progression::NodeCondition cashierSleepAllowed;
  Core::Progression::ProgressionTable<CashboxLevel> nodeCashierUpgrade;
  engine::Ref<engine::Spline> queueSpline;
  std::string hitAnimation;
  std::string activatorAnimation;
  Core::Utils::FloatRange cashierActiveTime{20.f, 25.f};
  BRIO_FIELDS(nodeCashier, cashierSleepAllowed, nodeCashierUpgrade, queueSpline, hitAnimation, activatorAnimation,
              cashierActiveTime)

  Core::MVVM::ObservableData<bool> CashierActive{false};
  Core::MVVM::ObservableCommand<> CashierAwake;
  Core::MVVM::ObservableData<float> SellCooldown{0.f};
  Core::MVVM::ObservableData<bool> HasQueue{false};
  Core::MVVM::ObservableData<bool> IsWorking{false};
  Core::MVVM::ObservableCommand<World::Triggers::SignalTrigger> ChannelTriggerServe;
  Core::MVVM::ObservableCommand<World::Triggers::SignalTrigger> ChannelTriggerCashier;
  Core::MVVM::ObservableCommand<> PlayerCheckout;

  CashboxBase();

  float SplineLength() const { return _splineLength; }
  double CashierSleepTime() const { return _cashierSleepTime; }
  bool IsVisit() const { return _isVisit; }

  // -1 while the cashier node is unset.
  int CashierLevel() const;
  float Cooldown() const;
  bool HasCashier() const;

  // False without a cashier (nothing changes); else IsWorking, SellCooldown =
  // serviceTime / Cooldown, and true once that exceeds 1 (PlayerCheckout first
  // while the player stands in the serve area).
  bool RunService(float serviceTime);
  // Position, look (reversed tangent) and up at `offset` units along the
  // queue spline; a spline of length 0 puts every place at its start.
  QueueMemberValues EvaluateQueue(float offset) const;
  float NormalisedOffset(float offset) const { return _splineLength > 0.f ? offset / _splineLength : 0.f; }

  // The per-frame cashier presence, also for benchmarks.
  void TickPresence();

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

  virtual void OnVisitorEnteredWakeArea(Core::MVVM::AViewModel* visitor);

 private:
  void OnCashierLevel(const int& level);
  void OnServe(const World::Triggers::SignalTrigger& signal);
  void OnCashier(const World::Triggers::SignalTrigger& signal);
  void RollSleepTime();

  engine::Ref<Core::Progression::ProgressionNode> listenedNode_;
  float _splineLength = 0.f;
  double _cashierSleepTime = 0.0;
  bool _isVisit = false;
};

}  // namespace Customers::Common
