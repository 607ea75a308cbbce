#pragma once
// ModelStackable: one goods item. It stays a child of its pool's holder (at the
// world origin, unturned, unscaled) all its life, so its local position is its
// world position; belonging to a stack, pile or cell means being in that
// owner's list and placed by it. It goes back to its pool only through Remove
// or at the end of TweenRemove.
//
// Flights hold the item's PoolUse() from their start and stop moving it once
// that changes: an item taken away and pooled mid-flight, then reused, is never
// placed by its earlier use's flight.

#include <cstdint>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableData.h"
#include "core/services/startup/ServiceBrioHaptic.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "world/stacking/StackableDefinition.h"

namespace World::Stacking {

class ModelStackable : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelStackable, Core::MVVM::AViewModel)

 public:
  static constexpr float kSpawnFlightSeconds = 0.5f;
  static constexpr float kSpawnArcHeight = 2.f;
  static constexpr float kRemoveArcHeight = 1.f;

  // The item's share of a carried tower's height.
  float height = 0.5f;
  BRIO_FIELDS(height)

  // The kind, set by Build.
  engine::Ref<StackableDefinition> Definition;
  Core::MVVM::ObservableData<bool> Visible{false};

  ModelStackable() { BRIO_EXPOSE(Visible); }

  // The kind's weight; 0 before Build.
  float Weight() const;
  // Resolved on each use; none while no haptic service is registered.
  static Core::Haptic::ServiceBrioHaptic* BrioHaptic();

  void Build(StackableDefinition* definition);
  // At the point's position with its rotation.
  void Init(const engine::Transform& spawnPoint);
  // At the source, then a 0.5 s arc of height 2 to the destination, growing in.
  void Init(const engine::Vector3& source, const engine::Vector3& destination);
  // A 0.3 s arc of height 1 to the target while shrinking to half, then back to
  // the pool (with a light pulse first when vibrate is set).
  void TweenRemove(const engine::Vector3& target, bool vibrate);
  // Back to the pool at once.
  void Remove();

  // Bumped every time the item goes back to its pool.
  std::uint32_t PoolUse() const { return poolUse_; }
  // Whether a flight that started at `use` may still move this item.
  bool SameUse(std::uint32_t use) const { return poolUse_ == use && Owner().ActiveSelf(); }

 private:
  friend class StackableDefinition;
  std::uint32_t poolUse_ = 0;
};

}  // namespace World::Stacking
