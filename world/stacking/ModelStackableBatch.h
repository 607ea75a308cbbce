#pragma once
// ModelStackableBatch: a pile of one goods kind on a grid beside a machine,
// counter or shelf. Content is last in, first out and includes items still
// flying in; Amount always equals its size. table.x slots run along the
// anchor's local z (filled first), then table.y rows along local x; layers
// stack up local y without limit.
//
// Push does not check Capacity: owners that overfill a pile take it past it
// (11/10, FreeSlots negative, IsFull false again). A pile marked
// denyConcurrentUse gives nothing away while any push flight into it runs.
// Without it, an item popped during its push flight is moved by both flights
// until the push flight ends.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/startup/ServiceBrioHaptic.h"
#include "core/tween/EZQueue.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "world/stacking/ModelStackable.h"
#include "world/stacking/StackableDefinition.h"

namespace World::Stacking {

class ModelStack;
class ModelStackableBatch;

// One push flight's record, pooled per world with its tween queue so that a
// push allocates nothing once the pool has reached its peak.
struct PushFlight {
  std::shared_ptr<Core::Tween::EZQueue> queue;
  engine::Ref<ModelStackableBatch> pile;
  engine::Ref<ModelStackable> item;
  std::uint32_t use = 0;
  engine::Vector3 fromPosition, fromEuler, slot, toEuler;
  bool vibrate = false;

  void Move(const Core::Tween::EZData& d) const;
  void Land();
};

class ModelStackableBatch : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelStackableBatch, Core::MVVM::AViewModel)

 public:
  static constexpr float kPushArcHeight = 1.f;
  static constexpr const char* kWrongType = "Wrong stackable type";

  engine::Ref<StackableDefinition> definition;
  engine::Ref<engine::Transform> anchor;
  engine::Vector3 size{1.f, 1.f, 1.f};
  engine::Vector2Int table{2, 2};
  engine::Ref<engine::Transform> pushPoint;
  engine::Ref<engine::Transform> popPoint;
  bool vibrateOnPush = false;
  bool denyConcurrentUse = false;
  BRIO_FIELDS(definition, anchor, size, table, pushPoint, popPoint, vibrateOnPush, denyConcurrentUse)

  Core::MVVM::ObservableData<int> Capacity{0};
  Core::MVVM::ObservableData<int> Amount{0};
  Core::MVVM::ObservableData<bool> IsFull{false};
  Core::MVVM::ObservableData<bool> IsEmpty{false};
  // Empty until the first refresh.
  Core::MVVM::ObservableData<std::string> Label{std::string()};
  Core::MVVM::ObservableCommand<> Bounce;
  // The pile gives one item to the stack / takes one item of its kind from it.
  Core::MVVM::ObservableCommand<ModelStack*> ChannelStackPop;
  Core::MVVM::ObservableCommand<ModelStack*> ChannelStackPush;

  ModelStackableBatch();

  // Top last.
  const std::vector<engine::Ref<ModelStackable>>& Content() const { return content_; }
  // Push flights still running.
  int IsPushing() const { return isPushing_; }
  int FreeSlots() const { return Capacity.Value() - Amount.Value(); }
  float FillPercent() const { return static_cast<float>(Amount.Value()) / static_cast<float>(Capacity.Value()); }
  float TotalWeight() const;
  static Core::Haptic::ServiceBrioHaptic* BrioHaptic();

  // Throws engine::InvalidOperationError "Wrong stackable type" for another
  // kind, leaving everything unchanged.
  void Push(ModelStackable* item, bool vibrate);
  ModelStackable* Pop();
  void Spawn(const engine::Transform& spawnPoint);
  // Every item back to its pool at once.
  void Clear();
  engine::Vector3 GridPos(int index) const;

  void OnStackPop(ModelStack* const& stack);
  void OnStackPush(ModelStack* const& stack);

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnCounter(const int&) { RefreshLabel(); }
  void RefreshLabel();
  friend struct PushFlight;
  static PushFlight& AcquireFlight();
  void SetAmount() { Amount.SetValue(static_cast<int>(content_.size())); }

  std::vector<engine::Ref<ModelStackable>> content_;
  int isPushing_ = 0;
};

}  // namespace World::Stacking
