#pragma once
// BindSoundOneShotAccumulative: a one-shot whose pitch climbs with a fast series
// of events. While the sound-effects switch is on, each emission plays the clip,
// multiplies the source's pitch by pitchStep (clamped to [minPitch, maxPitch])
// and restarts the reset: resetDelay seconds of real time after the last event
// the pitch is 1 again. While the switch is off an event changes nothing, not
// even a pending reset.

#include <memory>

#include "core/bindings/ScriptableBool.h"
#include "core/mvvm/ABindingCommand.h"
#include "core/tween/EZQueue.h"
#include "engine/Audio.h"
#include "engine/Ref.h"

namespace Core::MVVM::Bindings::Sounds {

class BindSoundOneShotAccumulative : public Core::MVVM::ABindingCommand<> {
  BRIO_COMPONENT(BindSoundOneShotAccumulative, Core::MVVM::ABindingCommand<>)

 public:
  engine::Ref<ScriptableBool> soundActive;
  engine::Ref<engine::AudioClip> clip;
  float pitchStep = 1.05f;
  float resetDelay = 1.f;
  float minPitch = 0.5f;
  float maxPitch = 2.f;
  BRIO_FIELDS(soundActive, clip, pitchStep, resetDelay, minPitch, maxPitch)

  engine::Ref<engine::AudioSource> Source() { return ResolveComponent<engine::AudioSource>(true); }

 protected:
  void OnCommand() override;
  void OnDestroy() override;

 private:
  std::shared_ptr<Core::Tween::EZQueue> _ez;  // the pending pitch reset
};

}  // namespace Core::MVVM::Bindings::Sounds
