#pragma once
// Small pieces around piles and stacks:
//  - ModelShowcase: a shop pile of fixed capacity that customers count and
//    shop from; open while its building level is above 0.
//  - ModelDeliveryCar: a truck that drives in and out on a loop of real time
//    and lets its source produce only while it stands parked with its doors
//    open. From the first bought level on, the source is muted except during
//    workTime; the label counts the whole seconds of driving left until the
//    truck is parked again ("{0:0}"), the fill the same as a share of the
//    out-and-back drive (1 down to 0.5 out, 0.5 down to 0 in). A moveDuration
//    of 0 gives a fill of 0. The loop is cleared when the truck is destroyed.
//  - ModelStackableRecycler: a bin that takes one listed item per stack and
//    call (through an interactor area bound to ChannelStack) and destroys it.

#include <memory>
#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionBuilding.h"
#include "core/services/locator/BrioLocator.h"
#include "core/tween/EZQueue.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "world/stacking/ModelStack.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/stacking/ModelStackableSource.h"

namespace World::Stacking {

class ModelShowcase : public Core::Progression::ProgressionBuilding {
  BRIO_COMPONENT(ModelShowcase, Core::Progression::ProgressionBuilding)

 public:
  engine::Ref<ModelStackableBatch> batch;
  int capacity = 0;
  BRIO_FIELDS(batch, capacity)

  // Every enabled showcase.
  static Core::DependencyManagement::EntitySet<ModelShowcase>& Set() {
    return Core::DependencyManagement::BrioLocator::Set<ModelShowcase>();
  }

  bool IsOpen() const;

 protected:
  void OnCreate() override;
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
};

// The text of Format("{0:0}", seconds), formatted again only when the value
// may give another whole number: a timer label set every frame changes about
// once a second.
class WholeSecondsText {
 public:
  const std::string& Of(float seconds);

 private:
  std::string text_;
  long cell_ = -1;  // the half second of the kept text; -1: none kept
};

class ModelDeliveryCar : public Core::Progression::ProgressionBuilding {
  BRIO_COMPONENT(ModelDeliveryCar, Core::Progression::ProgressionBuilding)

 public:
  static constexpr float kDoorSeconds = 1.f;

  float initialDelaySpread = 5.f;
  engine::Ref<ModelStackableSource> source;
  float workTime = 10.f;
  engine::Vector3 outPos{0.f, 0.f, 0.f};
  int moveDuration = 5;
  engine::Ref<engine::Transform> car;
  BRIO_FIELDS(initialDelaySpread, source, workTime, outPos, moveDuration, car)

  Core::MVVM::ObservableData<bool> TruckOpen{false};
  Core::MVVM::ObservableData<bool> GateOpen{false};
  // Empty (none) until the first drive.
  Core::MVVM::ObservableData<std::string> DeliveryTimerLabel{std::string()};
  Core::MVVM::ObservableData<float> DeliveryTimerFill{0.f};

  ModelDeliveryCar();

  // The running loop; none before the first start.
  const std::shared_ptr<Core::Tween::EZQueue>& Sequence() const { return sequence_; }

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnLevel(const int& level);
  void Drive(float t, bool in);

  std::shared_ptr<Core::Tween::EZQueue> sequence_;
  engine::Ref<Core::Progression::ProgressionNode> listenedNode_;
  WholeSecondsText timerText_;
};

class ModelStackableRecycler : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelStackableRecycler, Core::MVVM::AViewModel)

 public:
  engine::Ref<engine::Transform> unstackPoint;
  std::vector<engine::Ref<StackableDefinition>> recyclable;
  BRIO_FIELDS(unstackPoint, recyclable)

  Core::MVVM::ObservableCommand<ModelStack*> ChannelStack;
  // Once per binned item.
  Core::MVVM::ObservableCommand<> OnRecycle;

  ModelStackableRecycler() { BRIO_EXPOSE(ChannelStack, OnRecycle); }

  void OnStack(ModelStack* const& stack);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  std::vector<StackableDefinition*> kinds_;  // scratch of one call
};

}  // namespace World::Stacking
