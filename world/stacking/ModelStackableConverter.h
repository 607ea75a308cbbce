#pragma once
// Machines that turn time, or goods, into goods of their result pile.
//
// ModelStackableAutoConverter: makes one item every ConversionTime() seconds
// of game time (Progress counts seconds) and stops while its pile is full; its
// level sets the pile's capacity to floor(capacityMultiplier).
//
// ModelStackableConverter: takes `requirement` items from each input pile at
// once (only when every input can give them now), then converts them into one
// item of its result pile. It runs while someone stands in its work area (a
// trigger area bound to ChannelHitbox) or an operator is hired; Progress is a
// fraction 0..1. Standing in the area adds a step per frame (the area's Stay),
// so a worked machine runs twice as fast as an operated one. Leaving the area
// resets Progress but keeps the load. It does not look at its result pile's
// capacity: the pile fills beyond it.
//
// Decided behaviour:
//  - An input that cannot give now (denyConcurrentUse with a flight into it)
//    counts as lacking, so a load is never partial.
//  - A duration of 0 or less (or none) completes at the next step.
//  - The auto converter also stops at an over-full pile (FreeSlots <= 0),
//    which the pile's exact IsFull would not report.

#include <string>
#include <vector>

#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionBuilding.h"
#include "core/progression/ProgressionTable.h"
#include "engine/Fields.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "world/stacking/ModelStackableBatch.h"
#include "world/triggers/SignalTrigger.h"

namespace World::Stacking {

struct StackableConverterLevel {
  float duration = 0.f;
  float capacityMultiplier = 0.f;
  friend bool operator==(const StackableConverterLevel&, const StackableConverterLevel&) = default;
};

// Only its node's level counts: above 0 the converter runs without the player.
struct StackableConverterOperatorLevel {
  friend bool operator==(const StackableConverterOperatorLevel&, const StackableConverterOperatorLevel&) = default;
};

struct StackableConverterEntry {
  engine::Ref<ModelStackableBatch> batch;
  int requirement = 0;
  int capacity = 0;

  // True when this input lacks items, or cannot give them now.
  bool CanConvert() const;
  // Takes `requirement` items and flies them into the machine.
  void Pop(const engine::Vector3& target, bool vibrate) const;

  void CloneRefs(const engine::CloneMap& map) {
    batch = engine::FieldCloner<engine::Ref<ModelStackableBatch>>::Clone(batch, map);
  }
};

class ModelStackableAutoConverter : public Core::Progression::ProgressionBuilding {
  BRIO_COMPONENT(ModelStackableAutoConverter, Core::Progression::ProgressionBuilding)

 public:
  Core::Progression::ProgressionTable<StackableConverterLevel> channel;
  engine::Ref<engine::Transform> conversionPoint;
  engine::Ref<ModelStackableBatch> result;
  BRIO_FIELDS(channel, conversionPoint, result)

  Core::MVVM::ObservableData<bool> IsWork{false};
  Core::MVVM::ObservableData<bool> IsLoaded{false};  // never changed
  // Seconds into the current item.
  Core::MVVM::ObservableData<float> Progress{0.f};
  // For a work area; nothing listens.
  Core::MVVM::ObservableCommand<World::Triggers::SignalTrigger> ChannelHitbox;

  ModelStackableAutoConverter();

  float ConversionTime() const { return conversionTime_; }
  bool ResultFull() const { return isFull_; }

  void Tick(float deltaTime);

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void OnUpdate() override;

 private:
  void OnResultFull(const bool& full) { isFull_ = full; }
  void OnChannelLevel(const int& level);

  float conversionTime_ = 3.f;
  bool isFull_ = false;
  bool broken_ = false;
  engine::Ref<ModelStackableBatch> listenedResult_;
  engine::Ref<Core::Progression::ProgressionNode> channelNode_;
};

class ModelStackableConverter : public Core::Progression::ProgressionBuilding {
  BRIO_COMPONENT(ModelStackableConverter, Core::Progression::ProgressionBuilding)

 public:
  Core::Progression::ProgressionTable<StackableConverterLevel> channel;
  Core::Progression::ProgressionTable<StackableConverterOperatorLevel> channelOperator;
  engine::Ref<engine::Transform> conversionPoint;
  std::vector<StackableConverterEntry> source;
  engine::Ref<ModelStackableBatch> result;
  // The bool on the worker's view model that plays its working animation.
  std::string activatorAnimation;
  BRIO_FIELDS(channel, channelOperator, conversionPoint, source, result, activatorAnimation)

  Core::MVVM::ObservableData<bool> PlayerWorks{false};
  Core::MVVM::ObservableData<bool> IsWork{false};
  Core::MVVM::ObservableData<bool> IsLoaded{false};
  // Fraction 0..1 of the current conversion.
  Core::MVVM::ObservableData<float> Progress{0.f};
  Core::MVVM::ObservableCommand<World::Triggers::SignalTrigger> ChannelHitbox;

  ModelStackableConverter();

  // The operator node's level; none while the operator table has no node.
  Core::MVVM::ObservableData<int>* OperatorLevel();

  void Tick(float deltaTime);
  void OnHitbox(const World::Triggers::SignalTrigger& signal);

 protected:
  void OnCreate() override;
  void OnDestroy() override;
  void OnUpdate() override;

 private:
  void OnChannelLevel(const int& level);
  void Load();
  void Step(float deltaTime);
  bool Bought() const;
  void SetActivator(const World::Triggers::SignalTrigger& signal, bool on);

  bool broken_ = false;
  engine::Ref<Core::Progression::ProgressionNode> channelNode_;
};

}  // namespace World::Stacking
