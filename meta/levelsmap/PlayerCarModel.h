#pragma once
// PlayerCarModel: a car marker on the levels map. Visible switches every
// renderer below the car (collected on creation); the car starts hidden.

#include <vector>

#include "core/mvvm/AViewModel.h"
#include "core/mvvm/ObservableData.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"

namespace Modules::LevelsMap {

class PlayerCarModel : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(PlayerCarModel, ::Core::MVVM::AViewModel)

 public:
  ::Core::MVVM::ObservableData<bool> Visible{false};

  PlayerCarModel() { BRIO_EXPOSE(Visible); }

  engine::Vector3 DefaultLocalPosition() const { return _defaultLocalPosition; }
  engine::Quaternion DefaultLocalRotation() const { return _defaultLocalRotation; }
  // Back to the pose it had on creation.
  void Restore();

 protected:
  void OnCreate() override;
  void OnDestroy() override;

 private:
  void OnVisible(const bool& visible);
  std::vector<engine::Ref<engine::Renderer>> _renderers;
  engine::Vector3 _defaultLocalPosition{0, 0, 0};
  engine::Quaternion _defaultLocalRotation{1, 0, 0, 0};
};

}  // namespace Modules::LevelsMap
