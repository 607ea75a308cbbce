#pragma once
// LootableDefinition: one kind of currency, an authored asset with a stable
// guid. Balances of a kind are stored under an account id + its guid.
//   icon        its picture in the user interface.
//   iconLabel   the name of its sprite in the rich-text sprite set.
//   particle    the screen-space coin that coin bursts instantiate.
//   RichTextIcon()  "<sprite name=" + iconLabel + ">", appended to amounts in labels.

#include <string>

#include "core/utils/GuidAsset.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/UI.h"

namespace World::Looting {

class LootableDefinition : public Core::Utils::GuidAsset {
  BRIO_ASSET(LootableDefinition)

 public:
  engine::Ref<engine::Sprite> icon;
  std::string iconLabel;
  engine::Ref<engine::RectTransform> particle;

  std::string RichTextIcon() const { return "<sprite name=" + iconLabel + ">"; }
};

}  // namespace World::Looting
