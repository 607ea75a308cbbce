#pragma once
// Versions of the SDK's modules by module id ("com.zephyrgames.sdk-core" -> "1.4.0").

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace Zephyr::Sdk::Foundation {

class SdkInfo {
 public:
  static std::map<std::string, std::string, std::less<>> Versions();
  // None for a module that is not known.
  static std::optional<std::string> GetModuleVersionString(std::string_view moduleId);
  // Another SDK module announces itself; the first version given for an id stays.
  static void RegisterModule(std::string moduleId, int major, int minor, int patch);
};

}  // namespace Zephyr::Sdk::Foundation
