/*
 * Holds the mesh bindings' steps that need a check or a calculation before the renderer is
 * touched: a material index, a blend shape weight and a choice from a list.
 */
#include "core/bindings/BindMesh.h"

#include <algorithm>
#include <string>

#include "core/utils/Helper.h"
#include "engine/Console.h"

namespace Core::MVVM::ViewModels::Mesh {

namespace detail {

void SetMaterialColor(const engine::Component& binding, engine::Renderer& renderer, int matIndex, const engine::Color& c) {
  // A renderer without materials still gets its own default one in slot 0.
  const std::size_t count = std::max<std::size_t>(renderer.MaterialCount(), 1);
  // With no materials the count is 1, so index 0 passes and index 1 is warned about; the message
  // still reports the real count of 0.
  if (matIndex < 0 || static_cast<std::size_t>(matIndex) >= count) {
    engine::Console::LogWarning(std::string(binding.TypeName()) + " on " + binding.Owner().Path() +
                                    ": material " + std::to_string(matIndex) + " does not exist (the renderer has " +
                                    std::to_string(renderer.MaterialCount()) + ").",
                                &binding);
    return;
  }
  renderer.MaterialAt(static_cast<std::size_t>(matIndex)).SetColor(c);
}

}  // namespace detail

void BindBlendShape::OnValue(const float& value) {
  const float v = std::clamp(value, 0.f, 1.f);
  // With bounds 20 and 80, a value of 0.25 gives 35. Bounds in falling order work too: 100 and 0
  // give 75.
  ResolveComponent<engine::SkinnedMeshRenderer>(true)->SetBlendShapeWeight(index, minValue + v * (maxValue - minValue));
}

}  // namespace Core::MVVM::ViewModels::Mesh

void BindSkinnedMaterialInt::OnValue(const int& value) {
  // With three levels, 7 picks the last and -1 the first.
  const engine::Ref<engine::Material> material = Core::Utils::Helper::ElementAtClamped(levels, value);
  // Checked before the renderer is resolved, so a missing material does not add one.
  if (!material) return;
  ResolveComponent<engine::SkinnedMeshRenderer>(true)->SetMaterial(material);
}
