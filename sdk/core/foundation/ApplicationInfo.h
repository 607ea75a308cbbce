#pragma once
// Application and device facts as the SDK reports them, taken once from the
// engine on first use (call Refresh after changing the engine's facts).

#include <string>

namespace Zephyr::Sdk::Foundation {

enum class TargetRuntimePlatform { Android = 0, IOs = 1, Unsupported = 2 };

class ApplicationInfo {
 public:
  // The SDK never runs inside the engine's editor.
  static bool IsEditor() { return false; }
  static bool IsDevelopmentBuild();
  static std::string DataPath();
  static std::string PersistentDataPath();
  static std::string StreamingAssetsPath();  // the read-only data folder
  static std::string TemporaryCachePath();
  static bool IsBatchMode();  // the headless engine never draws
  static std::string EngineVersion();
  static std::string ApplicationVersion();
  static std::string ApplicationBuildNumber();
  static std::string ApplicationIdentifier();
  static std::string DeviceOs();
  static TargetRuntimePlatform GetTargetRuntimePlatform();
  static std::string RuntimePlatformName();  // "android", "ios", "unsupported"
  static std::string UserAgent();            // "ANDROID", "IOS", "UNSUPPORTED"
  static std::string DeviceModel();
  static std::string DeviceUniqueIdentifier();

  // Takes the facts again from the engine (tests, or after the folders moved).
  static void Refresh();
};

}  // namespace Zephyr::Sdk::Foundation
