#pragma once
// StackInteractor: an area through which carried stacks exchange goods with the
// view model above it. Every stack calls Interact on every enabled interactor
// on its exchange pass; a stack whose position lies inside the area's box
// (inclusive) makes it emit the bound ObservableCommand<ModelStack*> (a pile's
// ChannelStackPop, say), and the owner moves at most one item.

#include <cstdint>

#include "core/mvvm/ABindingCommand.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace World::Stacking {

class ModelStack;

class StackInteractor : public Core::MVVM::ABindingCommand<ModelStack*> {
  BRIO_COMPONENT(StackInteractor, Core::MVVM::ABindingCommand<ModelStack*>)

 public:
  // The same set as ModelStack::Interactors(): joined when enabled.
  static Core::DependencyManagement::EntitySet<StackInteractor>& Set() {
    return Core::DependencyManagement::BrioLocator::Set<StackInteractor>();
  }

  // The collider on the same object (cached).
  engine::Collider* Hitbox();
  // Hitbox's world box. Every stack asks on every pass, so a box collider's
  // bounds are kept until its world pose (its own or an ancestor's), its box
  // or its liveness changes.
  engine::Bounds HitboxBounds() {
    // Inline for the common case, which every stack meets on every area of
    // every pass: the same live box, not moved.
    if (cached_ && box_ != nullptr && hitbox_) {
      // While this area is enabled its object (the collider's) is active, so
      // only the collider's own switch and destruction remain to be read.
      const bool live = enabled_ ? box_->Enabled() && !box_->IsPendingDestroy() : box_->IsLive();
      if (live == key_.live) {
        // No pose and no box anywhere written since the last check: neither
        // the world pose nor the box can have moved. Stacks' passes mostly
        // come in runs with nothing moved between them.
        if (posesAt_ == engine::Transform::PoseWrites() && boxesAt_ == engine::Collider::BoxWrites()) return bounds_;
        if (boxTf_->WorldVersion() == key_.pose && box_->Center() == key_.center && box_->Size() == key_.size) {
          posesAt_ = engine::Transform::PoseWrites();
          boxesAt_ = engine::Collider::BoxWrites();
          return bounds_;
        }
      }
    }
    return RefreshBounds();
  }
  void Interact(ModelStack* stack);
  // Interact for a stack whose position the caller has read already (a stack
  // reads it once per pass, not once per area).
  void InteractAt(ModelStack* stack, const engine::Vector3& position) {
    if (HitboxBounds().Contains(position)) Emit(stack);
  }
  // A stack's exchange pass: InteractAt on every enabled area, newest first.
  // The areas' boxes are read once for all the stacks whose passes follow one
  // another with no pose, box or membership change between them.
  static void Offer(ModelStack* stack, const engine::Vector3& position);

 protected:
  void OnEnable() override {
    enabled_ = true;
    ++memberships_;
    Set().Add(this);
  }
  void OnDisable() override {
    enabled_ = false;
    ++memberships_;
    Set().Remove(this);
  }

 private:
  engine::Bounds RefreshBounds();
  void Emit(ModelStack* stack);

  struct BoundsKey {
    std::uint32_t pose = 0;  // the hitbox transform's WorldVersion()
    engine::Vector3 center{0, 0, 0};
    engine::Vector3 size{0, 0, 0};
    bool live = false;
    bool operator==(const BoundsKey&) const = default;
  };

  friend struct PassBoxes;
  // Moves on every join and leave of the set.
  static inline std::uint64_t memberships_ = 0;

  engine::Ref<engine::Collider> hitbox_;
  const engine::BoxCollider* box_ = nullptr;  // hitbox_ as a box, while hitbox_ lives
  const engine::Transform* boxTf_ = nullptr;   // box_'s transform, while hitbox_ lives
  bool cached_ = false;
  bool enabled_ = false;  // between OnEnable and OnDisable: the object is active in the hierarchy
  BoundsKey key_;
  // Transform::PoseWrites() and Collider::BoxWrites() when key_ last matched.
  std::uint64_t posesAt_ = 0;
  std::uint64_t boxesAt_ = 0;
  engine::Bounds bounds_;
};

}  // namespace World::Stacking
