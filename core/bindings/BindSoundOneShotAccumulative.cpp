#include "core/bindings/BindSoundOneShotAccumulative.h"

namespace Core::MVVM::Bindings::Sounds {

void BindSoundOneShotAccumulative::OnCommand() {
  if (!soundActive->Observable.Value()) return;
  engine::Ref<engine::AudioSource> source = Source();
  source->PlayOneShot(clip);
  // Min first, then max, as the authored bounds say; never UB on a swapped pair.
  const float pitch = source->Pitch() * pitchStep;
  source->SetPitch(pitch < minPitch ? minPitch : (pitch > maxPitch ? maxPitch : pitch));
  if (!_ez) _ez = Core::Tween::EZ::Spawn();
  _ez->Clear();
  _ez->Delay(resetDelay).Call([source] { source->SetPitch(1.f); });
}

void BindSoundOneShotAccumulative::OnDestroy() {
  if (_ez) _ez->Clear();
  ABindingCommand::OnDestroy();
}

}  // namespace Core::MVVM::Bindings::Sounds
