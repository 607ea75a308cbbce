/*
 * Records each haptic pulse in a list owned by the current world instead of driving a motor. Play
 * stamps the pulse with the time and frame and appends it. The readers look the record up through
 * Find, which can give null, and then answer as an untouched device would: supported, with no
 * pulses.
 */
#include "platform/Haptics.h"

#include <algorithm>

#include "engine/Journal.h"
#include "engine/Time.h"
#include "engine/WorldLocal.h"

namespace platform {
namespace {

struct HapticRecord {
  explicit HapticRecord(engine::World&) {}
  bool supported = true;
  std::vector<HapticPulse> pulses;
};

HapticRecord* Find() { return engine::WorldLocal<HapticRecord>::Find(); }

}  // namespace

std::string_view ToString(HapticPattern p) {
  switch (p) {
    case HapticPattern::LightImpact:
      return "LightImpact";
    case HapticPattern::MediumImpact:
      return "MediumImpact";
    case HapticPattern::HeavyImpact:
      return "HeavyImpact";
    case HapticPattern::Selection:
      return "Selection";
    case HapticPattern::Success:
      return "Success";
    case HapticPattern::Warning:
      return "Warning";
    case HapticPattern::Failure:
      return "Failure";
  }
  // Reached only by a value outside the enum. With no default label, a compiler that checks
  // switches can point out a pattern left without a name.
  return "?";
}

bool HapticDevice::IsSupported() {
  auto* r = Find();
  // No record means nobody switched support off, so the answer matches the field's default of
  // true.
  return r == nullptr || r->supported;
}

void HapticDevice::SetSupported(bool supported) { engine::WorldLocal<HapticRecord>::Get().supported = supported; }

void HapticDevice::Play(HapticPattern pattern) {
  // Without a world there is no clock to record against; the pulse is lost, as
  // on a phone whose app is not running.
  if (engine::World::Current() == nullptr) return;
  auto& r = engine::WorldLocal<HapticRecord>::Get();
  // A pulse dropped here leaves no trace, and switching support back on does not bring it back.
  if (!r.supported) return;
  engine::AppendBounded(r.pulses, {pattern, engine::Time::RealtimeSinceStartupAsDouble(), engine::Time::FrameCountSafe()});
}

std::vector<HapticPulse> HapticDevice::Pulses() {
  auto* r = Find();
  return r != nullptr ? r->pulses : std::vector<HapticPulse>{};
}

std::size_t HapticDevice::Count(HapticPattern pattern) {
  auto* r = Find();
  if (r == nullptr) return 0;
  return static_cast<std::size_t>(
      std::count_if(r->pulses.begin(), r->pulses.end(), [pattern](const auto& p) { return p.pattern == pattern; }));
}

void HapticDevice::Clear() {
  if (auto* r = Find()) r->pulses.clear();
}

}  // namespace platform
