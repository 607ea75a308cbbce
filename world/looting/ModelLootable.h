#pragma once
// ModelLootable: one currency item in the world, pooled by its kind's template.
// It stays a child of its pool's holder (at the origin, unturned, unscaled),
// so its local pose is its world pose. A loose item is in Set() from the end
// of its drop until a looter takes it; coins lying on a money pile never are.
//
// An item runs at most one flight at a time, on a queue of its own: starting a
// flight (or returning the item to its pool) ends the one before, so a coin
// collected while it still flies onto its pile is never moved by that flight
// again. A flight's closure holds only a Ref to the item and reads its data
// from the item, so flights allocate nothing once the item has flown once.

#include <cstdint>
#include <memory>

#include "core/mvvm/AViewModel.h"
#include "core/services/locator/EntitySet.h"
#include "core/tween/EZQueue.h"
#include "engine/EngineMath.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "world/looting/LootableDefinition.h"

namespace World::Looting {

class ModelLootable : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelLootable, Core::MVVM::AViewModel)

 public:
  engine::Ref<LootableDefinition> Definition;

  static Core::DependencyManagement::EntitySet<ModelLootable>& Set();

  // Sets the kind, unit local scale and identity rotation.
  void Init(LootableDefinition* definition);
  // Collects the item when the looter's transform is strictly closer than
  // `distance` on the floor plane: true when it was taken.
  bool Tick(const engine::Transform& looter, float distance);
  // Definition's Remove of this item.
  void Remove(const engine::Ref<engine::Transform>& target, bool vibrate);

  // Flights; each ends whatever flight ran before.
  void FlyDrop(const engine::Vector3& from, const engine::Vector3& to);
  void FlyOnto(const engine::Vector3& from, const engine::Vector3& to, const engine::Vector3& fromEuler,
               const engine::Vector3& toEuler, float duration);
  void FlyAway(const engine::Transform& from, const engine::Ref<engine::Transform>& to, bool vibrate);
  // Ends the running flight where it stands.
  void StopFlight();
  bool Flying() const { return flight_ && flight_->IsRunning(); }

  // Bumped every time the item goes back to its pool.
  std::uint32_t PoolUse() const { return poolUse_; }

 protected:
  void OnDisable() override;

 private:
  friend class LootableDefinition;
  Core::Tween::EZQueue& NewFlight();

  struct Flight {
    engine::Vector3 start, middle, end;
    engine::Quaternion startRotation, middleRotation, endRotation;
    // The away flight's two turns (start to middle, middle to end), worked out once.
    engine::Rotations::SlerpPath rise, fall;
    engine::Vector3 startScale;
    // The turn of the Euler angles onto a pile, worked out once per flight.
    engine::Vectors::SlerpPath turn;
    engine::Ref<engine::Transform> target;
    bool vibrate = false;
  };
  Flight data_;
  std::shared_ptr<Core::Tween::EZQueue> flight_;
  std::uint32_t poolUse_ = 0;
};

}  // namespace World::Looting
