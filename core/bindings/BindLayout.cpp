/*
 * Switches components on the binding's own object from a bool, directly or flipped by an authored
 * field. Nothing is eased or remembered; the canvas binding alone compares with the current state
 * first.
 */
#include "core/bindings/BindLayout.h"

#include "engine/Camera.h"
#include "engine/UI.h"

namespace Core::MVVM::ViewModels {

void BindCanvas::OnValue(const bool& value) {
  // Differing from the flag flips the value when invert is set: true with invert gives false.
  const bool target = value != invert;
  auto canvas = ResolveComponent<engine::Canvas>(true);
  // The canvas's state stands for the whole group, so it is the one compared.
  if (canvas->Enabled() == target) return;
  canvas->SetEnabled(target);
  ResolveComponent<engine::CanvasGroup>(true)->SetEnabled(target);
  ResolveComponent<engine::CanvasScaler>(true)->SetEnabled(target);
  if (auto raycaster = ResolveComponent<engine::UiRaycaster>(false); !raycaster.IsNull())
    raycaster->SetEnabled(target);
}

void BindLayoutElementExclude::OnValue(const bool& value) {
  ResolveComponent<engine::LayoutElement>(true)->ignoreLayout = value != invert;
}

void BindLayoutGroupEnabled::OnValue(const bool& value) {
  // Only a concrete group placed by content can be found; none is ever added.
  if (auto group = ResolveComponent<engine::LayoutGroup>(true); !group.IsNull()) group->SetEnabled(value);
}

void BindScrollRectEnabled::OnValue(const bool& value) { ResolveComponent<engine::ScrollView>(true)->SetEnabled(value); }

void BindCameraLayerMask::OnValue(const bool& value) {
  // The whole mask is replaced, not merged, so a field left at its default leaves the camera no
  // layers to draw.
  ResolveComponent<engine::Camera>(true)->SetCullingMask(value ? onTrue : onFalse);
}

}  // namespace Core::MVVM::ViewModels
