#pragma once
// ModelBoolSettingToggle: shows one switch to a settings window. Its "Value" is
// the setting's own observable, so bindings below it read and flip the setting
// itself (and with it the stored preference).

#include "core/bindings/ScriptableBool.h"
#include "core/mvvm/AViewModel.h"
#include "engine/Ref.h"

namespace Core::MVVM::Bindings::Sounds {

class ModelBoolSettingToggle : public Core::MVVM::AViewModel {
  BRIO_COMPONENT(ModelBoolSettingToggle, Core::MVVM::AViewModel)

 public:
  engine::Ref<ScriptableBool> setting;
  BRIO_FIELDS(setting)

  ModelBoolSettingToggle() {
    ExposeGetter<Core::MVVM::ObservableData<bool>>("Value", [this] { return Value(); });
  }

  // The setting's observable; null while no live setting is assigned.
  Core::MVVM::ObservableData<bool>* Value() const {
    ScriptableBool* s = setting.TryGet();
    return s != nullptr ? &s->Observable : nullptr;
  }
};

}  // namespace Core::MVVM::Bindings::Sounds
