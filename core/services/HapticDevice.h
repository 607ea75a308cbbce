#pragma once
// The phone's haptic facility as the haptic service sees it. The service plays
// on HapticDevice::Current(): a device the platform layer (or a test) installs
// with Use, else the built-in recording device, which only keeps what was
// played (the headless stand-in of the vibrator). A world's end goes back to
// the built-in device, so no test leaves a dangling one behind.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Core::Haptic {

enum class HapticPattern : int { Light = 0, Medium = 1, Heavy = 2, Selection = 3, Success = 4, Warning = 5, Failure = 6 };

const char* ToString(HapticPattern pattern);

class IHapticDevice {
 public:
  virtual ~IHapticDevice() = default;
  virtual void Play(HapticPattern pattern) = 0;
};

class RecordingHapticDevice : public IHapticDevice {
 public:
  struct Pulse {
    HapticPattern pattern;
    double realTime;  // seconds since start-up
    std::int64_t frame;
  };

  void Play(HapticPattern pattern) override;
  const std::vector<Pulse>& Pulses() const { return pulses_; }
  std::size_t Count() const { return pulses_.size(); }
  void Clear() { pulses_.clear(); }

 private:
  std::vector<Pulse> pulses_;
};

class HapticDevice {
 public:
  // nullptr goes back to the built-in device. The caller keeps `device` alive
  // while it is installed.
  static void Use(IHapticDevice* device);
  static IHapticDevice& Current();
  static RecordingHapticDevice& BuiltIn();
};

}  // namespace Core::Haptic
