#pragma once
// LootableDefinition: one kind of currency, an authored asset with a stable
// guid. Balances of a kind are stored under an account id + its guid.
//   template_   the pooled world item showing one unit (`template` is a keyword).
//   icon        its picture in the user interface.
//   iconLabel   the name of its sprite in the rich-text sprite set.
//   particle    the screen-space coin that coin bursts instantiate.
//   RichTextIcon()  "<sprite name=" + iconLabel + ">", appended to amounts in labels.
//
// Flights never change a balance: they only show money moving. Every item
// flown ends in its template's pool; a flight whose target transform dies
// lands where the target last stood.

#include <string>

#include "core/services/locator/EntitySet.h"
#include "core/services/startup/ServiceBrioHaptic.h"
#include "core/utils/GuidAsset.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/Transform.h"
#include "engine/UI.h"

namespace World::Looting {

class ModelLootable;

class LootableDefinition : public Core::Utils::GuidAsset {
  BRIO_ASSET(LootableDefinition)

 public:
  static constexpr int kMaxAnimated = 50;
  static constexpr float kDropSeconds = 0.3f;
  static constexpr float kDropArcHeight = 2.f;
  static constexpr float kFlightArcHeight = 1.f;
  static constexpr float kAnimateStartScale = 0.3f;

  engine::Ref<ModelLootable> template_;
  engine::Ref<engine::Sprite> icon;
  std::string iconLabel;
  engine::Ref<engine::RectTransform> particle;

  // The loose items looters may pick up (the same set as ModelLootable::Set()).
  static Core::DependencyManagement::EntitySet<ModelLootable>& Set();
  // None while no haptic service is registered.
  static Core::Haptic::ServiceBrioHaptic* BrioHaptic();

  std::string RichTextIcon() const { return "<sprite name=" + iconLabel + ">"; }

  // An item from the template's pool, built as this kind; not in Set().
  ModelLootable* SpawnInactive();
  // Drops one loose item from one point to another; lootable once it lands.
  void Spawn(const engine::Vector3& posFrom, const engine::Vector3& posTo);
  // Out of Set(), flown to the target, then back to the pool. An item that is
  // gone (or has no transform) is ignored.
  void Remove(ModelLootable* item, const engine::Ref<engine::Transform>& target, bool vibrate);
  // One item's flight from one transform to another, ending in the pool
  // (with a medium pulse when vibrate is set).
  void Animate(ModelLootable* item, const engine::Transform& from, const engine::Ref<engine::Transform>& to,
               bool vibrate);
  // min(amount, 50) fresh items, each starting at 0.3 of unit scale; none for amount <= 0.
  void Animate(int amount, const engine::Transform& src, const engine::Ref<engine::Transform>& dest, bool vibrate);
  // Back to the template's pool at once; any flight of the item stops.
  void ReturnToPool(ModelLootable* item);
};

}  // namespace World::Looting
