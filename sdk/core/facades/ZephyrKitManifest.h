#pragma once
// The build-time manifest: the engine text resource "zephyr_data", a JSON list
// of entries {"key": ["manifest", "token"], "value": "..."}, loaded once into a
// map keyed by the dotted path. Values are build data (the lab token among
// them) and are never logged. A damaged resource (not such a list, deeper than
// 64 levels or larger than 1 MiB by default) is logged and read as empty.

#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/JsonLimits.h"

namespace ZephyrGames::ZephyrKit {

class ZephyrKitManifestConfiguration {
 public:
  static constexpr std::string_view kResourcePath = "zephyr_data";
  static constexpr std::string_view kFullTypeName = "ZephyrGames.ZephyrKit.ZephyrKitManifestConfiguration";

  // Value is the empty string first; false when the resource is missing or the path absent.
  static bool TryGetString(std::string& value, std::initializer_list<std::string_view> keyPath);
  static std::string ZephyrLabToken();  // ("manifest", "token"); empty when absent
  static void Load();
  static bool IsLoaded();
  // Depth, size and value count of the resource's text; read by the next Load.
  static engine::JsonLimits& ReadLimits();
};

// The SDK user id: a random id made on the first start and kept in the
// preference store, so the live-ops service sees one player across runs.
class Identifiers {
 public:
  static constexpr std::string_view kUserIdKey = "zephyr_sdk_user_id";
  static void Initialize();
  static std::string GetUserId();
  static void UpdateDeviceIdentifiers();
  static const std::string& DeviceId();
};

}  // namespace ZephyrGames::ZephyrKit
