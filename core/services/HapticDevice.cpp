/*
 * Keeps one process-wide slot that decides which device plays: the installed one, or the built-in
 * recorder when none is installed. The first access creates the slot and registers a reset hook
 * with the world, which forgets the installed device and empties the recording.
 */
#include "core/services/HapticDevice.h"

#include "engine/Time.h"
#include "engine/World.h"

namespace Core::Haptic {
namespace {

struct DeviceSlot {
  RecordingHapticDevice builtIn;
  // Not owned; null selects builtIn.
  IHapticDevice* installed = nullptr;
};

DeviceSlot& Slot() {
  // Never destroyed: a world may end (and reset the slot) during static teardown.
  static DeviceSlot* slot = [] {
    auto* s = new DeviceSlot();
    engine::World::AddResetHook([s] {
      s->installed = nullptr;
      s->builtIn.Clear();
    });
    return s;
  }();
  return *slot;
}

}  // namespace

const char* ToString(HapticPattern pattern) {
  switch (pattern) {
    case HapticPattern::Light: return "Light";
    case HapticPattern::Medium: return "Medium";
    case HapticPattern::Heavy: return "Heavy";
    case HapticPattern::Selection: return "Selection";
    case HapticPattern::Success: return "Success";
    case HapticPattern::Warning: return "Warning";
    case HapticPattern::Failure: return "Failure";
  }
  // Reached only by a value outside the enumerators, such as 7 cast to HapticPattern.
  return "Unknown";
}

void RecordingHapticDevice::Play(HapticPattern pattern) {
  pulses_.push_back({pattern, engine::Time::RealtimeSinceStartupAsDouble(), engine::Time::FrameCountSafe()});
}

void HapticDevice::Use(IHapticDevice* device) { Slot().installed = device; }

IHapticDevice& HapticDevice::Current() {
  DeviceSlot& s = Slot();
  return s.installed != nullptr ? *s.installed : s.builtIn;
}

RecordingHapticDevice& HapticDevice::BuiltIn() { return Slot().builtIn; }

}  // namespace Core::Haptic
