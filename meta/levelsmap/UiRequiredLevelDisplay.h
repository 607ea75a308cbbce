#pragma once
// UiRequiredLevelDisplay: the label over a locked venue that names the player
// level it asks for ("Level 7").

#include <string>

#include "core/mvvm/AViewModel.h"
#include "engine/Ref.h"
#include "engine/UI.h"

namespace Modules::LevelsMap::UI {

class UiRequiredLevelDisplay : public ::Core::MVVM::AViewModel {
  BRIO_COMPONENT(UiRequiredLevelDisplay, ::Core::MVVM::AViewModel)

 public:
  std::string _prefix = "Level ";
  engine::Ref<engine::RectTransform> _rectTransform;
  engine::Ref<engine::TextLabel> _displayOutput;
  BRIO_FIELDS(_prefix, _rectTransform, _displayOutput)

  void UpdateDisplay(int requiredLevel) {
    if (auto* t = _displayOutput.TryGet()) t->SetText(_prefix + std::to_string(requiredLevel));
  }
};

}  // namespace Modules::LevelsMap::UI
