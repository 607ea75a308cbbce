#pragma once
// BindSoundActive: mutes the audio source on its object (added when missing)
// unless both the bound value and the music switch are on. The source keeps
// playing while muted. The music switch is heard while the binding is enabled;
// the bound value, like every data binding's, for the binding's whole life.

#include "core/bindings/ScriptableBool.h"
#include "core/mvvm/ABindingData.h"
#include "engine/Audio.h"
#include "engine/Ref.h"

namespace Core::MVVM::Bindings::Sounds {

class BindSoundActive : public Core::MVVM::ABindingData<bool> {
  BRIO_COMPONENT(BindSoundActive, Core::MVVM::ABindingData<bool>)

 public:
  engine::Ref<ScriptableBool> musicActive;
  BRIO_FIELDS(musicActive)

  engine::Ref<engine::AudioSource> Source() { return ResolveComponent<engine::AudioSource>(true); }

 protected:
  void OnValue(const bool& value) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnMusic(const bool& music);
  void Apply(bool music);

  bool bound_ = false;
};

}  // namespace Core::MVVM::Bindings::Sounds
