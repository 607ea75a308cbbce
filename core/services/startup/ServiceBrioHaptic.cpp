/*
 * Decides whether a requested pulse plays and picks the device call for it. Pattern goes through
 * the named operations, which meet again in PlayIfReady; that asks Ready once per request, and all
 * patterns share ready_.
 */
#include "core/services/startup/ServiceBrioHaptic.h"

#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/Errors.h"
#include "engine/Time.h"
#include "platform/Haptics.h"

namespace Core::Haptic {

void ServiceBrioHaptic::Pattern(HapticPattern pattern) {
  switch (pattern) {
    case HapticPattern::Light: return Light();
    case HapticPattern::Medium: return Medium();
    case HapticPattern::Heavy: return Heavy();
    case HapticPattern::Selection: return Selection();
    case HapticPattern::Success: return Success();
    case HapticPattern::Warning: return Warning();
    case HapticPattern::Failure: return Failure();
  }
  // Only a value cast from outside the enumeration gets here, before Ready is asked.
  throw engine::ArgumentOutOfRangeError("pattern");
}

bool ServiceBrioHaptic::Ready() {
  if (engine::Application::IsEditor()) {
    engine::Console::Log("Vibration", this);
    return false;
  }
  // Tested before the clock, so a request made while the switch is off does not consume the
  // throttle.
  if (!hapticEnabled->Observable.Value()) return false;
  const double now = engine::Time::RealtimeSinceStartupAsDouble();
  if (now < ready_) return false;
  // A pulse at 10.00 s sets 10.03: a request at 10.02 is dropped without moving it, one at 10.04
  // plays.
  ready_ = now + kThrottleSeconds;
  return true;
}

void ServiceBrioHaptic::PlayIfReady(HapticPattern pattern) {
  if (!Ready()) return;
  switch (pattern) {
    case HapticPattern::Light: return platform::HapticDevice::LightImpact();
    case HapticPattern::Medium: return platform::HapticDevice::MediumImpact();
    case HapticPattern::Heavy: return platform::HapticDevice::HeavyImpact();
    case HapticPattern::Selection: return platform::HapticDevice::Selection();
    case HapticPattern::Success: return platform::HapticDevice::Success();
    case HapticPattern::Warning: return platform::HapticDevice::Warning();
    case HapticPattern::Failure: return platform::HapticDevice::Failure();
  }
}

}  // namespace Core::Haptic
