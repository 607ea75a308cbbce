#pragma once
// ToggleArea: each frame, while enabled, switches the boolean `propertyName`
// on every togglable (BindToggleOnHitbox, newest first): on while its position
// lies inside the world bounds of Hitbox(), off otherwise. When the area is
// disabled it switches the boolean off on every togglable, so it drops when
// the area goes away. Two areas with one name write the same boolean; the last
// one processed in a frame decides. The object moves to layer 2 (skipped by
// default ray casts) when created.

#include <string>
#include <vector>

#include "core/mvvm/BrioBehaviour.h"
#include "core/services/locator/EntitySet.h"
#include "engine/Fields.h"
#include "engine/Physics.h"
#include "engine/Ref.h"

namespace World::Triggers {

class BindToggleOnHitbox;

class ToggleArea : public Core::MVVM::BrioBehaviour {
  BRIO_COMPONENT(ToggleArea, Core::MVVM::BrioBehaviour)

 public:
  static constexpr int kZoneLayer = 2;

  std::string propertyName;
  BRIO_FIELDS(propertyName)

  // The same set as BindToggleOnHitbox::Set().
  static Core::DependencyManagement::EntitySet<BindToggleOnHitbox>& Togglables();

  // The first collider on the object or below it, inactive ones included. An
  // area without one is warned about once and contains nothing.
  engine::Ref<engine::Collider> Hitbox();

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnDisable() override;

 private:
  bool hitboxChecked_ = false;
  engine::Ref<engine::Collider> hitbox_;  // Hitbox's answer after the first call (the lookup keeps it too)
  std::vector<BindToggleOnHitbox*> scratch_;  // the togglables of one pass, reused
};

}  // namespace World::Triggers
