#pragma once
// StackableDefinition: one kind of goods. Every item of the kind comes from the
// pool of its template; `weight` is what one item loads a carried stack with
// (piles count items, not weight).

#include "core/utils/GuidAsset.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"

namespace World::Stacking {

class ModelStackable;

class StackableDefinition : public Core::Utils::GuidAsset {
  BRIO_ASSET(StackableDefinition)

 public:
  engine::Ref<ModelStackable> template_;  // `template` is a keyword
  engine::Ref<engine::Sprite> icon;
  float weight = 1.f;

  // An item from the template's pool, built as this kind (unit scale, identity
  // rotation, visible).
  ModelStackable* Spawn();
  // Back to the template's pool; flights still running for the item stop
  // moving it from now on.
  void Remove(ModelStackable* instance);
};

}  // namespace World::Stacking
