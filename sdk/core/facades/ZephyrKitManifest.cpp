/*
 * Reads the manifest resource into a map of dotted paths and keeps the SDK's user and device ids,
 * all in one state held by the current engine world. The first lookup loads the manifest if nobody
 * has; the user id is made or fetched on first use, while the device id has to be filled by an
 * explicit update.
 */
#include "sdk/core/facades/ZephyrKitManifest.h"

#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/JsonLimits.h"
#include "engine/Prefs.h"
#include "engine/Resources.h"
#include "engine/World.h"
#include "engine/WorldLocal.h"
#include "sdk/core/foundation/ApplicationInfo.h"
#include "sdk/core/foundation/Guid.h"
#include "sdk/core/foundation/Logger.h"

namespace ZephyrGames::ZephyrKit {

namespace {

struct ManifestState {
  bool loaded = false;
  bool present = false;
  std::map<std::string, std::string, std::less<>> values;
  std::string userId;
  std::string deviceId;
};

ManifestState& S() { return engine::WorldLocal<ManifestState>::Get(); }

// {"manifest", "token"} gives "manifest.token". Load builds its keys by the same rule, so the two
// must change together.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) {
    if (!out.empty()) out += '.';
    out += p;
  }
  return out;
}

}  // namespace

void ZephyrKitManifestConfiguration::Load() {
  auto& s = S();
  // Set before reading, so a missing or damaged resource is not read again on every lookup.
  s.loaded = true;
  s.values.clear();
  const std::optional<std::string> text = engine::Resources::LoadText(kResourcePath);
  // Stays true for a damaged resource too; lookups then fail on the empty map.
  s.present = text.has_value();
  if (!text) return;
  // Bounded, and no parser message: the resource holds the lab token.
  auto parsed = engine::ReadJson<nlohmann::json>(*text, ReadLimits());
  if (!parsed || !parsed->is_array()) {
    Zephyr::Sdk::Logging::LoggerFactory::Create(kFullTypeName)
        ->LogError("The SDK manifest \"zephyr_data\" cannot be read; it is taken as empty.");
    return;
  }
  const nlohmann::json& json = *parsed;
  for (const auto& entry : json) {
    // A malformed entry is skipped by itself and the rest are still taken.
    if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_array() || !entry.contains("value") ||
        !entry["value"].is_string())
      continue;
    std::string key;
    bool ok = true;
    for (const auto& part : entry["key"]) {
      if (!part.is_string()) {
        ok = false;
        break;
      }
      if (!key.empty()) key += '.';
      key += part.get<std::string>();
    }
    // When two entries give the same dotted path, the later one wins.
    if (ok) s.values[key] = entry["value"].get<std::string>();
  }
}

bool ZephyrKitManifestConfiguration::IsLoaded() { return S().loaded; }

engine::JsonLimits& ZephyrKitManifestConfiguration::ReadLimits() {
  static engine::JsonLimits limits{64, std::size_t{1} << 20, std::size_t{1} << 17};
  return limits;
}

bool ZephyrKitManifestConfiguration::TryGetString(std::string& value, std::initializer_list<std::string_view> keyPath) {
  // Cleared before the path is joined, so keyPath must not view into value.
  value.clear();
  if (!S().loaded) Load();
  if (!S().present) return false;
  const auto it = S().values.find(Join(keyPath));
  if (it == S().values.end()) return false;
  value = it->second;
  return true;
}

std::string ZephyrKitManifestConfiguration::ZephyrLabToken() {
  std::string token;
  TryGetString(token, {"manifest", "token"});
  return token;
}

void Identifiers::Initialize() {
  auto& s = S();
  if (!s.userId.empty()) return;
  if (engine::World::Current()) {
    s.userId = engine::Prefs::GetString(kUserIdKey);
    if (s.userId.empty()) {
      s.userId = Zephyr::Sdk::Foundation::Guid::NewGuid().ToString();
      engine::Prefs::SetString(kUserIdKey, s.userId);
      // Saved at once, so a run that is cut short does not lose the new id.
      engine::Prefs::Save();
    }
  } else {
    // With no current world the preference store is left alone, and this id is not stored.
    s.userId = Zephyr::Sdk::Foundation::Guid::NewGuid().ToString();
  }
}

std::string Identifiers::GetUserId() {
  Initialize();
  return S().userId;
}

void Identifiers::UpdateDeviceIdentifiers() {
  S().deviceId = Zephyr::Sdk::Foundation::ApplicationInfo::DeviceUniqueIdentifier();
}

// Empty until UpdateDeviceIdentifiers has run in this world.
const std::string& Identifiers::DeviceId() { return S().deviceId; }

}  // namespace ZephyrGames::ZephyrKit
