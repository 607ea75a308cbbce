#pragma once
// ServiceBrioHaptic: the only way to the phone's vibrator. A pulse plays only
// while the player's haptics switch is on, and at most once per 0.03 s of real
// time whatever the pattern: a burst of events gives a steady buzz, and a pulse
// refused by the throttle is dropped, not queued. Inside the editor nothing
// vibrates; each request only logs "Vibration". Pulses go to the platform's
// haptic device (impacts for Light, Medium and Heavy).

#include "core/bindings/ScriptableBool.h"
#include "core/services/startup/HapticPattern.h"
#include "core/services/locator/BrioLocator.h"
#include "engine/Component.h"
#include "engine/Ref.h"

namespace Core::Haptic {

class ServiceBrioHaptic : public engine::Component {
  BRIO_COMPONENT(ServiceBrioHaptic, engine::Component)

 public:
  static constexpr double kThrottleSeconds = 0.03;

  // The persisted haptics switch; read on every request.
  engine::Ref<Core::MVVM::Bindings::Sounds::ScriptableBool> hapticEnabled;
  BRIO_FIELDS(hapticEnabled)

  static Core::DependencyManagement::SingleContainer<ServiceBrioHaptic>& Container() {
    return Core::DependencyManagement::BrioLocator::Single<ServiceBrioHaptic>();
  }

  void Light() { PlayIfReady(HapticPattern::Light); }
  void Medium() { PlayIfReady(HapticPattern::Medium); }
  void Heavy() { PlayIfReady(HapticPattern::Heavy); }
  void Selection() { PlayIfReady(HapticPattern::Selection); }
  void Success() { PlayIfReady(HapticPattern::Success); }
  void Warning() { PlayIfReady(HapticPattern::Warning); }
  void Failure() { PlayIfReady(HapticPattern::Failure); }

  // The operation of that name; a value outside the enumeration throws
  // engine::ArgumentOutOfRangeError naming "pattern" and plays nothing.
  void Pattern(HapticPattern pattern);

  // Whether a pulse may play now. Asking consumes the throttle: a true answer
  // moves the next allowed moment 0.03 s ahead.
  bool Ready();

  // Earliest real time (seconds since start-up) of the next pulse.
  double ReadyAt() const { return ready_; }

 protected:
  void OnCreate() override { Container().Attach(this); }
  void OnDestroy() override { Container().Detach(this); }

 private:
  void PlayIfReady(HapticPattern pattern);

  double ready_ = 0;  // kept as a double: a float clock loses the 0.03 s step after a day or so
};

}  // namespace Core::Haptic
