/*
 * Combines two switches into one mute state. Either side changing leads to Apply, which works the
 * result out anew from both.
 */
#include "core/bindings/BindSoundActive.h"

namespace Core::MVVM::Bindings::Sounds {

void BindSoundActive::OnValue(const bool& value) {
  // Stored before Apply, which reads it, and kept for later music changes.
  bound_ = value;
  Apply(musicActive->Observable.Value());
}

void BindSoundActive::OnEnable() {
  musicActive->Observable.AddListener(Core::MVVM::MakeListener<&BindSoundActive::OnMusic>(this));
}

void BindSoundActive::OnDisable() {
  // The switch may already be gone when the binding is disabled, hence the null check.
  if (ScriptableBool* music = musicActive.TryGet())
    music->Observable.RemoveListener(Core::MVVM::MakeListener<&BindSoundActive::OnMusic>(this));
}

void BindSoundActive::OnMusic(const bool& music) { Apply(music); }

void BindSoundActive::Apply(bool music) { Source()->SetMute(!(bound_ && music)); }

}  // namespace Core::MVVM::Bindings::Sounds
