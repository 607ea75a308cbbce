#pragma once
// StackableUpgrader: a bake station over a conveyor's path. While its building
// is bought it bakes its stage of every item whose position lies in its
// hitbox's bounds (the belt moves such an item at speedMultiplier until that
// stage is done) and completes the stage of every item that leaves the belt.
// IsWorking is written only while an item is inside, so it keeps its last
// value between items.
//
// A machine whose look can be chosen: SkinId is stored under "skin_" + the
// node's guid, SkinDisplay follows SkinPreview while that is above 0 (else
// SkinId), and the station is in ISkinnable::Set() while enabled. Looks 3 and
// above are rare: they give rareRating and rareBoost, the others commonRating
// and commonBoost; an unbought station gives 0 of both.

#include "core/mvvm/ObservableData.h"
#include "core/progression/ProgressionBuilding.h"
#include "engine/Physics.h"
#include "engine/Ref.h"
#include "meta/skins/ISkinnable.h"
#include "world/stacking/ModelStackableUpgradeable.h"

namespace World::Conveyor {

class StackableUpgrader : public Core::Progression::ProgressionBuilding, public Modules::Skins::ISkinnable {
  BRIO_COMPONENT(StackableUpgrader, Core::Progression::ProgressionBuilding)

 public:
  static constexpr const char* kSkinKeyPrefix = "skin_";
  static constexpr int kRareSkin = 3;

  World::Stacking::StackableUpgradeType upgradeType = World::Stacking::StackableUpgradeType::Bake1;
  engine::Ref<engine::Collider> hitbox;
  float speedMultiplier = 0.5f;
  float duration = 1.f;
  int commonRating = 3;
  float commonBoost = 0.f;
  int rareRating = 5;
  float rareBoost = 0.1f;
  BRIO_FIELDS(upgradeType, hitbox, speedMultiplier, duration, commonRating, commonBoost, rareRating, rareBoost)

  Core::MVVM::ObservableData<bool> IsWorking{false};

  StackableUpgrader();

  static Core::DependencyManagement::EntitySet<Modules::Skins::ISkinnable>& Set() { return ISkinnable::Set(); }

  Core::Progression::ProgressionNode* Node() const override { return node.TryGet(); }
  int RatingScore() const override;
  float BoostValue() const;
  // Level of the building; 0 without a node.
  int Level() const;

  // One frame of the item on the belt, deltaTime being the frame's.
  void Tick(World::Stacking::ModelStackableUpgradeable& item, float deltaTime);
  // The same with the hitbox's bounds and the item's position read by the
  // caller (the conveyor reads the bounds once per step for all its items).
  void Tick(World::Stacking::ModelStackableUpgradeable& item, float deltaTime, const engine::Bounds& box,
            const engine::Vector3& position);
  // The hitbox's world bounds now; empty without a hitbox.
  engine::Bounds HitboxBounds() const;
  // The item leaves the belt.
  void Forward(World::Stacking::ModelStackableUpgradeable& item);

 protected:
  void OnCreate() override;
  void OnEnable() override { Set().Add(this); }
  void OnDisable() override { Set().Remove(this); }
  void OnUpdate() override;

 private:
  bool Rare() const { return SkinId.Value() >= kRareSkin; }
};

}  // namespace World::Conveyor
