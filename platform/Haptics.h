#pragma once
// The phone's haptic device. Headless, it only records each pulse with the
// real time and frame it was felt at, so tests can read what the player felt.
// The record belongs to the current world and starts empty with each world.

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

enum class HapticPattern { LightImpact, MediumImpact, HeavyImpact, Selection, Success, Warning, Failure };

std::string_view ToString(HapticPattern p);

struct HapticPulse {
  HapticPattern pattern = HapticPattern::LightImpact;
  double realTime = 0;  // seconds since start-up
  std::int64_t frame = 0;
};

class HapticDevice {
 public:
  // Whether the device can vibrate (true by default); pulses on a device that
  // cannot are dropped.
  static bool IsSupported();
  static void SetSupported(bool supported);

  static void Play(HapticPattern pattern);
  static void LightImpact() { Play(HapticPattern::LightImpact); }
  static void MediumImpact() { Play(HapticPattern::MediumImpact); }
  static void HeavyImpact() { Play(HapticPattern::HeavyImpact); }
  static void Selection() { Play(HapticPattern::Selection); }
  static void Success() { Play(HapticPattern::Success); }
  static void Warning() { Play(HapticPattern::Warning); }
  static void Failure() { Play(HapticPattern::Failure); }

  static std::vector<HapticPulse> Pulses();
  static std::size_t Count(HapticPattern pattern);
  static void Clear();
};

}  // namespace platform
