// Fuzzes the build-time manifest reader: the input is the "zephyr_data"
// resource, loaded as the SDK does at its first lookup.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Console.h"
#include "engine/Resources.h"
#include "sdk/core/facades/ZephyrKitManifest.h"

using ZephyrGames::ZephyrKit::ZephyrKitManifestConfiguration;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    engine::Console::SetCapacity(64);
    return true;
  }();
  (void)ready;
  engine::Resources::RegisterText(std::string(ZephyrKitManifestConfiguration::kResourcePath),
                                  std::string(reinterpret_cast<const char*>(data), size));
  ZephyrKitManifestConfiguration::Load();
  std::string value;
  (void)ZephyrKitManifestConfiguration::TryGetString(value, {"manifest", "token"});
  (void)ZephyrKitManifestConfiguration::ZephyrLabToken();
  engine::Console::Clear();
  return 0;
}
