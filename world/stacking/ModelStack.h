#pragma once
// ModelStack: the tower of goods a walking character carries.
//
// Capacity is ceil(boost x channelCapacity.Level), measured in item weight,
// with items in flight counted; a stack holding less than one unit of weight
// takes any allowed item. Arrivals fly 0.3 s onto the top and land; extraction
// takes the lowest match. Each frame it mirrors the booster and, every
// `cooldown` of real time (the time scale does not touch it), offers itself to
// every StackInteractor, newest registered first. After each frame it lays the
// tower out with a lagging spring over its 300 preallocated slots; a hidden
// stack does neither.
//
// Decided behaviour:
//  - Flights in progress are counted; with none, the pending weight is exactly
//    0, so float residue never keeps an emptied stack from being Empty.
//  - CanAccept refuses once landed items plus flights reach the 300 slots. An
//    item Append-ed past them still lands (nothing is lost) but gets no slot:
//    it is placed straight on its target, unsmoothed.
//  - An item that lands on a hidden stack is hidden with it.
//  - A landing whose item went back to its pool meanwhile does not land it.
//  - A missing booster, anchor or capacity node is a content error, logged
//    once on creation; the stack then reads the booster as off, the capacity
//    as 0 and, without an anchor, neither exchanges nor lays itself out.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableCommand.h"
#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionTable.h"
#include "core/services/startup/ServiceBrioHaptic.h"
#include "core/services/locator/BrioLocator.h"
#include "core/tween/EZQueue.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "meta/boosters/BoosterDefinition.h"
#include "world/stacking/ModelStackable.h"

namespace World::Stacking {

class StackInteractor;
class ModelStack;

// One flight onto a stack, pooled per world with its tween queue so that an
// append allocates nothing once the pool has reached its peak.
struct StackFlight {
  std::shared_ptr<Core::Tween::EZQueue> queue;
  engine::Ref<ModelStack> stack;
  engine::Ref<ModelStackable> item;
  std::uint32_t use = 0;
  engine::Vector3 fromPosition;
  engine::Quaternion fromRotation;
  float weight = 0.f;

  void Move(const Core::Tween::EZData& d) const;
  void Land();
};

class ModelStack : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelStack, Core::MVVM::AViewModel)

 public:
  static constexpr int kSlots = 300;
  static constexpr float kFlightArcHeight = 2.f;
  // A frame that ends one cooldown after the last pass is due, whatever the
  // rounding of the clocks and of the float cooldown (0.1f is a hair above
  // 0.1): without it, 60 frames a second would give one pass every 7 frames.
  static constexpr double kDueSlack = 1e-6;

  using Items = std::vector<engine::Ref<ModelStackable>>;
  using ItemsView = std::span<const engine::Ref<ModelStackable>>;
  using Query = std::function<bool(ModelStackable*)>;

  engine::Ref<engine::Transform> anchor;
  float lerpForce = 30.f;
  float cooldown = 0.1f;
  bool vibrate = false;
  Core::Progression::ProgressionTable<int> channelCapacity;
  engine::Ref<Modules::Boosters::Core::BoosterDefinition> booster;  // required
  float boosterMultiplier = 2.f;
  BRIO_FIELDS(anchor, lerpForce, cooldown, vibrate, channelCapacity, booster, boosterMultiplier)

  // Every enabled stack.
  static Core::DependencyManagement::EntitySet<ModelStack>& Set() {
    return Core::DependencyManagement::BrioLocator::Set<ModelStack>();
  }
  // The registered interactor areas (the same set as StackInteractor::Set()).
  static Core::DependencyManagement::EntitySet<StackInteractor>& Interactors() {
    return Core::DependencyManagement::BrioLocator::Set<StackInteractor>();
  }

  Core::MVVM::ObservableData<bool> IsHolding{false};
  Core::MVVM::ObservableData<bool> IsFull{false};
  Core::MVVM::ObservableData<bool> BoosterActive{false};
  Core::MVVM::ObservableCommand<> OnAppend;
  Core::MVVM::ObservableCommand<> OnExtract;
  // Called with the landed items after every landing and every extraction
  // (`OnUpdate` is the engine's per-frame hook, hence the name).
  Core::MVVM::ObservableCommand<ItemsView> OnStackUpdate;
  // When set, the only kind the stack accepts.
  engine::Ref<StackableDefinition> Allowed;

  ModelStack();

  bool Hidden() const { return hidden_; }
  // The landed items, bottom first; items in flight are not in it.
  const Items& Stack() const { return stack_; }
  int Count() const { return static_cast<int>(stack_.size()); }
  // Items flying towards the stack.
  int Flights() const { return flights_; }
  float PendingWeight() const { return pendingWeight_; }

  float Boosted() const;
  int Capacity() const;
  float TotalWeight() const;
  bool Full() const { return TotalWeight() >= static_cast<float>(Capacity()); }
  bool Empty() const { return TotalWeight() <= 0.f; }
  static Core::Haptic::ServiceBrioHaptic* BrioHaptic();

  bool CanAccept(const StackableDefinition* definition) const;
  // Starts the flight of an item onto the top; callers ask CanAccept first.
  void Append(ModelStackable* stackable);

  ModelStackable* ExtractAny(std::span<StackableDefinition* const> variants);
  bool TryExtractAny(std::span<StackableDefinition* const> variants, ModelStackable*& result);
  bool TryExtract(StackableDefinition* definition, ModelStackable*& result);
  bool TryExtractQuery(const Query& query, ModelStackable*& result);
  int CountAny(std::span<StackableDefinition* const> variants) const;
  bool ContainsAny(std::span<StackableDefinition* const> variants) const;
  // The topmost landed item, or none.
  ModelStackable* Peek() const;
  // Anchor + anchor up x (resHeight + the landed items' heights).
  engine::Vector3 TopPoint(float resHeight) const;
  void SetHidden(bool state);

  // The smoothed position of layout slot i.
  const engine::Vector3& SlotPosition(int i) const { return items_.at(static_cast<std::size_t>(i)); }

  // The per-frame and after-frame steps, also for benchmarks that drive stacks
  // without the engine's frame.
  void Tick();
  void Layout();

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnUpdate() override { Tick(); }
  void OnLateUpdate() override { Layout(); }

 private:
  friend struct StackFlight;
  friend class StackInteractor;
  void Land(ModelStackable* item, std::uint32_t use, float weight);
  engine::Quaternion AnchorRotation() const;
  void AfterExtract(std::size_t index);
  bool Matches(const ModelStackable* item, std::span<StackableDefinition* const> variants) const;

  bool hidden_ = false;
  Items stack_;
  // stack_'s transforms, index for index: the layout reaches each item's pose
  // without going through its object (valid while the item's ref lives).
  std::vector<engine::Transform*> transforms_;
  std::array<engine::Vector3, kSlots> items_{};
  float pendingWeight_ = 0.f;
  int flights_ = 0;
  double readyTime_ = 0.0;  // real time of the next exchange pass
  // The last exchange pass that met no area: where the stack stood and the
  // areas' packed boxes it was tested on (their fill count; 0 for none).
  engine::Vector3 missedAt_{0, 0, 0};
  std::uint64_t missedFill_ = 0;
};

}  // namespace World::Stacking
