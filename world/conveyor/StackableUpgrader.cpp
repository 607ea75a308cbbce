/*
 * Bakes one stage of a product while it passes a hitbox and reports the rating and boost that the
 * chosen look is worth. The conveyor calls Tick with bounds it has already read, then Forward at
 * the belt's end; both do nothing while the station is unbought or the stage is done.
 */
#include "world/conveyor/StackableUpgrader.h"

#include "core/mvvm/ObservableUtils.h"
#include "engine/Console.h"
#include "engine/Object.h"

namespace World::Conveyor {

using World::Stacking::ModelStackableUpgradeable;

StackableUpgrader::StackableUpgrader() {
  BRIO_EXPOSE(SkinId, SkinPreview, BtnPreview, AnyPreviewButtonClicked, SkinDisplay, IsWorking);
}

void StackableUpgrader::OnCreate() {
  ProgressionBuilding::OnCreate();
  const Core::Progression::ProgressionNode* n = node.TryGet();
  if (n == nullptr) {
    // Without a guid there is no key to keep the look under: it stays 0.
    engine::Console::LogError("StackableUpgrader " + Owner().Path() + " needs a node.", this);
    return;
  }
  Core::MVVM::ObservableUtils::ConnectPref(SkinId, kSkinKeyPrefix + n->guid, 0);
}

// Polled each frame, so a preview that returns to 0 falls back to SkinId by itself.
void StackableUpgrader::OnUpdate() { SkinDisplay.SetValue(SkinPreview.Value() > 0 ? SkinPreview.Value() : SkinId.Value()); }

int StackableUpgrader::Level() const {
  const Core::Progression::ProgressionNode* n = node.TryGet();
  return n != nullptr ? n->Progress.Value() : 0;
}

int StackableUpgrader::RatingScore() const {
  if (Level() <= 0) return 0;
  return Rare() ? rareRating : commonRating;
}

float StackableUpgrader::BoostValue() const {
  if (Level() <= 0) return 0.f;
  return Rare() ? rareBoost : commonBoost;
}

engine::Bounds StackableUpgrader::HitboxBounds() const {
  const engine::Collider* box = hitbox.TryGet();
  return box != nullptr ? box->Bounds() : engine::Bounds::Empty();
}

void StackableUpgrader::Tick(ModelStackableUpgradeable& item, float deltaTime) {
  // Tested here as well, to skip reading the collider when there is nothing to bake.
  if (Level() <= 0 || item.UpgradeDone(upgradeType)) return;
  Tick(item, deltaTime, HitboxBounds(), item.Tf().Position());
}

void StackableUpgrader::Tick(ModelStackableUpgradeable& item, float deltaTime, const engine::Bounds& box,
                             const engine::Vector3& position) {
  if (Level() <= 0 || item.UpgradeDone(upgradeType) || !box.Contains(position)) return;
  // A duration of 0 or less bakes the stage at once (no 0/0 that would stick at NaN).
  const float delta = duration > 0.f ? deltaTime / duration : 1.f;
  // Process takes a fraction of the stage: duration 2 and deltaTime 0.1 add 0.05.
  IsWorking.SetValue(item.Process(upgradeType, delta));
  item.SpeedMultiplier = speedMultiplier;
}

void StackableUpgrader::Forward(ModelStackableUpgradeable& item) {
  if (Level() <= 0 || item.UpgradeDone(upgradeType)) return;
  // A full 1 finishes the stage whatever share was baked before.
  item.Process(upgradeType, 1.f);
}

}  // namespace World::Conveyor
