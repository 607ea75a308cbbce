/*
 * Writes each bound value into the sprite material as an arc.
 */
#include "core/bindings/BindSprite.h"

#include <algorithm>

namespace Core::Utils::RadialFill {

int BindSpriteFill::ArcProperty() {
  static const int id = engine::Material::PropertyId("_Arc1");
  return id;
}

void BindSpriteFill::OnValue(const float& value) {
  const float v = invert ? 1.f - value : value;
  // Inverted, 0.25 gives 270, while 1.5 becomes -0.5 and is cut to 0.
  ResolveComponent<engine::SpriteRenderer>(true)->GetMaterial().SetFloat(ArcProperty(), 360.f * std::clamp(v, 0.f, 1.f));
}

}  // namespace Core::Utils::RadialFill
