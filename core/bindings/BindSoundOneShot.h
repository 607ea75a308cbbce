#pragma once
// BindSoundOneShot: on every emission of the bound command, plays its clip once
// on the audio source of its object (added when missing), on top of whatever
// it plays, while the sound-effects switch is on. The switch is read at each
// event, so turning it off stops new effects at once.

#include "core/bindings/ScriptableBool.h"
#include "core/mvvm/ABindingCommand.h"
#include "engine/Audio.h"
#include "engine/Ref.h"

namespace Core::MVVM::Bindings::Sounds {

class BindSoundOneShot : public Core::MVVM::ABindingCommand<> {
  BRIO_COMPONENT(BindSoundOneShot, Core::MVVM::ABindingCommand<>)

 public:
  engine::Ref<ScriptableBool> soundActive;
  engine::Ref<engine::AudioClip> clip;
  BRIO_FIELDS(soundActive, clip)

  engine::Ref<engine::AudioSource> Source() { return ResolveComponent<engine::AudioSource>(true); }

 protected:
  void OnCommand() override {
    if (soundActive->Observable.Value()) Source()->PlayOneShot(clip);
  }
};

}  // namespace Core::MVVM::Bindings::Sounds
