#pragma once
// The on/off switches (sound effects, music, haptics).

#include "core/bindings/ScriptableSetting.h"

namespace Core::MVVM::Bindings::Sounds {

class ScriptableBool : public ScriptableSetting<bool> {
  BRIO_ASSET(ScriptableBool)
};

}  // namespace Core::MVVM::Bindings::Sounds
