/*
 * Shows or hides a car by switching its renderers rather than its object, and can return it to its
 * starting pose. OnCreate gathers the renderers and the pose once, before it listens to Visible,
 * so OnVisible has a filled list to work on.
 */
#include "meta/levelsmap/PlayerCarModel.h"

#include "core/mvvm/Listener.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace Modules::LevelsMap {

void PlayerCarModel::OnCreate() {
  AViewModel::OnCreate();
  for (auto* r : Owner().GetComponentsInChildren<engine::Renderer>(true)) _renderers.emplace_back(r);
  _defaultLocalPosition = Owner().Tf().LocalPosition();
  _defaultLocalRotation = Owner().Tf().LocalRotation();
  Visible.AddListener(::Core::MVVM::MakeListener<&PlayerCarModel::OnVisible>(this));
}

void PlayerCarModel::OnDestroy() {
  Visible.RemoveListener(::Core::MVVM::MakeListener<&PlayerCarModel::OnVisible>(this));
  AViewModel::OnDestroy();
}

void PlayerCarModel::OnVisible(const bool& visible) {
  for (auto& r : _renderers)
    if (auto* renderer = r.TryGet()) renderer->SetEnabled(visible);
}

// Uses local values, so the car returns to its place relative to its parent even if the parent has
// moved.
void PlayerCarModel::Restore() {
  Owner().Tf().SetLocalPosition(_defaultLocalPosition);
  Owner().Tf().SetLocalRotation(_defaultLocalRotation);
}

}  // namespace Modules::LevelsMap
